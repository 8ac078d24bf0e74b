// The generation run from the wizard: Finish's checks and questions, the
// ticks and their progress, cancelling, the Done page and what each kind of
// close leaves in the album.

#include "wizardfixture.h"
#include "workingfolder.h"

#include "HyperLbl.h"
#include "album/scriptedprompt.h"
#include "files.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

using zendrik::OverwriteAnswer;

namespace {

// Snapshot of a progress bar's range and position; the defaulted equality lets one expectation
// check all three values at once.
struct Bar {
    int minimum, maximum, value;
    bool operator==(const Bar&) const = default;
};

// Reads the live bar at the moment of the call, so each snapshot taken after a tick shows the
// state that tick left.
Bar Of(const QProgressBar* bar)
{
    return {bar->minimum(), bar->maximum(), bar->value()};
}

} // namespace

// Every test here starts with an album titled "Trip" whose output folder is the temporary work
// folder, so the site goes into work/Trip.
class RunTest : public WizardTest {
protected:
    void SetUp() override
    {
        // The base setup runs first; the title and output folder set after it are what the wizard
        // sees when a test later calls Open.
        WizardTest::SetUp();
        album.SetTitle("Trip");
        album.SetOutputDirectory(work.Str());
    }

    // The tests expect the album folder to be the output folder joined with the title.
    std::string AlbumFolder() const { return work.File("Trip"); }
    bool Written(const std::string& name) const
    {
        // Uses exists, so it is true for a folder as well as a file, which lets the "photos" check
        // below test for the photo folder.
        return std::filesystem::exists(std::filesystem::path(AlbumFolder()) / name);
    }
};

// Traced for one photo: the image bar runs 0 to 1 (one image step) and the page bar 0 to 2 (one
// photo page plus one step for the stylesheet and index), so three ticks finish the run.
TEST_F(RunTest, OnePhotoTakesThreeStepsWithBarsOfOneAndTwo)
{
    AddPhoto("a.jpg");
    Open();
    // Finish moves to the run page (index 4), disables the three navigation buttons and sets the
    // busy cursor before any step has run.
    wizard->btnFinish->click();
    EXPECT_EQ(wizard->PageIndex(), 4);
    EXPECT_FALSE(wizard->btnFinish->isEnabled());
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    EXPECT_FALSE(wizard->btnPrevious->isEnabled());
    EXPECT_EQ(Of(wizard->pbImageProgress), (Bar{0, 1, 0}));
    EXPECT_EQ(Of(wizard->pbPageProgress), (Bar{0, 2, 0}));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

    // The test calls the timer slot by hand, so each call is exactly one step and the files can be
    // checked between steps.
    wizard->timGenerateTimer();
    EXPECT_EQ(Of(wizard->pbImageProgress), (Bar{0, 1, 1}));
    EXPECT_TRUE(Written("photos/photo1.jpg"));
    EXPECT_FALSE(Written("photos/photo1.html"));
    wizard->timGenerateTimer();
    EXPECT_EQ(Of(wizard->pbPageProgress), (Bar{0, 2, 1}));
    EXPECT_TRUE(Written("photos/photo1.html"));
    EXPECT_FALSE(Written("index.html"));
    // The last step writes main.css and index.html together, then moves to the Done page (index 5)
    // and restores the cursor.
    wizard->timGenerateTimer();
    EXPECT_EQ(Of(wizard->pbPageProgress), (Bar{0, 2, 2}));
    EXPECT_TRUE(Written("main.css"));
    EXPECT_TRUE(Written("index.html"));
    EXPECT_EQ(wizard->PageIndex(), 5);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The tick after the last step finds nothing to do and stays off.
    EXPECT_EQ(RunTicks(), 1);
    EXPECT_FALSE(wizard->timGenerate->isActive());
}

// The album file is written during the click itself: at that point Trip.alb exists but no step has
// made the photo folder yet.
TEST_F(RunTest, TheAlbumFileIsSavedIntoTheAlbumFolderFirst)
{
    AddPhoto("a.jpg");
    Open();
    wizard->btnFinish->click();
    // The album's file name now points at the copy inside the album folder.
    EXPECT_EQ(album.GetFileName(), AlbumFolder() + "/Trip.alb");
    EXPECT_TRUE(Written("Trip.alb"));
    EXPECT_FALSE(Written("photos"));
}

// RunTicks counts ticks including the idle one that ends the run, so 4 is the three steps of one
// photo plus that tick.
TEST_F(RunTest, MissingParentFoldersAreCreated)
{
    AddPhoto("a.jpg");
    album.SetOutputDirectory(work.File("new/deeper"));
    Open();
    wizard->btnFinish->click();
    EXPECT_EQ(RunTicks(), 4);
    EXPECT_TRUE(std::filesystem::exists(work.Path() / "new/deeper/Trip/index.html"));
}

// A regular file stands where the output folder must be created; the error leaves the click as a
// runtime_error and the wizard stays on the first page with Finish still enabled, so the user can
// retry.
TEST_F(RunTest, AFolderThatCannotBeCreatedStopsFinish)
{
    AddPhoto("a.jpg");
    work.Write("blocker", "a file where a folder should go");
    album.SetOutputDirectory(work.File("blocker"));
    Open();
    EXPECT_THROW(wizard->btnFinish->click(), std::runtime_error);
    EXPECT_EQ(wizard->PageIndex(), 0);
    EXPECT_TRUE(wizard->btnFinish->isEnabled());
}

// The empty check comes before the controls are copied into the album: the ticked fast-resize box
// is not taken and the saved flag is not touched.
TEST_F(RunTest, AnEmptyAlbumIsRefusedWithANoticeAndLeftAlone)
{
    Open();
    album.SetFastResize(false);
    album.SetSaved(true);
    wizard->chkFastResize->setChecked(true);
    wizard->btnFinish->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].text, "There are no photographs in this album to generate.");
    EXPECT_TRUE(album.GetSaved());
    EXPECT_FALSE(album.GetFastResize());
    EXPECT_EQ(wizard->PageIndex(), 0);
}

// Answering No to the existing-folder question still takes the settings, which clears the saved
// flag, but writes no album file and starts no timer.
TEST_F(RunTest, AnExistingFolderAnsweredNoGeneratesNothingButKeepsTheSettings)
{
    AddPhoto("a.jpg");
    std::filesystem::create_directory(AlbumFolder());
    Open();
    album.SetSaved(true);
    dialogs.yesNo = {false};
    wizard->btnFinish->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QString::fromStdString("The output folder '" + AlbumFolder()
                                     + "' already exists and may have files in it. Would you like "
                                       "to continue anyway?"));
    EXPECT_FALSE(album.GetSaved());
    EXPECT_FALSE(Written("Trip.alb"));
    EXPECT_EQ(wizard->PageIndex(), 0);
    EXPECT_TRUE(wizard->btnFinish->isEnabled());
    EXPECT_FALSE(wizard->timGenerate->isActive());
}

// The album's copy is part of the site: a link or pipe planted in its place
// in an existing album folder is replaced, and nothing it leads to is read or
// changed.
TEST_F(RunTest, TheAlbumCopyReplacesWhatStandsInItsPlace)
{
    namespace fs = std::filesystem;
    // The text looks like an album file with an extra section, so if the run read through the
    // planted entry, "Diary" would turn up in the written copy.
    const std::string notes = "[Settings]\r\nAlbumTitle=Secret\r\n\r\n[Diary]\r\nDear=diary\r\n";
    work.Write("notes.txt", notes);
    // Setting the time an hour back lets the check below catch any write through the link, even
    // one that leaves the content as it was.
    const auto notesChanged = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(work.File("notes.txt"), notesChanged);
    AddPhoto("a.jpg");
    // Each case starts from a fresh album folder with only the planted entry in it.
    for (const char* planted : {"link", "pipe"}) {
        SCOPED_TRACE(planted);
        fs::remove_all(AlbumFolder());
        fs::create_directory(AlbumFolder());
        const std::string copy = AlbumFolder() + "/Trip.alb";
        if (std::string(planted) == "link")
            fs::create_symlink(work.File("notes.txt"), copy);
        else
            ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
        // One Yes is queued for the existing-folder question, which is the only dialog expected.
        dialogs.shown.clear();
        dialogs.yesNo = {true};
        Open();
        wizard->btnFinish->click();

        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, "yesno");
        EXPECT_EQ(wizard->PageIndex(), 4);
        EXPECT_EQ(album.GetFileName(), copy);
        // symlink_status does not follow links, so "regular" shows the link or pipe itself was
        // replaced by a real file.
        EXPECT_EQ(fs::symlink_status(copy).type(), fs::file_type::regular);
        const std::string written = work.Read("Trip/Trip.alb");
        // The copy holds this album's own title, written fresh rather than merged with what stood
        // there.
        EXPECT_NE(written.find("AlbumTitle=Trip\r\n"), std::string::npos);
        EXPECT_EQ(written.find("Diary"), std::string::npos) << "nothing was read through it";
        EXPECT_EQ(work.Read("notes.txt"), notes);
        EXPECT_EQ(fs::last_write_time(work.File("notes.txt")), notesChanged);
        // Closing between cases makes the next Open build a new wizard.
        CloseWizard();
    }
}

// A link in place of the album folder or of its photo folder would send the
// site elsewhere: Finish refuses before it asks or writes anything.
TEST_F(RunTest, AFolderLinkInTheSitesPlaceIsRefusedBeforeTheQuestion)
{
    namespace fs = std::filesystem;
    AddPhoto("a.jpg");
    const fs::path elsewhere = work.Path() / "elsewhere";
    // First the album folder itself is a link, then only its photo folder is, each pointing at
    // "elsewhere".
    for (const std::string& folder : {AlbumFolder(), AlbumFolder() + "/photos"}) {
        SCOPED_TRACE(folder);
        fs::remove_all(AlbumFolder());
        fs::remove_all(elsewhere);
        // "elsewhere" has a photos folder, so a link to it at the album folder's place looks like
        // a real album folder with its photo folder in it.
        fs::create_directories(elsewhere / "photos");
        // For the photo-folder case this creates the real album folder that the link is placed in.
        fs::create_directories(fs::path(folder).parent_path());
        fs::create_directory_symlink(elsewhere, folder);
        dialogs.shown.clear();
        Open();
        // The click must throw; ADD_FAILURE is reached only if Finish returns normally.
        try {
            wizard->btnFinish->click();
            ADD_FAILURE() << "Finish went on";
        } catch (const zendrik::AlbumError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot generate the album into \"" + folder
                          + "\": it is a symbolic link, and the album folder and its photo folder "
                            "must be real folders.");
        }
        // No dialog at all shows the refusal comes before the existing-folder question.
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(wizard->PageIndex(), 0);
        EXPECT_TRUE(wizard->btnFinish->isEnabled());
        EXPECT_FALSE(wizard->timGenerate->isActive());
        // "elsewhere" still holds only its empty photos folder: nothing was written through either
        // link.
        EXPECT_EQ(FileNames(elsewhere), std::set<std::string>{"photos"});
        EXPECT_TRUE(FileNames(elsewhere / "photos").empty());
        CloseWizard();
    }
}

// A folder swapped for a link while a question is open: Finish's question
// about the existing album folder, or the image step's overwrite question
// about the photo folder. After Yes the folder is looked at again and the
// link refused: nothing where it leads is read, merged or replaced.
TEST_F(RunTest, AFolderSwappedForALinkDuringAQuestionIsRefusedAfterTheAnswer)
{
    namespace fs = std::filesystem;
    // Which question the swap happens under and which folder is swapped.
    struct Case {
        const char* question;
        std::string folder; // the one swapped
    };
    // The first case swaps the album folder under the existing-folder question; the second swaps
    // the photo folder under the overwrite question about photo1.jpg.
    const Case cases[] = {{"yesno", AlbumFolder()}, {"overwrite", AlbumFolder() + "/photos"}};
    AddPhoto("a.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        fs::remove_all(AlbumFolder());
        fs::create_directories(AlbumFolder() + "/photos");
        // An older photo1.jpg makes the image step ask whether to overwrite it, which is when the
        // second case swaps.
        work.Write("Trip/photos/photo1.jpg", "an older photo");
        const fs::path victim = work.Path() / "victim";
        fs::remove_all(victim);
        fs::create_directory(victim);
        // The victim files are named like the album's own and carry an extra section; any read,
        // merge or overwrite would change their content or time.
        const std::string secret = "[Settings]\r\nAlbumTitle=Secret\r\n\r\n[Diary]\r\nDear=diary\r\n";
        const auto changed = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const char* name : {"Trip.alb", "photo1.jpg", "thumb1.jpg"}) {
            work.Write(std::string("victim/") + name, secret);
            fs::last_write_time(victim / name, changed);
        }
        dialogs.shown.clear();
        dialogs.yesNo = {true};
        dialogs.overwrite = {OverwriteAnswer::Yes};
        // The callback runs while a question is shown; only under the matching kind does it move
        // the real folder aside and put a link to the victim folder in its place.
        dialogs.whileAsking = [&] {
            if (dialogs.shown.back().kind != c.question)
                return;
            fs::rename(c.folder, c.folder + ".real");
            fs::create_directory_symlink(victim, c.folder);
        };
        Open();
        try {
            // In the first case the click throws after Yes; in the second the click passes and the
            // throw comes from a tick inside RunTicks.
            wizard->btnFinish->click();
            RunTicks();
            ADD_FAILURE() << "the run went on";
        } catch (const zendrik::AlbumError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot generate the album into \"" + c.folder
                          + "\": it is a symbolic link, and the album folder and its photo folder "
                            "must be real folders.");
        }
        // Cleared so no later dialog swaps a folder.
        dialogs.whileAsking = nullptr;
        // The victim folder keeps exactly its three files, each with the same text and time as
        // before.
        EXPECT_EQ(FileNames(victim), (std::set<std::string>{"Trip.alb", "photo1.jpg", "thumb1.jpg"}));
        for (const char* name : {"Trip.alb", "photo1.jpg", "thumb1.jpg"}) {
            EXPECT_EQ(work.Read(std::string("victim/") + name), secret) << name;
            EXPECT_EQ(fs::last_write_time(victim / name), changed) << name;
        }
        CloseWizard();
    }
}

// Where something that is no folder and no link stands in the album folder's
// place, Finish cannot create it. In the photo folder's place it is the
// first step that meets it.
TEST_F(RunTest, NoFolderInTheAlbumFoldersPlaceCannotBeCreated)
{
    namespace fs = std::filesystem;
    // A file and a pipe are both things that are neither folder nor link; creating the album
    // folder over either fails with the same message.
    AddPhoto("a.jpg");
    for (const char* planted : {"file", "pipe"}) {
        SCOPED_TRACE(planted);
        fs::remove_all(AlbumFolder());
        if (std::string(planted) == "file")
            work.Write("Trip", "a file");
        else
            ASSERT_EQ(::mkfifo(AlbumFolder().c_str(), 0600), 0);
        Open();
        try {
            wizard->btnFinish->click();
            ADD_FAILURE() << "Finish went on";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Could not create directory");
        }
        EXPECT_EQ(wizard->PageIndex(), 0);
        EXPECT_TRUE(wizard->btnFinish->isEnabled());
        CloseWizard();
    }

    // With a real album folder and a file named "photos" in it, Finish gets past its checks after
    // one Yes and the first tick meets the file.
    fs::remove_all(AlbumFolder());
    fs::create_directory(AlbumFolder());
    work.Write("Trip/photos", "a file");
    dialogs.yesNo = {true};
    Open();
    wizard->btnFinish->click();
    EXPECT_EQ(wizard->PageIndex(), 4);
    try {
        wizard->timGenerateTimer();
        ADD_FAILURE() << "the image step went on";
    } catch (const zendrik::AlbumError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot generate the album into \"" + AlbumFolder() + "/photos\": it is not a folder.");
    }
    // The file standing in the photo folder's place is left with its content.
    EXPECT_EQ(work.Read("Trip/photos"), "a file");
}

// The output folder is the user's choice and may be a link.
TEST_F(RunTest, AnOutputFolderThatIsALinkIsGeneratedInto)
{
    namespace fs = std::filesystem;
    // "linked" is a folder link to "real"; only the album folder and photo folder must be real, so
    // the site lands under real/Trip.
    AddPhoto("a.jpg");
    fs::create_directory(work.Path() / "real");
    fs::create_directory_symlink(work.Path() / "real", work.Path() / "linked");
    album.SetOutputDirectory(work.File("linked"));
    Open();
    wizard->btnFinish->click();
    EXPECT_EQ(RunTicks(), 4);
    EXPECT_EQ(wizard->PageIndex(), 5);
    EXPECT_TRUE(fs::is_regular_file(work.Path() / "real/Trip/index.html"));
    EXPECT_TRUE(fs::is_regular_file(work.Path() / "real/Trip/photos/photo1.jpg"));
    EXPECT_TRUE(fs::is_regular_file(work.Path() / "real/Trip/Trip.alb"));
}

TEST_F(RunTest, PhotosAreToldTheirIndexPage)
{
    // Five 8 by 8 photos with two per index page (1 row, 2 columns): photos 1 and 2 go on
    // index.html, 3 and 4 on index2.html, 5 on index3.html.
    for (int i = 0; i < 5; ++i)
        AddPhoto("p" + std::to_string(i) + ".jpg", 8, 8);
    album.SetIndexRows(1);
    album.SetIndexCols(2);
    Open();
    wizard->btnFinish->click();
    // Five image steps, five page steps, one stylesheet and index step and the idle tick make 12.
    EXPECT_EQ(RunTicks(), 2 * 5 + 1 + 1);
    // Photo 5 is listed on the third index page.
    std::string page = work.Read("Trip/photos/photo5.html");
    EXPECT_NE(page.find("../index3.html"), std::string::npos);
    EXPECT_TRUE(Written("index3.html"));
}

TEST_F(RunTest, CancellingNamesThePhaseThatWasRunning)
{
    // ticks is how many steps run before the close; pagesLabel says which phase's label should
    // read Cancelling.
    struct Case {
        int ticks;
        bool pagesLabel;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        // Each case starts with no album folder and two fresh photos, so no existing-folder
        // question is asked.
        std::filesystem::remove_all(AlbumFolder());
        album.GetPhotographs().Clear();
        AddPhoto("a.jpg");
        AddPhoto("b.jpg");
        Open();
        wizard->btnFinish->click();
        for (int i = 0; i < c.ticks; ++i)
            wizard->timGenerateTimer();
        // Closing the window during the run cancels it, stopping the timer and restoring the
        // cursor.
        wizard->close();
        QLabel* cancelled = c.pagesLabel ? wizard->lblGeneratePages : wizard->lblGenerateImage;
        QLabel* other = c.pagesLabel ? wizard->lblGenerateImage : wizard->lblGeneratePages;
        EXPECT_EQ(cancelled->text(), "Cancelling...") << c.ticks;
        EXPECT_NE(other->text(), "Cancelling...") << c.ticks;
        EXPECT_FALSE(wizard->timGenerate->isActive());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A tick that still comes does nothing.
        wizard->timGenerateTimer();
        EXPECT_FALSE(wizard->timGenerate->isActive());
        EXPECT_FALSE(album.GetSaved());
        // The wizard is destroyed before the next case opens a new one.
        wizard.reset();
    }
}

// However Finish was pressed, the run takes no Enter or Space as Cancel
// until the user puts the focus on Cancel.
TEST_F(RunTest, EnterCancelsARunOnlyOnceTheUserFocusedCancel)
{
    AddPhoto("a.jpg");
    // finish is how Finish is pressed; fromFinishPage says whether it is pressed from the Finish
    // page or from the first page with the focus in the title.
    struct Case {
        Press finish;
        bool fromFinishPage; // else from the first page, the focus in the title
    } cases[] = {{Press::Mouse, false},
                 {Press::Enter, true},
                 {Press::Space, false},
                 {Press::AccessKey, false},
                 {Press::AccessKey, true}};
    for (const Case& c : cases) {
        const std::string row = Name(c.finish) + (c.fromFinishPage ? " on the Finish page" : "");
        std::filesystem::remove_all(AlbumFolder());
        Open();
        ShowActive();
        // The run is held between two steps, so that it is still running
        // when the keys come.
        QObject::connect(wizard->btnFinish, &QPushButton::clicked, wizard->timGenerate,
                         qOverload<>(&QTimer::stop));
        wizard->edtTitle->setFocus();
        if (c.fromFinishPage) {
            // Three Next clicks from the first page reach the Finish page.
            for (int i = 0; i < 3; ++i)
                wizard->btnNext->click();
            wizard->edtOutputDirectory->setFocus();
        }
        PressButton(wizard->btnFinish, c.finish);
        ASSERT_EQ(wizard->PageIndex(), 4) << row;

        // With the focus not on Cancel, Return and Space must neither close the wizard nor start
        // cancelling.
        TypeKey(Qt::Key_Return);
        TypeKey(Qt::Key_Space);
        EXPECT_TRUE(wizard->isVisible()) << row;
        EXPECT_EQ(wizard->lblGenerateImage->text(), "Preparing Images...") << row;

        // One Tab moves the focus to Cancel, after which Return cancels and hides the wizard.
        TypeKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), wizard->btnCancel) << row;
        TypeKey(Qt::Key_Return);
        EXPECT_FALSE(wizard->isVisible()) << row;
        EXPECT_EQ(wizard->lblGenerateImage->text(), "Cancelling...") << row;
        wizard.reset();
    }
}

// Two photos and three ticks finish both images and photo1.html; Cancel then stops the run before
// photo2.html, the stylesheet and the index, and the album is not marked saved.
TEST_F(RunTest, CancelInThePagePhaseLeavesTheStylesheetAndIndexUnwritten)
{
    AddPhoto("a.jpg");
    AddPhoto("b.jpg");
    Open();
    wizard->btnFinish->click();
    for (int i = 0; i < 3; ++i)
        wizard->timGenerateTimer();
    wizard->btnCancel->click();
    EXPECT_TRUE(Written("photos/photo1.html"));
    EXPECT_FALSE(Written("photos/photo2.html"));
    EXPECT_FALSE(Written("main.css"));
    EXPECT_FALSE(Written("index.html"));
    EXPECT_FALSE(album.GetSaved());
}

TEST_F(RunTest, ClosingFromTheDonePageMarksTheAlbumSaved)
{
    AddPhoto("a.jpg");
    Open();
    wizard->btnFinish->click();
    RunTicks();
    // The saved flag is cleared first so the check below shows the Done page's close sets it.
    album.SetSaved(false);
    wizard->Button2->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(album.GetSaved());
}

// Cancelling before any run clears the saved flag, since the settings may have been changed in the
// wizard.
TEST_F(RunTest, ClosingWithoutARunMarksTheAlbumChanged)
{
    Open();
    album.SetSaved(true);
    wizard->btnCancel->click();
    EXPECT_FALSE(album.GetSaved());
}

TEST_F(RunTest, ViewFinishedAlbumOpensTheIndexPage)
{
    AddPhoto("a.jpg");
    Open();
    wizard->btnFinish->click();
    RunTicks();
    // Button1 on the Done page opens the finished index page through the shell, as a file, with
    // the wizard as its owner.
    wizard->Button1->click();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QString::fromStdString(AlbumFolder() + "/index.html"));
    EXPECT_EQ(shell.kinds[0], FakeShell::File);
    EXPECT_EQ(shell.owners[0], wizard.get());
}

TEST_F(RunTest, ViewFinishedAlbumOpensAFileWhateverTheOutputFolderLooksLike)
{
    // An album file can name any output folder; one named like an address is
    // folders in the working folder, and its page is opened from there.
    AddPhoto("a.jpg");
    WorkingFolder inWork(work.Path());
    // The expected paths are built from the current folder read here, so each output below is
    // resolved as a relative folder under it.
    const std::string cwd = WorkingFolder::Current();
    // Each output folder is relative; the double slash in the first one is one folder separator in
    // the expected path.
    const std::pair<std::string, std::string> cases[] = {
        {"http://attacker.example/x", "/http:/attacker.example/x/Trip/index.html"},
        {"mailto:someone@example.org", "/mailto:someone@example.org/Trip/index.html"},
        {"relative/sites/", "/relative/sites/Trip/index.html"},
    };
    for (const auto& [output, page] : cases) {
        SCOPED_TRACE(output);
        album.SetOutputDirectory(output);
        Open();
        wizard->btnFinish->click();
        RunTicks();
        ASSERT_EQ(wizard->PageIndex(), 5);
        shell.opened.clear();
        shell.kinds.clear();
        wizard->Button1->click();
        ASSERT_EQ(shell.opened.size(), 1u);
        EXPECT_EQ(shell.kinds[0], FakeShell::File);
        EXPECT_EQ(shell.opened[0], QString::fromStdString(cwd + page));
        // The opened path must be a real file the run wrote, not just a string built from the
        // output folder.
        EXPECT_TRUE(std::filesystem::is_regular_file(shell.opened[0].toStdString()))
            << "the page opened is the one the run wrote";
        CloseWizard();
    }
}

TEST_F(RunTest, AFailingStepStopsTheRunWhereItIs)
{
    AddPhoto("a.jpg");
    // A photo size of 7 is one the image step rejects, so the first tick throws.
    album.SetPhotoSize(7);
    Open();
    wizard->btnFinish->click();
    EXPECT_THROW(wizard->timGenerateTimer(), zendrik::AlbumError);
    // After the failure the timer is off and the wizard stays on the run page with the busy cursor
    // still set; only the close below restores it.
    EXPECT_FALSE(wizard->timGenerate->isActive());
    EXPECT_EQ(wizard->PageIndex(), 4);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    wizard->close();
    EXPECT_EQ(wizard->lblGenerateImage->text(), "Cancelling...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A first full run with two photos leaves a site in place, and photo2.html is kept to check it is
// not rewritten.
TEST_F(RunTest, ASecondRunAsksAboutTheFolderThenAboutEachFile)
{
    AddPhoto("a.jpg");
    AddPhoto("b.jpg");
    Open();
    wizard->btnFinish->click();
    RunTicks();
    std::string firstPage = work.Read("Trip/photos/photo2.html");
    wizard.reset();

    dialogs.shown.clear();
    dialogs.yesNo = {true};
    // Images: Yes to All holds for the rest of the images only; the pages
    // ask again from their first file on.
    dialogs.overwrite = {OverwriteAnswer::YesToAll, OverwriteAnswer::No, OverwriteAnswer::NoToAll};
    Open();
    wizard->btnFinish->click();
    RunTicks();
    EXPECT_EQ(wizard->PageIndex(), 5);
    std::vector<QString> kinds;
    for (const auto& box : dialogs.shown)
        kinds.push_back(box.kind);
    // One folder question and three overwrite questions: one for the images, two for the pages.
    EXPECT_EQ(kinds, (std::vector<QString>{"yesno", "overwrite", "overwrite", "overwrite"}));
    EXPECT_TRUE(dialogs.shown[2].text.contains("photo1.html"));
    EXPECT_TRUE(dialogs.shown[3].text.contains("photo2.html"));
    EXPECT_EQ(work.Read("Trip/photos/photo2.html"), firstPage);
}

// Four photos of different shapes, one of them a missing file, with three per index page, so the
// site has two index pages.
TEST_F(RunTest, TheRunWritesTheSameSiteAsTheCoresOwnLoop)
{
    // Photos of different shapes, one of them missing.
    AddPhoto("wide.jpg", 300, 120);
    AddPhoto("tall.jpg", 90, 200);
    album.GetPhotographs().Add(std::make_unique<zendrik::TPhotograph>())->SetFileName(
        work.File("missing.jpg"));
    AddPhoto("small.jpg", 20, 20);
    album.SetIndexRows(1);
    album.SetIndexCols(3);
    Open();
    wizard->btnFinish->click();
    RunTicks();
    wizard.reset();

    // The same album, generated by the core's own loop into another folder.
    TempDir other;
    album.SetOutputDirectory(other.Str());
    // The other folder is new, so the prompt is given no answers; no overwrite question is
    // expected.
    ScriptedPrompt noQuestions;
    album.SetOverwritePrompt(&noQuestions);
    zendrik::files::CreateDir(album.GetAlbumDirectory());
    // The core loop does what Finish does: create the album folder and save the album file into it
    // before any step.
    album.SaveToFile(album.GetAlbumDirectory() + "/Trip.alb");
    album.ResetOverwritePrompts();
    for (int i = 0; i < album.GetPhotoCount(); ++i)
        album.GeneratePhotograph(i);
    album.BeginPageGeneration();
    for (int i = 0; i < album.GetPhotoCount(); ++i)
        album.GeneratePhotoPage(i, i / 3);
    album.GenerateIndex(settings);

    // Maps each site file's path relative to the album folder to its bytes, leaving out the album
    // file, so only site files are compared.
    auto list = [](const std::filesystem::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().extension() != ".alb") {
                std::ifstream in(entry.path(), std::ios::binary);
                files[std::filesystem::relative(entry.path(), root).string()] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    };
    auto fromWizard = list(work.Path() / "Trip");
    auto fromCore = list(other.Path() / "Trip");
    // Four photos with a photo, a thumbnail and a page each, plus main.css and two index pages,
    // give 15 files.
    EXPECT_EQ(fromWizard.size(), 4u * 3 + 1 + 2);
    EXPECT_TRUE(fromWizard == fromCore);
}

// Temporary files that runs ended by force left (here by an older version,
// which held no lock on them) are gone once a run completes, from the album
// folder and its photo folder; a cancelled run leaves them for the next.
TEST_F(RunTest, ACompleteRunRemovesTheTemporaryFilesThatKilledRunsLeft)
{
    AddPhoto("a.jpg");
    std::filesystem::create_directories(AlbumFolder() + "/photos");
    // Temporary files as a run ended by force leaves them, one in the album folder and one in the
    // photo folder.
    auto leaveTempFiles = [&] {
        work.Write("Trip/.zendrik-0badf00d.tmp", "half a page");
        work.Write("Trip/photos/.zendrik-00c0ffee.tmp", "half a photo");
    };
    auto names = [&] {
        return std::make_pair(FileNames(AlbumFolder()), FileNames(AlbumFolder() + "/photos"));
    };
    leaveTempFiles();
    Open();
    dialogs.yesNo = {true};
    wizard->btnFinish->click();
    // One tick then a close: a cancelled run must leave both files for the next run.
    wizard->timGenerateTimer();
    wizard->close();
    EXPECT_TRUE(names().first.contains(".zendrik-0badf00d.tmp"));
    EXPECT_TRUE(names().second.contains(".zendrik-00c0ffee.tmp"));
    wizard.reset();

    dialogs.yesNo = {true};
    dialogs.overwrite = {OverwriteAnswer::YesToAll};
    Open();
    wizard->btnFinish->click();
    RunTicks();
    EXPECT_EQ(wizard->PageIndex(), 5);
    // After a complete run with Yes to All, only the site's own files remain in both folders.
    EXPECT_EQ(names(), std::make_pair(std::set<std::string>{"Trip.alb", "index.html", "main.css", "photos"},
                                      std::set<std::string>{"photo1.jpg", "thumb1.jpg", "photo1.html"}));
}

TEST_F(RunTest, TheRealTimerRunsTheWholeRun)
{
    AddPhoto("a.jpg");
    AddPhoto("b.jpg");
    Open();
    wizard->btnFinish->click();
    // The real timer drives every step; the test waits up to ten seconds for the Done page.
    EXPECT_TRUE(QTest::qWaitFor([this] { return wizard->PageIndex() == 5; }, 10000));
    EXPECT_TRUE(Written("index.html"));
}

TEST_F(RunTest, TheDonePageHelpLinkOpensTheUploadPage)
{
    Open();
    // Without a help folder beside the program the link gives an information notice and opens
    // nothing.
    wizard->HyperLabel1->clicked();
    ASSERT_EQ(dialogs.shown.size(), 1u); // no help beside the program yet
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_TRUE(shell.opened.empty());

    // Once the help pages exist, the same click opens upload.html as a file and shows no further
    // notice.
    std::filesystem::create_directory(programDir.Path() / "help");
    programDir.Write("help/index.html", "<html></html>");
    programDir.Write("help/upload.html", "<html></html>");
    wizard->HyperLabel1->clicked();
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QString::fromStdString(programDir.File("help/upload.html")));
    EXPECT_EQ(shell.kinds[0], FakeShell::File);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(RunTest, AFinishedAlbumTheDesktopCannotOpenIsTold)
{
    AddPhoto("a.jpg");
    Open();
    wizard->btnFinish->click();
    RunTicks();
    // With the shell set to fail, opening the finished album shows an information notice naming
    // index.html.
    shell.fails = true;
    wizard->Button1->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_TRUE(dialogs.shown[0].text.contains("index.html"));
}

TEST_F(RunTest, NothingIsWrittenAfterACloseInTheImagePhase)
{
    // Six 64 by 48 photos give the image phase several steps still to do when the wizard is
    // closed.
    for (int i = 0; i < 6; ++i)
        AddPhoto("p" + std::to_string(i) + ".jpg", 64, 48);
    Open();
    wizard->btnFinish->click();
    wizard->timGenerateTimer(); // photo 1, while the next ones are prepared
    wizard->close();
    // The short wait lets any pending work run, so a write after the close would show in the
    // folder list below.
    QTest::qWait(50);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(work.Path() / "Trip/photos"))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // Only the first photo and its thumbnail exist: nothing was written after the close.
    EXPECT_EQ(written, (std::vector<std::string>{"photo1.jpg", "thumb1.jpg"}));
}
