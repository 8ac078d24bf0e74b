// The photo list and the photo view: adding, dropping, removing, moving and
// dragging photos, browsing them, and editing titles and captions.

#include "childprocess.h"
#include "libjpegfixture.h"
#include "mainwindowfixture.h"
#include "processfigures.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

using namespace zendrik;

// Fixture for the photo list tests: each test begins after the base set-up, Start and Show, and
// its helpers check command states and the shown photo, or feed the list's viewport synthetic drag
// and mouse events. lastDropAction keeps the action the most recent SendDrag left on its event, so
// a test can check what the list chose after the call returns.
class PhotoListTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        Show();
    }

    // Add and Clear Titles are expected enabled in every state these tests check, so only the
    // other four take flags. Next and Previous share one flag because they are expected to switch
    // together. With three photos and the last shown, for example, the call is (true, true, false,
    // true): Move Down is off at the end.
    void ExpectCommands(bool remove, bool moveUp, bool moveDown, bool nextPrevious)
    {
        EXPECT_TRUE(Enabled("itmAdd"));
        EXPECT_TRUE(Enabled("itmClearTitles"));
        EXPECT_EQ(Enabled("itmRemove"), remove);
        EXPECT_EQ(Enabled("itmMoveUp"), moveUp);
        EXPECT_EQ(Enabled("itmMoveDown"), moveDown);
        EXPECT_EQ(Enabled("itmNextPhoto"), nextPrevious);
        EXPECT_EQ(Enabled("itmPrevPhoto"), nextPrevious);
    }

    // The photo shown, its list item selected, its title in the title box.
    void ExpectShown(int index, const std::string& file)
    {
        EXPECT_EQ(List()->currentRow(), index);
        // An ASSERT here ends only this helper, and it keeps the lines below from dereferencing a
        // null current item when no row is current.
        ASSERT_NE(List()->currentItem(), nullptr);
        EXPECT_TRUE(List()->currentItem()->isSelected());
        EXPECT_EQ(ShownFile(), file);
        // The box is compared with the title of the photo the window holds as current, passed
        // through FromCore, so the check follows the model rather than a fixed string.
        EXPECT_EQ(TitleBox()->text(), FromCore(window->CurrentPhoto()->GetTitle()));
        EXPECT_TRUE(EditPanel()->isVisible());
    }

    // Sends a drag event of the given kind to the list, as the drag manager
    // delivers it to the list's viewport.
    template <typename Event>
    bool SendDrag(const QPoint& point, const QMimeData& data,
                  Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
    {
        // The event keeps a pointer to data, so data must outlive it; sendEvent delivers it
        // synchronously, which lets both live on the stack here.
        Event event(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &event);
        // Read after sendEvent because the list's handler may change the proposed action; tests
        // inspect lastDropAction after the call.
        lastDropAction = event.dropAction();
        return event.isAccepted();
    }

    // Drags the selected photo within the list over the given points, then
    // drops it on the last one; true when the drop was taken.
    bool DragTo(std::initializer_list<QPoint> path)
    {
        // The unique_ptr deletes the mime data when this drag ends; the same data is passed to
        // every event so the list can recognise its own drag.
        std::unique_ptr<QMimeData> data(List()->DragMimeData());
        // The enter always happens over the dragged item, as a real drag starts there; its result
        // is not checked here, only the drop's.
        EnterWithDrag(*data);
        for (const QPoint& point : path)
            SendDrag<QDragMoveEvent>(point, *data, Qt::MoveAction);
        // The drop goes at the last point of the path, so the path must not be empty, or end() - 1
        // would precede begin(). For DragTo({ItemCentre(2), ItemCentre(3)}) the drag passes over
        // row 2 and then row 3, and drops on row 3.
        return SendDrag<QDropEvent>(*(path.end() - 1), *data, Qt::MoveAction);
    }

    // A drag in the list enters it over the dragged item.
    bool EnterWithDrag(const QMimeData& data)
    {
        // The entry point is the centre of the current row, so a list drag needs a current row,
        // which the tests set with ClickItem first.
        return SendDrag<QDragEnterEvent>(ItemCentre(List()->currentRow()), data, Qt::MoveAction);
    }

    bool DropFiles(const QStringList& paths)
    {
        std::unique_ptr<QMimeData> data = FileDrop(paths);
        // A point near the top left of the viewport, used for the enter, the move and the drop;
        // all three actions are offered by default, so the list is free to choose copy.
        QPoint point(5, 5);
        SendDrag<QDragEnterEvent>(point, *data);
        SendDrag<QDragMoveEvent>(point, *data);
        return SendDrag<QDropEvent>(point, *data);
    }

    void ClickItem(int index)
    {
        // A real mouse click at the item's centre; unlike setCurrentRow, the window treats this as
        // a user's choice and shows that photo.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(index));
    }

    // Qt::IgnoreAction until the first SendDrag in a test overwrites it.
    Qt::DropAction lastDropAction = Qt::IgnoreAction;
};

TEST_F(PhotoListTest, AddingThreeFilesToAnEmptyAlbumShowsTheLast)
{
    // Files are listed in the order the dialog returns them, not sorted, and the last one added is
    // the one shown.
    AddPhotos({"c.jpg", "a.jpg", "b.jpg"});
    // The filter offered by the most recent file dialog.
    EXPECT_EQ(dialogs.filters.back(), "JPEG Image File (*.jpg *.jpeg)");
    EXPECT_EQ(ListTexts(), QStringList({"c.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"c.jpg", "a.jpg", "b.jpg"}));
    ExpectShown(2, "b.jpg");
    EXPECT_TRUE(Preview()->HasPicture());
    EXPECT_EQ(ViewCaption(), "");
    ExpectCommands(true, true, false, true);
    // Adding photos marks the album as changed.
    EXPECT_FALSE(window->Album().GetSaved());
}

// A file may appear twice: each add makes its own photo object, and the new photo's title defaults
// to the file name.
TEST_F(PhotoListTest, AFileAlreadyInTheAlbumIsAddedAgain)
{
    AddPhotos({"a.jpg"});
    AddPhotos({"a.jpg"});
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "a.jpg"}));
    const TPhotoList& photos = window->Album().GetPhotographs();
    ASSERT_EQ(photos.Count(), 2);
    // Pointers are compared, so the two entries must be distinct objects that share one file name.
    EXPECT_NE(photos[0], photos[1]);
    EXPECT_EQ(photos[0]->GetFileName(), photos[1]->GetFileName());
    EXPECT_EQ(photos[1]->GetTitle(), "a.jpg");
    ExpectShown(1, "a.jpg");
}

TEST_F(PhotoListTest, CancelledAddPhotoChangesNothing)
{
    // An empty list as the dialog's answer stands for a cancelled dialog.
    dialogs.openFiles.push_back({});
    Trigger("itmAdd");
    ExpectEmptyView();
    EXPECT_TRUE(window->Album().GetSaved());
}

// The extension decides, without regard to case: .JPG and .jpeg are taken, .png is not, and for
// four.jpg.txt only the last suffix counts.
TEST_F(PhotoListTest, DroppedFilesAreTakenByTheirExtensionAsACopy)
{
    QStringList paths;
    for (const char* name : {"one.JPG", "two.jpeg", "three.png", "four.jpg.txt"})
        paths.push_back(QString::fromStdString(MakePhoto(name)));
    EXPECT_TRUE(DropFiles(paths));
    // The list asks for a copy, although move and link were offered too.
    EXPECT_EQ(lastDropAction, Qt::CopyAction);
    EXPECT_EQ(ListTexts(), QStringList({"one.JPG", "two.jpeg"}));
    ExpectShown(1, "two.jpeg");
    ExpectCommands(true, true, false, true);
    EXPECT_FALSE(window->Album().GetSaved());
    // Skipped files raise no message.
    EXPECT_TRUE(dialogs.shown.empty());
}

// Here only move is offered at first: the list refuses it, but takes the link when link is offered
// as well.
TEST_F(PhotoListTest, DroppedFilesAreNeverTakenAsAMove)
{
    std::unique_ptr<QMimeData> data = FileDrop({QString::fromStdString(MakePhoto("a.jpg"))});
    SendDrag<QDragEnterEvent>(QPoint(5, 5), *data, Qt::MoveAction);
    EXPECT_FALSE(SendDrag<QDragMoveEvent>(QPoint(5, 5), *data, Qt::MoveAction));
    EXPECT_TRUE(SendDrag<QDragMoveEvent>(QPoint(5, 5), *data, Qt::MoveAction | Qt::LinkAction));
    EXPECT_EQ(lastDropAction, Qt::LinkAction);
    // A drop that offers only a move is refused, leaving the list empty and the file in place.
    EXPECT_FALSE(SendDrag<QDropEvent>(QPoint(5, 5), *data, Qt::MoveAction));
    EXPECT_TRUE(ListTexts().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.jpg")));
}

TEST_F(PhotoListTest, DroppingOnlyOtherFilesOntoAnEmptyAlbumChangesNothing)
{
    // The path is only named; whether it exists does not matter, since its extension already rules
    // it out.
    DropFiles({QString::fromStdString(dir.File("notes.txt"))});
    ExpectEmptyView();
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, DroppingOnlyOtherFilesOntoAnAlbumShowsItsLastPhoto)
{
    OpenPhotos(3);
    DropFiles({QString::fromStdString(dir.File("notes.txt")),
               QString::fromStdString(dir.File("jpg"))});
    EXPECT_EQ(ListTexts().size(), 3);
    ExpectShown(2, "p2.jpg");
    // After the drop the album counts as changed and the last photo is shown, although no photo
    // was added.
    EXPECT_FALSE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, DroppedNamesTheCodePageCannotHoldAreRefusedOneByOne)
{
    // A file name the code page cannot hold, built from the test directory.
    const QString unusable = QString::fromStdString(dir.Str()) + QStringLiteral("/\u20AC.jpg");
    // The unusable name is refused with one message, and the other file is still added.
    DropFiles({unusable, QString::fromStdString(MakePhoto("ok.jpg"))});
    EXPECT_EQ(ListTexts(), QStringList({"ok.jpg"}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, UnusableFileNameText(unusable));
}

TEST_F(PhotoListTest, RemovingShowsThePhotoThatTakesItsPlace)
{
    // Each case gives the album size, the row removed, and the row and file expected to be shown
    // afterwards.
    struct Case {
        int count;
        int removed;
        int shownIndex;
        std::string shownFile;
    };
    // With five photos p0 to p4: removing row 2 shows p3, which moves up into row 2; removing the
    // last row, 4, shows the new last, p3 in row 3; removing row 0 shows p1 in row 0.
    for (const Case& c : {Case{5, 2, 2, "p3.jpg"}, Case{5, 4, 3, "p3.jpg"},
                          Case{5, 0, 0, "p1.jpg"}}) {
        SCOPED_TRACE(c.removed);
        OpenPhotos(c.count);
        // Marked saved so the removal's effect on the flag can be seen.
        window->Album().SetSaved(true);
        ClickItem(c.removed);
        Trigger("itmRemove");
        EXPECT_EQ(window->Album().GetPhotoCount(), c.count - 1);
        EXPECT_EQ(ListTexts().size(), c.count - 1);
        ExpectShown(c.shownIndex, c.shownFile);
        EXPECT_FALSE(window->Album().GetSaved());
    }
}

TEST_F(PhotoListTest, RemovingTheOnlyPhotoGivesTheEmptyView)
{
    // After the only photo is removed, the view must show nothing and the album must count as
    // changed.
    AddPhotos({"a.jpg"});
    Trigger("itmRemove");
    ExpectEmptyView();
    EXPECT_EQ(window->Album().GetPhotoCount(), 0);
    EXPECT_FALSE(window->Album().GetSaved());

    // The next photo added is shown in full.
    AddPhotos({"a.jpg"});
    ExpectShown(0, "a.jpg");
    EXPECT_TRUE(Preview()->HasPicture());
}

TEST_F(PhotoListTest, AfterNewAlbumOrOpenAlbumTheNextPhotoIsShownInFull)
{
    const std::string album = MakeAlbum("one.alb", {{"a.jpg", "Alpha", "Seen"}});
    const std::string empty = MakeAlbum("empty.alb", {});
    // Both New Album and opening an empty album must leave a state in which the next album opened
    // shows its first photo in full.
    for (bool viaNew : {true, false}) {
        SCOPED_TRACE(viaNew ? "New Album" : "Open Album");
        // An album with a shown photo is opened first, so the emptying step has something to
        // clear.
        window->OpenAlbum(album);
        if (viaNew) {
            Trigger("itmNew");
        } else {
            dialogs.fileNames.push_back(QString::fromStdString(empty));
            Trigger("itmOpen");
        }
        ExpectEmptyView();

        window->OpenAlbum(album);
        ExpectShown(0, "a.jpg");
        EXPECT_TRUE(Preview()->HasPicture());
        EXPECT_EQ(TitleBox()->text(), "Alpha");
        EXPECT_EQ(CaptionBox()->toPlainText(), "Seen");
    }
}

// Move Up from row 1 swaps p1 with p0, and the album and the list keep the same order.
TEST_F(PhotoListTest, MovingUpAndDownKeepsTheMovedPhotoShown)
{
    OpenPhotos(3);
    ClickItem(1);
    Trigger("itmMoveUp");
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p1.jpg", "p0.jpg", "p2.jpg"}));
    EXPECT_EQ(ListTexts(), QStringList({"p1.jpg", "p0.jpg", "p2.jpg"}));
    ExpectShown(0, "p1.jpg");
    ExpectCommands(true, false, true, true);
    EXPECT_FALSE(window->Album().GetSaved());

    // Two moves down take p1 from row 0 to row 2: p0, p1, p2 becomes p0, p2, p1.
    Trigger("itmMoveDown");
    Trigger("itmMoveDown");
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p2.jpg", "p1.jpg"}));
    ExpectShown(2, "p1.jpg");
    ExpectCommands(true, true, false, true);
}

TEST_F(PhotoListTest, DraggingAPhotoOntoAnotherMovesItThere)
{
    struct Case {
        int from;
        int to;
        std::vector<std::string> order;
    };
    // The dragged photo is taken out and inserted at the target row. From 1 to 3: p0, p2, p3, p4
    // becomes p0, p2, p3, p1, p4. From 3 to 1: p0, p1, p2, p4 becomes p0, p3, p1, p2, p4.
    for (const Case& c :
         {Case{1, 3, {"p0.jpg", "p2.jpg", "p3.jpg", "p1.jpg", "p4.jpg"}},
          Case{3, 1, {"p0.jpg", "p3.jpg", "p1.jpg", "p2.jpg", "p4.jpg"}},
          Case{0, 4, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p0.jpg"}}}) {
        SCOPED_TRACE(c.from);
        OpenPhotos(5);
        ClickItem(c.from);
        // The drag passes over row 2 first, so the drop lands on the last row under the pointer,
        // not the first one hovered.
        EXPECT_TRUE(DragTo({ItemCentre(2), ItemCentre(c.to)}));
        EXPECT_EQ(AlbumFiles(), c.order);
        EXPECT_EQ(ListTexts().size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ListTexts()[i], QString::fromStdString(c.order[static_cast<size_t>(i)]));
        // The moved photo stays shown, now at the target row.
        ExpectShown(c.to, "p" + std::to_string(c.from) + ".jpg");
        EXPECT_EQ(Enabled("itmMoveUp"), c.to != 0);
        EXPECT_EQ(Enabled("itmMoveDown"), c.to != 4);
        EXPECT_FALSE(window->Album().GetSaved());
        // After a drop no row keeps the drop mark.
        EXPECT_EQ(List()->DropHighlight(), -1);
    }
}

TEST_F(PhotoListTest, ADragIsRefusedOverItselfAndBelowTheLastPhoto)
{
    OpenPhotos(3);
    ClickItem(1);
    std::unique_ptr<QMimeData> data(List()->DragMimeData());
    // Over the dragged item itself or over the blank area below the last item, both the move and
    // the drop are refused; each attempt begins with a new enter.
    for (QPoint point : {ItemCentre(1), BelowLastItem()}) {
        EXPECT_TRUE(EnterWithDrag(*data));
        EXPECT_FALSE(SendDrag<QDragMoveEvent>(point, *data, Qt::MoveAction));
        EXPECT_FALSE(SendDrag<QDropEvent>(point, *data, Qt::MoveAction));
    }
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg"}));
    // Refused drags leave the order and the saved flag as they were.
    EXPECT_TRUE(window->Album().GetSaved());

    // Dropping on the last photo moves to the end.
    EXPECT_TRUE(DragTo({ItemCentre(2)}));
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p2.jpg", "p1.jpg"}));
}

TEST_F(PhotoListTest, TheDropTargetFollowsThePointerAndIsClearedWhenTheDragLeaves)
{
    OpenPhotos(4);
    ClickItem(0);
    std::unique_ptr<QMimeData> data(List()->DragMimeData());
    // The first drag marks only the item under the pointer.
    EXPECT_TRUE(EnterWithDrag(*data));
    EXPECT_EQ(List()->DropHighlight(), 0);
    SendDrag<QDragMoveEvent>(ItemCentre(2), *data, Qt::MoveAction);
    EXPECT_EQ(List()->DropHighlight(), 2);
    SendDrag<QDragMoveEvent>(BelowLastItem(), *data, Qt::MoveAction);
    // Over the blank area no row is marked.
    EXPECT_EQ(List()->DropHighlight(), -1);
    SendDrag<QDragMoveEvent>(ItemCentre(3), *data, Qt::MoveAction);
    EXPECT_EQ(List()->DropHighlight(), 3);

    // A leave event clears the mark without moving anything.
    QDragLeaveEvent leave;
    QApplication::sendEvent(List()->viewport(), &leave);
    EXPECT_EQ(List()->DropHighlight(), -1);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
}

TEST_F(PhotoListTest, ADragThatEndsWithoutADropLeavesNoMarkAndNoButtonHeld)
{
    OpenPhotos(4);
    ClickItem(1);
    std::unique_ptr<QMimeData> data(List()->DragMimeData());
    EnterWithDrag(*data);
    SendDrag<QDragMoveEvent>(ItemCentre(3), *data, Qt::MoveAction);
    EXPECT_EQ(List()->DropHighlight(), 3);

    // A drag started with the mouse; the offscreen platform ends it at once,
    // without a drop and without the button's release reaching the list.
    bool ended = false;
    // dragFinished tells the test that the drag started by the mouse has ended.
    QObject::connect(List(), &TPhotoListBox::dragFinished, [&] { ended = true; });
    QTest::mousePress(List()->viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(1));
    // The pointer moves three times the start distance away, well beyond the point where a drag
    // begins.
    QPoint away = ItemCentre(1) + QPoint(0, 3 * QApplication::startDragDistance());
    for (int step = 0; step < 2; ++step) { // the first move only arms the drag
        QMouseEvent move(QEvent::MouseMove, away, List()->viewport()->mapToGlobal(away),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List()->viewport(), &move);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(List()->DropHighlight(), -1);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));

    // No button counts as held: a selection change from elsewhere is undone.
    List()->setCurrentRow(3);
    ExpectShown(1, "p1.jpg");

    // Qt Test still holds the button it pressed, and Qt still takes the list
    // for the target of the drag events sent above until one leaves it;
    // later tests must find neither.
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, Qt::NoModifier, away);
    QDragLeaveEvent leave;
    QApplication::sendEvent(List()->viewport(), &leave);
}

TEST_F(PhotoListTest, DragsFromElsewhereAreNotReorderings)
{
    OpenPhotos(3);
    ClickItem(0);
    QMimeData foreign;
    // The format is the one the list uses, but the content is not what DragMimeData made, so the
    // list must judge by content and refuse the drag.
    foreign.setData(QStringLiteral("application/x-zendrik-photo-list"), "someone else");
    EXPECT_FALSE(EnterWithDrag(foreign));
    EXPECT_FALSE(SendDrag<QDragMoveEvent>(ItemCentre(2), foreign, Qt::MoveAction));
    EXPECT_FALSE(SendDrag<QDropEvent>(ItemCentre(2), foreign, Qt::MoveAction));
    EXPECT_EQ(List()->DropHighlight(), -1);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg"}));
}

TEST_F(PhotoListTest, NextAndPreviousWrapAround)
{
    OpenPhotos(3);
    // Previous from the first photo wraps to the last, and Next from the last wraps to the first.
    Trigger("itmPrevPhoto");
    ExpectShown(2, "p2.jpg");
    Trigger("itmNextPhoto");
    ExpectShown(0, "p0.jpg");
    Trigger("itmNextPhoto");
    ExpectShown(1, "p1.jpg");
    Trigger("itmPrevPhoto");
    ExpectShown(0, "p0.jpg");
}

TEST_F(PhotoListTest, NextAndPreviousWithOnePhotoChangeNothing)
{
    AddPhotos({"only.jpg"});
    // Marked saved to show that commands which change nothing also leave the flag alone.
    window->Album().SetSaved(true);
    for (const char* item : {"itmNextPhoto", "itmPrevPhoto"}) {
        Trigger(item);
        ExpectShown(0, "only.jpg");
    }
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, BrowsingASavedAlbumLeavesItSaved)
{
    std::string album = MakeAlbum("browse.alb", {{"a.jpg", "Alpha", "First\r\nline two"},
                                                 {"b.jpg", "", ""},
                                                 {"c.jpg", "Gamma", "Third"}});
    window->OpenAlbum(album);
    // Browsing by command, by click and by key: Next goes to row 1, the click to row 2, Up to row
    // 1, and Previous to row 0.
    Trigger("itmNextPhoto");
    ClickItem(2);
    QTest::keyClick(List(), Qt::Key_Up);
    Trigger("itmPrevPhoto");
    ExpectShown(0, "a.jpg");
    EXPECT_EQ(TitleBox()->text(), "Alpha");
    // The box shows the caption's line break as LF, while the stored caption keeps its CR LF;
    // showing a photo must not rewrite what it holds.
    EXPECT_EQ(CaptionBox()->toPlainText(), "First\nline two");
    EXPECT_EQ(window->CurrentPhoto()->GetCaption(), "First\r\nline two");
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, TheUsersMouseAndKeysShowTheSelectedPhoto)
{
    OpenPhotos(3);
    ClickItem(2);
    ExpectShown(2, "p2.jpg");
    // Up and Home move the shown photo along with the selection.
    QTest::keyClick(List(), Qt::Key_Up);
    ExpectShown(1, "p1.jpg");
    QTest::keyClick(List(), Qt::Key_Home);
    ExpectShown(0, "p0.jpg");
}

TEST_F(PhotoListTest, ASelectionChangeThatNoUserMadeReturnsToTheShownPhoto)
{
    OpenPhotos(3);
    // The photo shown stays p0, and the list returns to it.
    List()->setCurrentRow(2); // not through the mouse or keys
    ExpectShown(0, "p0.jpg");

    // Neither a click on the blank area nor a Ctrl click leaves the list
    // without a selected photo.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, BelowLastItem());
    ExpectShown(0, "p0.jpg");
    // A Ctrl click on the selected item also leaves it selected.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier, ItemCentre(0));
    ExpectShown(0, "p0.jpg");
}

TEST_F(PhotoListTest, APhotoThatCannotBeReadStillShowsItsTitleAndCaption)
{
    std::string album = MakeAlbum("gone.alb", {{"a.jpg", "Alpha", ""}, {"b.jpg", "Beta", "Lost"}});
    // b.jpg is missing and a.jpg holds text, so neither can be shown as a picture.
    std::filesystem::remove(dir.File("b.jpg"));
    dir.Write("a.jpg", "no picture at all");
    window->OpenAlbum(album);
    EXPECT_EQ(ViewCaption(), "Error displaying photo.");
    EXPECT_FALSE(Preview()->HasPicture());

    Trigger("itmNextPhoto");
    EXPECT_EQ(ViewCaption(), "Error displaying photo.");
    EXPECT_FALSE(Preview()->HasPicture());
    EXPECT_EQ(TitleBox()->text(), "Beta");
    EXPECT_EQ(CaptionBox()->toPlainText(), "Lost");
    EXPECT_TRUE(Enabled("itmRemove"));
    // A photo that fails to show can still be removed, and browsing past it leaves the album
    // saved.
    EXPECT_TRUE(window->Album().GetSaved());

    // Editing it works as for any photo.
    QTest::keyClicks(TitleBox(), "!");
    EXPECT_EQ(window->CurrentPhoto()->GetTitle(), "Beta!");
}

// However a photo that is no regular file reaches the view, it shows the
// error at once; a pipe that the view waited on would end the test program
// at the deadline.
class NonRegularPhotoTest : public PhotoListTest {
protected:
    // The shown name is compared with only the file-name part of the path.
    void ExpectErrorShown(const std::string& path)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(ShownFile(), files::ExtractFileName(path));
        EXPECT_EQ(ViewCaption(), "Error displaying photo.");
        EXPECT_FALSE(Preview()->HasPicture());
        EXPECT_TRUE(EditPanel()->isVisible());
    }

    void NewAlbum()
    {
        // The question about unsaved changes is answered only when the album is unsaved, so no
        // answer is queued that New Album would not consume.
        if (!window->Album().GetSaved())
            dialogs.yesNo.push_back(true);
        Trigger("itmNew");
    }

    // A good photo after the bad one shows its picture again.
    void ExpectGoodPhotoShownAfterwards(const std::function<void(const QString&)>& add)
    {
        // Each call makes good.jpg, then adds it by the given way.
        add(QString::fromStdString(MakePhoto("good.jpg")));
        EXPECT_EQ(ShownFile(), "good.jpg");
        EXPECT_EQ(ViewCaption(), "");
        EXPECT_TRUE(Preview()->HasPicture());
    }
};

TEST_F(NonRegularPhotoTest, InAnOpenedAlbum)
{
    const std::vector<std::string> paths = MakeNonRegularPhotos();
    std::vector<PhotoEntry> entries;
    for (const std::string& path : paths)
        entries.push_back({path, "", "Caption of " + files::ExtractFileName(path)});
    entries.push_back({"good.jpg", "", ""});
    dialogs.fileNames.push_back(QString::fromStdString(MakeAlbum("special.alb", entries)));
    {
        // The deadline covers only this block: opening the album and stepping through every
        // non-regular photo.
        const Deadline deadline(10);
        Trigger("itmOpen");
        for (const std::string& path : paths) {
            ExpectErrorShown(path);
            EXPECT_EQ(CaptionBox()->toPlainText(),
                      QString::fromStdString("Caption of " + files::ExtractFileName(path)));
            // Next moves past each failed photo, ending on good.jpg after the last one.
            Trigger("itmNextPhoto");
        }
    }
    EXPECT_EQ(ShownFile(), "good.jpg");
    EXPECT_TRUE(Preview()->HasPicture());
    EXPECT_EQ(ViewCaption(), "");
    // Failures show only in the view's caption; no message box is raised.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NonRegularPhotoTest, AddedWithAddPhotoOrDroppedFromTheDesktop)
{
    const std::vector<std::string> paths = MakeNonRegularPhotos();
    const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
        {"Add Photo",
         [this](const QString& path) {
             dialogs.openFiles.push_back({path});
             Trigger("itmAdd");
         }},
        {"drop", [this](const QString& path) { EXPECT_TRUE(DropFiles({path})); }},
    };
    for (const auto& [way, add] : ways) {
        SCOPED_TRACE(way);
        // Each way starts from a new album, so entries from the previous way do not count.
        NewAlbum();
        for (const std::string& path : paths) {
            {
                // Only the add is timed; the checks run after the deadline's scope has closed.
                const Deadline deadline(10);
                add(QString::fromStdString(path));
            }
            ExpectErrorShown(path);
        }
        ExpectGoodPhotoShownAfterwards(add);
        EXPECT_EQ(ListTexts().size(), 6);
    }
    // Only the question of New Album: nothing else reports the failures.
    for (const FakeDialogs::Shown& shown : dialogs.shown)
        EXPECT_EQ(shown.kind, "yesno") << shown.text.toStdString();
}

// A photo that starts like a JPEG and then holds only a hole of many
// gigabytes shows the error as soon as it holds more than its image could
// need, instead of holding the window while it is read to its end; a photo
// followed by such a hole shows as ever.
TEST_F(PhotoListTest, PhotoOfHolesShowsTheErrorAtOnce)
{
    // 64 << 30 is 68,719,476,736 bytes of hole.
    constexpr std::uintmax_t kHole = std::uintmax_t{64} << 30; // minutes to read through
    Compression progressive;
    progressive.width = 64;
    progressive.height = 48;
    progressive.progressive = true;
    // A progressive JPEG of 64 by 48 cut down to its first scan.
    const std::string firstScan = FirstScanOnly(Compress(progressive, RgbSamples(Bitmap32(64, 48))));
    const std::string photo = files::ReadWholeFile(MakePhoto("photo.jpg", 64, 48));
    // A file system that cannot keep holes fails the test here, instead of having it write 64 GB.
    ASSERT_TRUE(dir.WriteWithHole("holes.jpg", "\xFF\xD8", kHole)) << "the file system keeps no holes";
    ASSERT_TRUE(dir.WriteWithHole("scan.jpg", firstScan, kHole));
    // A complete photo with the hole after it must still show its picture.
    ASSERT_TRUE(dir.WriteWithHole("trailing.jpg", photo, kHole));
    std::vector<PhotoEntry> entries;
    for (const char* name : {"holes.jpg", "scan.jpg", "trailing.jpg"})
        entries.push_back({dir.File(name), "", ""});
    dialogs.fileNames.push_back(QString::fromStdString(MakeAlbum("holes.alb", entries)));
    const Deadline deadline(30); // only catches reading a hole through
    Trigger("itmOpen");
    // The first two files show the error; Next then moves on to the following one.
    for (const char* name : {"holes.jpg", "scan.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownFile(), name);
        EXPECT_EQ(ViewCaption(), "Error displaying photo.");
        EXPECT_FALSE(Preview()->HasPicture());
        Trigger("itmNextPhoto");
    }
    EXPECT_EQ(ShownFile(), "trailing.jpg");
    EXPECT_EQ(ViewCaption(), "");
    EXPECT_TRUE(Preview()->HasPicture());
    // The trailing photo is shown at its own 64 by 48.
    EXPECT_EQ(Preview()->PictureSize(), QSize(64, 48));
    EXPECT_TRUE(dialogs.shown.empty());
}

// A photo whose header claims a frame of gigabytes, followed by a hole that
// runs to the end of a sparse file, shows the error at once: the hole's
// zeros are not decoded as the frame's data, nor is the progressive frame's
// gigabyte of coefficients filled in. The same header in a file that simply
// ends there is a cut file, whose missing part shows grey, decoded only as
// large as the view shows it. The window's peak memory tells.
TEST_F(PhotoListTest, LargeFrameThenAHoleShowsTheErrorAtOnce)
{
    constexpr std::uintmax_t kHole = std::uintmax_t{64} << 30;
    // 256 << 20 is 268,435,456 bytes, the most the window's peak memory may grow while these
    // photos are shown.
    constexpr uint64_t kGrowth = uint64_t{256} << 20;
    const std::vector<ClaimingHeader> headers = LargeFrameHeaders();
    std::vector<PhotoEntry> entries;
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string name = "frame" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(dir.WriteWithHole(name, headers[i].bytes, kHole)) << "the file system keeps no holes";
        entries.push_back({dir.File(name), "", ""});
    }
    // The first header alone, with no hole after it: a cut file.
    dir.Write("cut.jpg", headers.front().bytes);
    entries.push_back({dir.File("cut.jpg"), "", ""});
    dialogs.fileNames.push_back(QString::fromStdString(MakeAlbum("frames.alb", entries)));
    // ResetPeak resets the peak value that VmHWM in /proc/self/status reports, so the later
    // reading covers only this test's work; VmRSS gives the baseline.
    ASSERT_TRUE(ResetPeak());
    const uint64_t before = StatusBytes("VmRSS");
    const Deadline deadline(30); // only catches reading a hole through
    Trigger("itmOpen");
    for (size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(headers[i].name);
        EXPECT_EQ(ShownFile(), "frame" + std::to_string(i) + ".jpg");
        EXPECT_EQ(ViewCaption(), "Error displaying photo.");
        EXPECT_FALSE(Preview()->HasPicture());
        Trigger("itmNextPhoto");
    }
    EXPECT_EQ(ShownFile(), "cut.jpg");
    EXPECT_EQ(ViewCaption(), "");
    EXPECT_TRUE(Preview()->HasPicture());
    // The claimed frame is 13300 by 13300, yet it is decoded no wider than the view.
    EXPECT_EQ(Preview()->PictureSize(), QSize(13300, 13300));
    EXPECT_LE(Preview()->DecodedSize().width(), Preview()->width());
    // Full size, 13300 × 13300 is 176,890,000 pixels, about 708 million bytes at four bytes each,
    // far over the limit.
    EXPECT_LT(StatusBytes("VmHWM") - before, kGrowth);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PhotoListTest, TheTitleBoxStoresEveryChange)
{
    AddPhotos({"a.jpg"});
    window->Album().SetSaved(true);
    // Clearing the box empties the title at once; the list then shows the file name in its place.
    TitleBox()->clear();
    EXPECT_EQ(window->CurrentPhoto()->GetTitle(), "");
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg"}));
    EXPECT_FALSE(window->Album().GetSaved());

    // Leading spaces are kept, both in the title and in the list's text.
    QTest::keyClicks(TitleBox(), "  Sea");
    EXPECT_EQ(window->CurrentPhoto()->GetTitle(), "  Sea");
    EXPECT_EQ(ListTexts(), QStringList({"  Sea"}));

    // A title of only spaces is stored as typed, but the list falls back to the file name, as it
    // does for an empty title.
    TitleBox()->setText("   ");
    EXPECT_EQ(window->CurrentPhoto()->GetTitle(), "   ");
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg"}));
}

TEST_F(PhotoListTest, TheCaptionBoxStoresLineBreaksAsCrLf)
{
    std::string album = MakeAlbum("caption.alb", {{"a.jpg", "A", "Old"}});
    window->OpenAlbum(album);
    // Select everything and delete it, so the caption starts out empty.
    CaptionBox()->setFocus();
    CaptionBox()->selectAll();
    QTest::keyClick(CaptionBox(), Qt::Key_Delete);
    EXPECT_EQ(window->CurrentPhoto()->GetCaption(), "");
    EXPECT_FALSE(window->Album().GetSaved());

    // Enter makes no line break; Ctrl+Enter and Shift+Enter do, on either
    // Enter key. Other modifiers with Enter type nothing.
    QTest::keyClicks(CaptionBox(), "One");
    // Plain Return and the keypad Enter type nothing. Ctrl+Return, Shift+Return and Ctrl with the
    // keypad Enter each end a line, while Alt+Return and Ctrl+Shift+Return do not. The caption
    // thus becomes One, CR LF, Two, CR LF, Three, CR LF.
    QTest::keyClick(CaptionBox(), Qt::Key_Return);
    QTest::keyClick(CaptionBox(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(CaptionBox(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(CaptionBox(), "Two");
    QTest::keyClick(CaptionBox(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(CaptionBox(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(CaptionBox(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(CaptionBox(), "Three");
    QTest::keyClick(CaptionBox(), Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(window->CurrentPhoto()->GetCaption(), "One\r\nTwo\r\nThree\r\n");

    // The album file keeps the lines.
    dialogs.fileNames.push_back(QString::fromStdString(dir.File("lines.alb")));
    Trigger("itmSaveAs");
    dialogs.fileNames.push_back(QString::fromStdString(dir.File("lines.alb")));
    Trigger("itmOpen");
    EXPECT_EQ(window->CurrentPhoto()->GetCaption(), "One\r\nTwo\r\nThree\r\n");
    // The editor holds LF where the stored caption has CR LF.
    EXPECT_EQ(EditorText(*CaptionBox()), "One\nTwo\nThree\n");
}

TEST_F(PhotoListTest, ShowingACaptionKeepsItByteForByte)
{
    // A no-break space, and every kind of line break an album file may hold.
    const std::vector<std::string> captions = {"caf\xE9\xA0noir", "one\ntwo", "one\rtwo",
                                               "one\r\ntwo\r\n"};
    std::vector<PhotoEntry> entries;
    for (size_t i = 0; i < captions.size(); ++i)
        entries.push_back({"p" + std::to_string(i) + ".jpg", "", captions[i]});
    window->OpenAlbum(MakeAlbum("captions.alb", entries));
    // Four Next steps over four photos wrap back to the first, so every caption has been shown
    // once.
    for (size_t i = 0; i < captions.size(); ++i)
        Trigger("itmNextPhoto"); // every photo shown, then the first again
    ExpectShown(0, "p0.jpg");
    const TPhotoList& photos = window->Album().GetPhotographs();
    for (size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(photos[static_cast<int>(i)]->GetCaption(), captions[i]) << i;
    EXPECT_TRUE(window->Album().GetSaved());

    // Typing keeps the no-break space too.
    CaptionBox()->setFocus();
    CaptionBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(CaptionBox(), "!");
    // Typing adds to the end without re-encoding the bytes already there.
    EXPECT_EQ(window->CurrentPhoto()->GetCaption(), "caf\xE9\xA0noir!");
}

TEST_F(PhotoListTest, ClearPhotoTitlesFollowsTheAnswer)
{
    std::string album = MakeAlbum("titles.alb", {{"a.jpg", "Alpha", ""}, {"b.jpg", "Beta", ""}});
    // No is tried first and then Yes, with the album reopened for each answer.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        window->OpenAlbum(album);
        dialogs.yesNo.push_back(yes);
        Trigger("itmClearTitles");
        EXPECT_EQ(dialogs.shown.back().text,
                  "This will remove the titles for all the photos in the album. Are you sure you "
                  "want to do this?");
        const TPhotoList& photos = window->Album().GetPhotographs();
        if (yes) {
            // Cleared titles leave the list showing file names and empty the title box.
            EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "b.jpg"}));
            EXPECT_EQ(photos[0]->GetTitle(), "");
            EXPECT_EQ(photos[1]->GetTitle(), "");
            EXPECT_EQ(TitleBox()->text(), "");
            EXPECT_FALSE(window->Album().GetSaved());
        } else {
            // After No, titles, list and saved flag are all untouched.
            EXPECT_EQ(ListTexts(), QStringList({"Alpha", "Beta"}));
            EXPECT_EQ(TitleBox()->text(), "Alpha");
            EXPECT_TRUE(window->Album().GetSaved());
        }
    }
}

TEST_F(PhotoListTest, ClearPhotoTitlesMarksTheAlbumChangedEvenWhenNoTitleWasSet)
{
    std::string album = MakeAlbum("untitled.alb", {{"a.jpg", "", ""}});
    window->OpenAlbum(album);
    dialogs.yesNo.push_back(true);
    Trigger("itmClearTitles");
    // Yes marks the album changed even though its only title was already empty.
    EXPECT_FALSE(window->Album().GetSaved());

    // An album without photos is asked too, and nothing changes.
    Trigger("itmRemove");
    window->Album().SetSaved(true);
    dialogs.yesNo.push_back(true);
    Trigger("itmClearTitles");
    // Two questions in all, one for each Clear; Remove asked nothing.
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, CtrlRightAndCtrlLeftBrowseFromInsideTheBoxes)
{
    // ShowActive gives the window focus, so the boxes can take keys.
    ShowActive();
    OpenPhotos(3);
    TitleBox()->setFocus();
    TitleBox()->setCursorPosition(0);
    // Ctrl+Right moves to the next photo, even with the cursor at the start of the title box, and
    // the title box then shows p1's title.
    QTest::keyClick(TitleBox(), Qt::Key_Right, Qt::ControlModifier);
    ExpectShown(1, "p1.jpg");
    EXPECT_EQ(window->CurrentPhoto()->GetTitle(), "p1.jpg");

    QTest::keyClick(TitleBox(), Qt::Key_Tab);
    ASSERT_TRUE(CaptionBox()->hasFocus());
    // From row 1, two Ctrl+Left presses go to row 0 and then wrap to row 2.
    QTest::keyClick(CaptionBox(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(CaptionBox(), Qt::Key_Left, Qt::ControlModifier);
    ExpectShown(2, "p2.jpg");

    List()->setFocus();
    // In the list, Ctrl+Right wraps from row 2 to row 0.
    QTest::keyClick(List(), Qt::Key_Right, Qt::ControlModifier);
    ExpectShown(0, "p0.jpg");
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(PhotoListTest, ALargePhotoIsDecodedOnlyAsLargeAsTheViewShowsIt)
{
    AddPhotos({"small.jpg"});
    // A photo smaller than the view is decoded at its own size, here expected to be 8 by 6.
    EXPECT_EQ(Preview()->DecodedSize(), QSize(8, 6));

    dir.Write("large.jpg", jpeg::Encode(Bitmap32(2400, 1600), 85));
    dialogs.openFiles.push_back({QString::fromStdString(dir.File("large.jpg"))});
    Trigger("itmAdd");
    EXPECT_EQ(Preview()->PictureSize(), QSize(2400, 1600));
    QSize area = Preview()->size();
    QSize decoded = Preview()->DecodedSize();
    EXPECT_LE(decoded.width(), area.width());
    EXPECT_LE(decoded.height(), area.height());
    // Scaled to fit, one side fills the view, and the 2400 to 1600 ratio of 1.5 is kept within
    // 0.02.
    EXPECT_TRUE(decoded.width() == area.width() || decoded.height() == area.height());
    EXPECT_NEAR(double(decoded.width()) / decoded.height(), 1.5, 0.02);

    // A larger view decodes it again, larger.
    window->resize(window->width() + 300, window->height() + 200);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Preview()->DecodedSize().width() > decoded.width(); }));
}
