// The main window's start, its album file commands, closing, and the help and
// web commands.

#include "childprocess.h"
#include "mainwindowfixture.h"
#include "modalscript.h"
#include "qtprinters.h"

#include "about.h"
#include "generate.h"
#include "globalconstants.h"
#include "settings.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace zendrik;

// A save error here travels from a click through Qt Widgets' event dispatch
// to the default error handler, as in the program. The Qt objects that this
// leaves unfreed are suppressed in .ci/lsan.supp by the Qt functions that
// made them, which only whole stacks show. Used only under AddressSanitizer.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

const QString kNoPhotos = QStringLiteral("There are currently no photos in this album.");

class StartTest : public MainWindowTest {
protected:
    void ExpectFreshAlbum()
    {
        ExpectEmptyView();
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_EQ(window->Album().GetFileName(), "");
    }
};

TEST_F(StartTest, WithoutArgumentsGivesAnEmptySavedAlbumThatClosesWithoutAQuestion)
{
    Start();
    EXPECT_EQ(window->windowTitle(), "Zendrik 1.6.0");
    ExpectFreshAlbum();
    EXPECT_TRUE(Enabled("itmGenerate"));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartTest, FirstArgumentThatNamesNoFileIsIgnoredSilently)
{
    const std::string missing = dir.File("missing.alb");
    for (const std::string& argument : {dir.Str(), missing, std::string()}) {
        SCOPED_TRACE(argument);
        Start({QString::fromStdString(argument)});
        ExpectFreshAlbum();
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(StartTest, AnExistingAlbumWhoseNameTheCodePageCannotHoldIsRefused)
{
    // This test program keeps ISO-8859-1, which has no euro sign.
    std::string album = MakeAlbum("plain.alb", {{"a.jpg", "", ""}});
    const QString unusable = QString::fromStdString(dir.Str()) + QStringLiteral("/\u20AC.alb");
    std::filesystem::rename(album, unusable.toStdString());
    Start({unusable});
    ExpectFreshAlbum();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text, UnusableFileNameText(unusable));
}

// A pipe without a writer would hold the start for ever, an endless device
// would fill the memory: both are refused at once with the error box.
TEST_F(StartTest, AnArgumentThatIsNoRegularFileIsRefusedWithTheErrorBox)
{
    ASSERT_EQ(::mkfifo(dir.File("pipe.alb").c_str(), 0600), 0);
    for (const std::string& fileName : {dir.File("pipe.alb"), std::string("/dev/zero")}) {
        SCOPED_TRACE(fileName);
        dialogs.shown.clear();
        {
            const Deadline deadline(10);
            const MemoryGrowthLimit memory(512 << 20);
            Start({QString::fromStdString(fileName)});
        }
        ExpectFreshAlbum();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, "error");
        EXPECT_EQ(dialogs.shown[0].text,
                  QString::fromStdString("Cannot read file \"" + fileName + "\". Not a regular file."));
    }
}

// An album whose photos are no regular files opens and shows the error in
// place of the first; the window must not wait on the pipe before it
// appears.
TEST_F(StartTest, AnAlbumListingAPipeAsItsFirstPhotoOpensAndShowsTheError)
{
    const std::vector<std::string> photos = MakeNonRegularPhotos();
    for (const std::string& photo : {photos[0], photos[1]}) {
        SCOPED_TRACE(photo);
        const std::string album = MakeAlbum("pipe.alb", {{photo, "Piped", ""}, {"b.jpg", "", ""}});
        {
            const Deadline deadline(10);
            Start({QString::fromStdString(album)});
            Show();
        }
        EXPECT_EQ(ListTexts(), QStringList({"Piped", "b.jpg"}));
        EXPECT_EQ(window->CurrentPhoto()->GetFileName(), photo);
        EXPECT_EQ(ViewCaption(), "Error displaying photo.");
        EXPECT_FALSE(Preview()->HasPicture());
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(StartTest, FirstArgumentNamingAnyExistingFileIsOpenedAsTheAlbum)
{
    std::string album = MakeAlbum("holiday.txt", {{"a.jpg", "Beach", "Sunny"}, {"b.jpg", "", ""}});
    Start({QString::fromStdString(album), QStringLiteral("ignored.alb")});
    EXPECT_EQ(window->Album().GetFileName(), album);
    EXPECT_EQ(ListTexts(), QStringList({"Beach", "b.jpg"}));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(ShownFile(), "a.jpg");
    EXPECT_EQ(CaptionBox()->toPlainText(), "Sunny");
    EXPECT_TRUE(window->Album().GetSaved());

    // A file that holds no album still counts as a saved album.
    dir.Write("notes.txt", "just some text\r\n");
    Start({QString::fromStdString(dir.File("notes.txt"))});
    EXPECT_EQ(window->Album().GetPhotoCount(), 0);
    EXPECT_EQ(ViewCaption(), kNoPhotos);
    EXPECT_TRUE(window->Album().GetSaved());
}

TEST_F(StartTest, MenusCarryTheirCaptionsInOrder)
{
    Start();
    struct Menu {
        const char* name;
        QString title;
        QStringList items; // "-" for a separator
    };
    const std::vector<Menu> menus = {
        {"mnuFile", "&File",
         {"&New Album", "&Open Album...", "&Save Album", "Save Album &As...", "-",
          "&Generate Album...", "-", "E&xit"}},
        {"TBXSubmenuItem1", "&Photos",
         {"&Add Photo", "&Remove Photo", "-", "Move Photo &Up", "Move Photo &Down", "-",
          "&Next Photo", "&Previous Photo", "-", "&Clear Photo Titles"}},
        {"mnuView", "&View", {"&Toolbar", "Tip of the &Day", "-", "&Stylesheet Template"}},
        {"mnuHelp", "&Help",
         {"&Help Contents", "&Visit Product Website", "Make a &Donation", "-", "&About"}},
    };
    QList<QAction*> bar = window->menuBar()->actions();
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        auto* menu = Find<QMenu>(menus[m].name);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(bar[static_cast<qsizetype>(m)]->menu(), menu);
        EXPECT_EQ(menu->title(), menus[m].title);
        QStringList items;
        for (QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items, menus[m].items) << menus[m].name;
    }
    EXPECT_EQ(Action("itmNextPhoto")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Right));
    EXPECT_EQ(Action("itmPrevPhoto")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Left));
}

TEST_F(StartTest, ToolButtonsShareTheMenuItemsCommands)
{
    Start();
    struct Button {
        const char* button;
        const char* bar;
        const char* item;
        const char* hint;
    };
    const Button buttons[] = {
        {"btnNew", "tbMain", "itmNew", "Create a new album"},
        {"btnOpen", "tbMain", "itmOpen", "Open an existing album"},
        {"btnSave", "tbMain", "itmSave", "Save the current album"},
        {"btnGenerate", "tbMain", "itmGenerate", "Generate the current album"},
        {"btnHelp", "tbMain", "itmHelp", "Display Help Contents"},
        {"btnAbout", "tbMain", "itmAbout", "Display information about this program"},
        {"btnAddPhoto", "tbPhotoTools", "itmAdd", "Add a new photograph"},
        {"btnRemovePhoto", "tbPhotoTools", "itmRemove", "Remove the selected photograph"},
        {"btnMovePhotoUp", "tbPhotoTools", "itmMoveUp", "Move the selected photograph up"},
        {"btnMovePhotoDown", "tbPhotoTools", "itmMoveDown", "Move the selected photograph down"},
    };
    for (const Button& b : buttons) {
        auto* button = Find<QToolButton>(b.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parent(), Find<QToolBar>(b.bar)) << b.button;
        EXPECT_EQ(button->defaultAction(), Action(b.item)) << b.button;
        EXPECT_EQ(button->toolTip(), b.hint) << b.button;
        EXPECT_FALSE(button->icon().isNull()) << b.button;
        EXPECT_EQ(button->isEnabled(), Action(b.item)->isEnabled()) << b.button;
    }
    EXPECT_EQ(Find<QToolBar>("tbMain")->windowTitle(), "Tool Bar");
}

// No tool bar button takes the keyboard focus, as Qt's own action buttons
// do not: Tab goes from the title box to the caption box and on, never to
// a button where Space would press it, such as the tool bar's close button.
TEST_F(StartTest, ToolBarButtonsStayOutOfTheTabChain)
{
    Start();
    AddPhotos({"a.jpg"});
    ShowActive();
    for (const QToolBar* bar : window->findChildren<QToolBar*>())
        for (const QAbstractButton* button : bar->findChildren<QAbstractButton*>())
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus)
                << bar->objectName().toStdString() << " " << button->objectName().toStdString();

    TitleBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(TitleBox(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), CaptionBox());
    // Once round the whole chain, back to the title box.
    QStringList chain;
    for (int step = 0; step < 10 && QApplication::focusWidget() != TitleBox(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        chain.push_back(focused->objectName());
        for (QWidget* up = focused; up; up = up->parentWidget())
            EXPECT_EQ(qobject_cast<QToolBar*>(up), nullptr) << chain.join(" ").toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), TitleBox()) << chain.join(" ").toStdString();
    EXPECT_EQ(chain.mid(0, 2), QStringList({"mmoCaption", "lstPhotos"}));

    // Space after Tab from the caption box hides nothing.
    CaptionBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(CaptionBox(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(Find<QToolBar>("tbMain")->isVisible());
    EXPECT_TRUE(Action("itmToolbar")->isChecked());
}

class AlbumCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }

    // An unsaved album of two photos, the second shown.
    void MakeUnsaved()
    {
        AddPhotos({"a.jpg", "b.jpg"});
        ASSERT_FALSE(window->Album().GetSaved());
    }
};

TEST_F(AlbumCommandTest, NewAlbumOnASavedAlbumAsksNothing)
{
    OpenPhotos(2);
    Trigger("itmNew");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(ListTexts().isEmpty());
    EXPECT_EQ(ViewCaption(), kNoPhotos);
    EXPECT_FALSE(EditPanel()->isVisibleTo(window.get()));
    EXPECT_EQ(window->Album().GetFileName(), "");
}

TEST_F(AlbumCommandTest, NewAlbumOnAnUnsavedAlbumFollowsTheAnswer)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Start();
        MakeUnsaved();
        dialogs.shown.clear();
        dialogs.yesNo.push_back(yes);
        Trigger("itmNew");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "The current album has not been saved. Are you sure you "
                                         "want to create a new one?");
        if (yes) {
            EXPECT_TRUE(ListTexts().isEmpty());
            EXPECT_TRUE(window->Album().GetSaved());
            EXPECT_EQ(ViewCaption(), kNoPhotos);
        } else {
            EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "b.jpg"}));
            EXPECT_EQ(List()->currentRow(), 1);
            EXPECT_EQ(ShownFile(), "b.jpg");
            EXPECT_FALSE(window->Album().GetSaved());
        }
    }
}

TEST_F(AlbumCommandTest, OpenOnAnUnsavedAlbumAsksFirst)
{
    MakeUnsaved();
    dialogs.yesNo.push_back(false);
    Trigger("itmOpen"); // No: no dialog follows (an unscripted one would throw)
    EXPECT_EQ(dialogs.shown.back().text, "The current album has not been saved. Are you sure you "
                                         "want to open a new one?");

    dialogs.yesNo.push_back(true);
    dialogs.fileNames.push_back(QString()); // the dialog is cancelled
    Trigger("itmOpen");
    EXPECT_EQ(dialogs.filters.back(), "Zendrik Files (*.alb)");
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(window->Album().GetPhotoCount(), 2);
    EXPECT_FALSE(window->Album().GetSaved());
}

TEST_F(AlbumCommandTest, OpeningAnAlbumShowsItsFirstPhoto)
{
    struct Case {
        int photos;
        bool moveDown;
    };
    for (Case c : {Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE(c.photos);
        OpenPhotos(c.photos);
        EXPECT_EQ(ListTexts().size(), c.photos);
        EXPECT_EQ(List()->currentRow(), 0);
        EXPECT_EQ(ShownFile(), "p0.jpg");
        EXPECT_TRUE(EditPanel()->isVisibleTo(window.get()));
        EXPECT_TRUE(Preview()->HasPicture());
        EXPECT_EQ(ViewCaption(), "");
        for (const char* name : {"itmRemove", "itmNextPhoto", "itmPrevPhoto"})
            EXPECT_TRUE(Enabled(name)) << name;
        EXPECT_FALSE(Enabled("itmMoveUp"));
        EXPECT_EQ(Enabled("itmMoveDown"), c.moveDown);
        EXPECT_TRUE(window->Album().GetSaved());
    }
}

TEST_F(AlbumCommandTest, OpeningAnAlbumWithoutPhotosShowsTheEmptyView)
{
    OpenPhotos(2);
    dialogs.fileNames.push_back(QString::fromStdString(MakeAlbum("empty.alb", {})));
    Trigger("itmOpen");
    ExpectEmptyView();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AlbumCommandTest, BlankTitlesShowTheBareFileNameInTheList)
{
    // (The album file trims its values, so blanks only come as an empty title.)
    std::string album = MakeAlbum("titles.alb", {{"a.jpg", "", ""}, {"b.jpg", "Plain", ""}});
    window->OpenAlbum(album);
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "Plain"}));
}

TEST_F(AlbumCommandTest, AFailedOpenLeavesTheAlbumAsItWas)
{
    // Far larger than any album: refused before it is read.
    dir.Write("huge.alb", "");
    std::filesystem::resize_file(dir.File("huge.alb"), std::uintmax_t{100} << 30);
    // Reading the first file fails even for root.
    for (const std::string& fileName : {std::string("/proc/self/mem"), dir.File("huge.alb")}) {
        SCOPED_TRACE(fileName);
        OpenPhotos(2);
        const std::string albumFile = window->Album().GetFileName();
        EXPECT_THROW(window->OpenAlbum(fileName), files::FileError);
        EXPECT_EQ(ListTexts(), QStringList({"p0.jpg", "p1.jpg"}));
        EXPECT_EQ(ShownFile(), "p0.jpg");
        EXPECT_EQ(window->CurrentPhoto(), window->Album().GetPhotographs()[0]);
        EXPECT_EQ(window->Album().GetFileName(), albumFile) << "a save goes where it went";
    }
}

TEST_F(AlbumCommandTest, SaveWithoutAFileNameAsksForOne)
{
    for (const std::string& fileName : {std::string(), std::string(" \t ")}) {
        SCOPED_TRACE("file name \"" + fileName + "\"");
        Start();
        MakeUnsaved();
        window->Album().SetFileName(fileName);
        dialogs.fileNames.push_back(QString()); // cancelled: nothing written
        Trigger("itmSave");
        EXPECT_EQ(dialogs.filters.back(), "Zendrik Files (*.alb)");
        EXPECT_FALSE(window->Album().GetSaved());

        dialogs.fileNames.push_back(QString::fromStdString(dir.File("saved.alb")));
        Trigger("itmSave");
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_EQ(window->Album().GetFileName(), dir.File("saved.alb"));
        EXPECT_NE(dir.Read("saved.alb").find("b.jpg"), std::string::npos);
    }
}

TEST_F(AlbumCommandTest, SaveWritesToTheAlbumsOwnFileWithoutAsking)
{
    OpenPhotos(2);
    Trigger("itmRemove");
    ASSERT_FALSE(window->Album().GetSaved());
    Trigger("itmSave");
    EXPECT_TRUE(window->Album().GetSaved());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(dir.Read("photos.alb").find("p0.jpg"), std::string::npos);
}

TEST_F(AlbumCommandTest, SaveOfAnAlbumTooLargeToOpenAgainFailsAndLeavesItUnsaved)
{
    OpenPhotos(2);
    const std::string old = dir.Read("photos.alb");
    window->Album().GetPhotographs()[0]->SetCaption(std::string(zendrik::files::kMaxDocumentBytes, 'c'));
    window->Album().SetSaved(false);
    // The application's event handler shows the message.
    try {
        Trigger("itmSave");
        ADD_FAILURE() << "saved";
    } catch (const zendrik::files::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + dir.File("photos.alb") + "\". File too large");
    }
    EXPECT_FALSE(window->Album().GetSaved()) << "closing still asks";
    EXPECT_EQ(dir.Read("photos.alb"), old);
}

TEST_F(AlbumCommandTest, SaveNeverWritesOverAFileThatIsNoAlbum)
{
    using namespace std::string_literals;
    // As an "Open with" from a file manager starts the program.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"holiday.jpg", zendrik::jpeg::Encode(zendrik::Bitmap32(64, 48), 85)},
        {"notes.txt", "Pack the camera\r\n"},
        {"other.ini", "[Desktop Entry]\nName=x\n\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, c.bytes);
        Start({QString::fromStdString(dir.File(c.name))});
        ASSERT_EQ(window->Album().GetFileName(), dir.File(c.name));
        AddPhotos({"a.jpg"});

        // Save asks for a name like Save As; cancelling writes nothing.
        dialogs.fileDialogs.clear();
        dialogs.fileNames.push_back(QString());
        Trigger("itmSave");
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
        EXPECT_EQ(dialogs.fileDialogs[0].kind, "save");
        EXPECT_EQ(dialogs.fileDialogs[0].filter, "Zendrik Files (*.alb)");
        EXPECT_FALSE(window->Album().GetSaved());
        EXPECT_EQ(dir.Read(c.name), c.bytes);

        const std::string named = dir.File(std::string(c.name) + ".alb");
        dialogs.fileNames.push_back(QString::fromStdString(named));
        Trigger("itmSave");
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_EQ(window->Album().GetFileName(), named);
        EXPECT_EQ(dir.Read(c.name), c.bytes);

        // The album now has a file of its own, which Save writes in place.
        Trigger("itmRemove");
        Trigger("itmSave");
        EXPECT_EQ(dialogs.fileDialogs.size(), 2u);
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_EQ(dir.Read(c.name), c.bytes);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AlbumCommandTest, SaveWritesInPlaceOverAnEmptyFileOrAnotherProgramsAlbum)
{
    // Sections this program does not write are kept, as in any album file.
    dir.Write("empty.alb", "");
    dir.Write("edited.alb", "[Comments]\r\nBy=hand\r\n\r\n[PhotoTitles]\r\n");
    for (const char* name : {"empty.alb", "edited.alb"}) {
        SCOPED_TRACE(name);
        Start({QString::fromStdString(dir.File(name))});
        AddPhotos({"a.jpg"});
        Trigger("itmSave");
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_NE(dir.Read(name).find("Photo0="), std::string::npos);
    }
    EXPECT_NE(dir.Read("edited.alb").find("[Comments]\r\nBy=hand"), std::string::npos);
    EXPECT_TRUE(dialogs.fileDialogs.empty());
}

TEST_F(AlbumCommandTest, SaveAsReplacesAnExistingFileWithoutAQuestion)
{
    MakeUnsaved();
    dir.Write("old.alb", "old contents");
    dialogs.fileNames.push_back(QString::fromStdString(dir.File("old.alb")));
    Trigger("itmSaveAs");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(window->Album().GetSaved());
    EXPECT_NE(dir.Read("old.alb").find("a.jpg"), std::string::npos);
}

TEST_F(AlbumCommandTest, SaveErrorsReachTheErrorBoxAndLeaveTheAlbumUnsaved)
{
    ShowActive();
    MakeUnsaved();
    const std::string target = dir.File("missing-folder/album.alb");
    dialogs.fileNames.push_back(QString::fromStdString(target));
    // Through the tool button, so the error travels the way a click's does.
    QTest::mouseClick(Find<QToolButton>("btnSave"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_TRUE(dialogs.shown[0].text.contains("album.alb")) << dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(window->Album().GetSaved());
    EXPECT_EQ(window->Album().GetFileName(), target);
}

TEST_F(AlbumCommandTest, FileNamesTheCodePageCannotHoldAreRefused)
{
    // This test program keeps ISO-8859-1, which has no euro sign.
    const QString unusable = QString::fromStdString(dir.Str()) + QStringLiteral("/\u20AC.alb");
    MakeUnsaved();
    dialogs.fileNames.push_back(unusable);
    Trigger("itmSaveAs");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text, UnusableFileNameText(unusable));
    EXPECT_FALSE(window->Album().GetSaved());
    EXPECT_FALSE(QFileInfo::exists(unusable));

    dialogs.yesNo.push_back(true);
    dialogs.fileNames.push_back(unusable);
    Trigger("itmOpen");
    EXPECT_EQ(dialogs.shown.back().kind, "error");
    EXPECT_EQ(ListTexts(), QStringList({"a.jpg", "b.jpg"}));
}

TEST_F(AlbumCommandTest, ClosingAnUnsavedAlbumFollowsTheQuitQuestion)
{
    // An album with a file of its own, changed since it was saved.
    MakeUnsaved();
    dialogs.fileNames.push_back(QString::fromStdString(dir.File("a.alb")));
    Trigger("itmSaveAs");
    const std::string saved = dir.Read("a.alb");
    Trigger("itmRemove");
    ASSERT_FALSE(window->Album().GetSaved());

    dialogs.yesNo.push_back(false);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.shown.back().text,
              "The current album has not been saved. Are you sure you want to quit?");

    Show();
    dialogs.yesNo.push_back(false);
    Trigger("itmExit");
    EXPECT_TRUE(window->isVisible());

    dialogs.yesNo.push_back(true);
    Trigger("itmExit");
    EXPECT_FALSE(window->isVisible());

    // The window state is written all the same when the window goes; the
    // album is not.
    window.reset();
    EXPECT_EQ(registry.ReadValue("Settings", "ShowToolbar"), "1");
    EXPECT_EQ(dir.Read("a.alb"), saved);
}

// The file dialogs of the main window and of the stylesheet dialog as the
// desktop shows them: each starts where it was last used, whatever the
// others were used for.
class FileDialogFolderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        window = std::make_unique<TfrmZendrik>(
            Services{desktopDialogs, shell, registry, ProgramDirectory()}, QStringList());
        Show();
    }

    QString Folder(const char* name) const { return QString::fromStdString(dir.File(name)); }

    // Notes the folder the file dialog opens in, then goes to the folder of
    // `path` and chooses its file there, as a user does; cancels when there
    // is no path.
    static ModalScript::Step StartIn(QString& folder, const QString& path = {})
    {
        return [&folder, path](QWidget& modal) {
            folder = qobject_cast<QFileDialog*>(&modal)->directory().absolutePath();
            if (path.isEmpty()) {
                qobject_cast<QDialog*>(&modal)->reject();
                return;
            }
            const QFileInfo file(path);
            Choose(file.fileName(), file.absolutePath())(modal);
        };
    }

    static ModalScript::Step Press(const char* button)
    {
        return [button](QWidget& modal) {
            QTest::mouseClick(modal.findChild<QPushButton*>(button), Qt::LeftButton);
        };
    }

    // Runs a command of the main window through the steps.
    void Run(const char* item, std::vector<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        Trigger(item);
        EXPECT_TRUE(script.Done()) << item;
    }

    // Where each dialog started: Open Album, Save Album As, Add Photo, and
    // the stylesheet dialog's Open and Save to File. With no paths, every
    // dialog is cancelled.
    std::vector<QString> UseEveryDialog(const std::vector<QString>& paths)
    {
        std::vector<QString> started(5);
        auto path = [&paths](size_t i) { return paths.empty() ? QString() : paths[i]; };
        Run("itmAdd", {StartIn(started[2], path(2))});
        Run("itmSaveAs", {StartIn(started[1], path(1))});
        Run("itmOpen", {StartIn(started[0], path(0))});
        Run("itmSettings", {Press("Button2"), StartIn(started[3], path(3)), Press("Button3"),
                            StartIn(started[4], path(4)), [](QWidget& modal) { modal.close(); }});
        return started;
    }

    QtDialogs desktopDialogs;
};

TEST_F(FileDialogFolderTest, EachDialogStartsInTheFolderLastChosenInIt)
{
    const char* folders[] = {"albums", "saved", "photos", "styles", "copies"};
    for (const char* folder : folders)
        std::filesystem::create_directory(dir.Path() / folder);
    const std::vector<QString> chosen = {
        QString::fromStdString(MakeAlbum("albums/trip.alb", {{"a.jpg", "", ""}})),
        Folder("saved/new.alb"),
        QString::fromStdString(MakePhoto("photos/b.jpg")),
        Folder("styles/plain.css"),
        Folder("copies/copy.css"),
    };
    dir.Write("styles/plain.css", "body {}\r\n");

    // At first each opens where the program was started, though the ones
    // before it were used elsewhere.
    const std::vector<QString> first = UseEveryDialog(chosen);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], QDir::currentPath()) << folders[i];
    EXPECT_EQ(window->Album().GetFileName(), chosen[0].toStdString());
    EXPECT_TRUE(dir.Exists("saved/new.alb"));
    EXPECT_TRUE(dir.Exists("copies/copy.css"));

    const std::vector<QString> again = UseEveryDialog({});
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i], Folder(folders[i])) << folders[i];
}

class HelpTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }
};

TEST_F(HelpTest, HelpContentsAndTheHelpButtonOpenTheHelpsFirstPage)
{
    std::filesystem::create_directory(programDir.Path() / "help");
    programDir.Write("help/index.html", "<html></html>");
    const QString page = QString::fromStdString(programDir.File("help/index.html"));
    Trigger("itmHelp");
    QTest::mouseClick(Find<QToolButton>("btnHelp"), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList({page, page}));
    EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>({FakeShell::File, FakeShell::File}));
    EXPECT_EQ(shell.owners, std::vector<QWidget*>({window.get(), window.get()}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HelpTest, MissingHelpIsReportedWordForWord)
{
    // No help folder; a help folder without its first page; a folder in the
    // first page's place.
    const std::function<void()> setups[] = {
        [] {},
        [this] {
            std::filesystem::create_directory(programDir.Path() / "help");
            programDir.Write("help/upload.html", "<html></html>");
        },
        [this] { std::filesystem::create_directory(programDir.Path() / "help/index.html"); },
    };
    for (const auto& setup : setups) {
        setup();
        dialogs.shown.clear();
        Trigger("itmHelp");
        EXPECT_TRUE(shell.opened.isEmpty());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, "information");
        EXPECT_EQ(dialogs.shown[0].text, "The help file for could not be found. Please re-install "
                                         "Zendrik to correct this problem.");
        EXPECT_EQ(dialogs.shown[0].parent, window.get());
    }
}

TEST_F(HelpTest, WebsiteAndDonationOpenTheirAddresses)
{
    Trigger("itmWebsite");
    Trigger("itmDonation");
    EXPECT_EQ(shell.opened, QStringList({ProductWebsite(), DonationPage()}));
    EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>({FakeShell::Address, FakeShell::Address}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HelpTest, WhatTheDesktopCannotOpenIsToldInsteadOfNothing)
{
    std::filesystem::create_directory(programDir.Path() / "help");
    programDir.Write("help/index.html", "<html></html>");
    const QString page = QString::fromStdString(programDir.File("help/index.html"));
    shell.fails = true;
    Trigger("itmHelp");
    Trigger("itmWebsite");
    Trigger("itmDonation");
    const QStringList targets = {page, ProductWebsite(), DonationPage()};
    EXPECT_EQ(shell.opened, targets);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs.shown[i].kind, "information");
        EXPECT_EQ(dialogs.shown[i].text,
                  "Zendrik could not open \"" + targets[i] + "\": no program is set up to open it.");
        EXPECT_EQ(dialogs.shown[i].parent, window.get());
    }
}

TEST_F(HelpTest, AboutAndStylesheetTemplateRunModallyAndAreFreedAfterwards)
{
    Show();
    for (const char* item : {"itmAbout", "itmSettings"}) {
        SCOPED_TRACE(item);
        // Closes the modal window as soon as it is up, noting its owner.
        QWidget* owner = nullptr;
        bool seen = false;
        std::function<void()> closer = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                QTimer::singleShot(10, closer);
                return;
            }
            seen = true;
            owner = modal->parentWidget();
            modal->close();
        };
        QTimer::singleShot(0, closer);
        Trigger(item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(owner, window.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    }
}

class GenerateCommandTest : public MainWindowTest {};

TEST_F(GenerateCommandTest, OpensTheWizardOnTheAlbumModallyAndFreesItAfterwards)
{
    Start();
    Show();
    window->Album().SetTitle("Lake");
    window->Album().SetOutputDirectory(dir.Str());
    window->Album().SetSaved(true);
    QString title;
    QWidget* owner = nullptr;
    std::function<void()> closer = [&] {
        auto* wizard = qobject_cast<zendrik::TfrmGenerate*>(QApplication::activeModalWidget());
        if (!wizard) {
            QTimer::singleShot(10, closer);
            return;
        }
        title = wizard->edtTitle->text();
        owner = wizard->parentWidget();
        wizard->close();
    };
    QTimer::singleShot(0, closer);
    Trigger("itmGenerate");
    EXPECT_EQ(title, "Lake");
    EXPECT_EQ(owner, window.get());
    // Closed without a run: the wizard's settings went into the album.
    EXPECT_FALSE(window->Album().GetSaved());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(programDir.Path() / "schemes.ini"));
}

// After a run, the album's file is its copy in the album folder, which anyone
// who can write into the site's folder may replace. The main window's Save
// keeps the run's rules for it until the album's file name changes.
class AlbumCopyTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }

    std::string AlbumFolder() const { return dir.File("site/Trip"); }
    std::string Copy() const { return AlbumFolder() + "/Trip.alb"; }

    // An album of one photo generated through File > Generate Album...:
    // Finish, every step of the run, and the wizard closed from its Done
    // page.
    void Generate()
    {
        AddPhotos({"a.jpg"});
        window->Album().SetTitle("Trip");
        std::filesystem::create_directories(dir.Path() / "site");
        window->Album().SetOutputDirectory(dir.File("site"));
        bool done = false;
        std::function<void()> run = [&] {
            auto* wizard = qobject_cast<TfrmGenerate*>(QApplication::activeModalWidget());
            if (!wizard) {
                QTimer::singleShot(10, run);
                return;
            }
            wizard->btnFinish->click();
            while (wizard->timGenerate->isActive())
                wizard->timGenerateTimer();
            done = wizard->PageIndex() == 5;
            wizard->close();
        };
        QTimer::singleShot(0, run);
        Trigger("itmGenerate");
        // The released wizard goes now, as the main loop would free it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(done);
        ASSERT_EQ(window->Album().GetFileName(), Copy());
        ASSERT_TRUE(window->Album().GetSaved());
    }

    // An album file elsewhere, last changed an hour ago.
    std::string OtherAlbum()
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.Path() / "elsewhere");
        dir.Write("elsewhere/other.alb", "[Settings]\r\n");
        fs::last_write_time(dir.File("elsewhere/other.alb"), fs::file_time_type::clock::now() - std::chrono::hours(1));
        return dir.File("elsewhere/other.alb");
    }
};

TEST_F(AlbumCopyTest, SaveReplacesALinkOrSecondNamePlantedAtTheCopysName)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& other, const std::string& place)> plant;
    };
    const Case cases[] = {
        {"a link to another album", [](const std::string& other, const std::string& place) { fs::create_symlink(other, place); }},
        {"a second name of another album",
         [](const std::string& other, const std::string& place) { fs::create_hard_link(other, place); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.Path() / "site");
        Start();
        Generate();
        const std::string other = OtherAlbum();
        const auto changed = fs::last_write_time(other);
        fs::remove(Copy());
        c.plant(other, Copy());

        AddPhotos({"b.jpg"});
        dialogs.shown.clear();
        dialogs.fileDialogs.clear();
        Trigger("itmSave");
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_TRUE(dialogs.fileDialogs.empty()) << "saved without asking for a name";
        EXPECT_EQ(dir.Read("elsewhere/other.alb"), "[Settings]\r\n");
        EXPECT_EQ(fs::last_write_time(other), changed);
        EXPECT_EQ(fs::symlink_status(Copy()).type(), fs::file_type::regular);
        EXPECT_EQ(fs::hard_link_count(Copy()), 1u);
        EXPECT_NE(dir.Read("site/Trip/Trip.alb").find("b.jpg"), std::string::npos);
        EXPECT_EQ(FileNames(AlbumFolder()), (std::set<std::string>{"Trip.alb", "index.html", "main.css", "photos"}));
    }
}

// An album folder swapped for a link to another folder after the run: Save
// says what stands there and writes nothing.
TEST_F(AlbumCopyTest, SaveRefusesAnAlbumFolderSwappedForALinkSayingWhy)
{
    namespace fs = std::filesystem;
    ShowActive();
    Generate();
    const std::string other = OtherAlbum();
    const auto changed = fs::last_write_time(other);
    fs::rename(AlbumFolder(), dir.File("site/moved"));
    fs::create_directory_symlink(dir.Path() / "elsewhere", AlbumFolder());
    dir.Write("elsewhere/Trip.alb", "[Settings]\r\n");

    AddPhotos({"b.jpg"});
    QTest::mouseClick(Find<QToolButton>("btnSave"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "Cannot save the album into \"" + AlbumFolder()
                  + "\": it is a symbolic link, and the album folder and its photo folder must be real folders.");
    EXPECT_FALSE(window->Album().GetSaved());
    EXPECT_EQ(dir.Read("elsewhere/Trip.alb"), "[Settings]\r\n");
    EXPECT_EQ(dir.Read("elsewhere/other.alb"), "[Settings]\r\n");
    EXPECT_EQ(fs::last_write_time(other), changed);
    EXPECT_EQ(FileNames(dir.Path() / "elsewhere"), (std::set<std::string>{"Trip.alb", "other.alb"}));
}

// Save As or Open gives the album a file of the user's: a link the user made
// to an album of theirs is then saved through and stays a link. A failed
// Open keeps the copy as the album's file, and its rules with it.
TEST_F(AlbumCopyTest, TheCopysRulesLastUntilTheFileNameChanges)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* how;
        std::function<void(const std::string& link)> name;
    };
    const Case cases[] = {
        {"save as",
         [&](const std::string& link) {
             dialogs.fileNames.push_back(QString::fromStdString(link));
             Trigger("itmSaveAs");
         }},
        {"open",
         [&](const std::string& link) {
             dialogs.fileNames.push_back(QString::fromStdString(link));
             Trigger("itmOpen");
             AddPhotos({"b.jpg"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove_all(dir.Path() / "site");
        Start();
        Generate();
        fs::create_directories(dir.Path() / "albums");
        dir.Write("albums/mine.alb", "[Settings]\r\nAlbumTitle=Mine\r\n\r\n[Notes]\r\nKept=yes\r\n");
        const std::string link = dir.File("mine.alb");
        fs::remove(link);
        fs::create_symlink("albums/mine.alb", link);

        c.name(link);
        AddPhotos({"c.jpg"});
        Trigger("itmSave");
        EXPECT_TRUE(window->Album().GetSaved());
        EXPECT_TRUE(fs::is_symlink(link));
        const std::string saved = dir.Read("albums/mine.alb");
        EXPECT_NE(saved.find("c.jpg"), std::string::npos);
        EXPECT_NE(saved.find("[Notes]\r\nKept=yes\r\n"), std::string::npos);
    }

    fs::remove_all(dir.Path() / "site");
    Start();
    Generate();
    ASSERT_EQ(::mkfifo(dir.File("pipe.alb").c_str(), 0600), 0);
    dialogs.fileNames.push_back(QString::fromStdString(dir.File("pipe.alb")));
    EXPECT_THROW(Trigger("itmOpen"), files::FileError);
    EXPECT_EQ(window->Album().GetFileName(), Copy());
    const std::string other = OtherAlbum();
    fs::remove(Copy());
    fs::create_symlink(other, Copy());
    Trigger("itmSave");
    EXPECT_EQ(dir.Read("elsewhere/other.alb"), "[Settings]\r\n");
    EXPECT_EQ(fs::symlink_status(Copy()).type(), fs::file_type::regular);
}
