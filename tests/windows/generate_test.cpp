// The wizard's pages and settings: what it shows on opening, how it moves
// settings between its controls and the album, the spin edits, the title,
// the output folder and page navigation.

#include "qtprinters.h"
#include "wizardfixture.h"

#include "colorbox.h"
#include "updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using zendrik::TAlbum;

namespace {

// Every setting the wizard carries, away from the defaults.
void SetUnusualSettings(TAlbum& album, const std::string& outputDirectory)
{
    // The title has spaces so the test can see them dropped from the folder name: the output edit
    // is later expected to show the directory followed by /SummerattheLake.
    album.SetTitle("Summer at the Lake");
    album.SetSchemeName("Default");
    // 0x123456 matches no named entry, so its box falls to the custom entry, while 0x808080 and
    // 0x00FF00 are expected under the names Gray and Lime.
    album.SetPageColor(0x123456);
    album.SetTextColor(0x808080);
    album.SetLinkColor(0x00FF00);
    album.SetHotLinkColor(0xABCDEF);
    // Seven rows and three columns both lie inside the 1 to 25 range that the spin edits keep, so
    // they show and come back unchanged.
    album.SetIndexRows(7);
    album.SetIndexCols(3);
    album.SetThumbWidth(120);
    album.SetThumbHeight(90);
    album.SetPreserveRatio(false);
    album.SetNavigationBar(false);
    album.SetThumbNavigationBar(true);
    album.SetLoopNavigation(true);
    album.SetNavBelowPhoto(true);
    album.SetPreserveLargeRatio(false);
    album.SetPhotoSize(3);
    album.SetFastResize(true);
    album.SetLinkHome(true);
    album.SetHomeURL("http://example.org/home");
    album.SetOutputDirectory(outputDirectory);
}

// Every setting, for comparing two albums.
std::string Settings(const TAlbum& album)
{
    // The booleans and the photo size are cast to int so that the braced list has a single element
    // type for the range-for to deduce. Each value is written with a trailing comma.
    std::string text;
    for (auto value : {album.GetPageColor(), album.GetTextColor(), album.GetLinkColor(),
                       album.GetHotLinkColor(), album.GetIndexRows(), album.GetIndexCols(),
                       album.GetThumbWidth(), album.GetThumbHeight(), int(album.GetPhotoSize()),
                       int(album.GetPreserveRatio()), int(album.GetNavigationBar()),
                       int(album.GetThumbNavigationBar()), int(album.GetLoopNavigation()),
                       int(album.GetNavBelowPhoto()), int(album.GetPreserveLargeRatio()),
                       int(album.GetFastResize()), int(album.GetLinkHome())})
        text += std::to_string(value) + ",";
    // The strings follow the numbers. Comparing the whole text before and after catches a change
    // in any one setting.
    return text + album.GetTitle() + "," + album.GetSchemeName() + "," + album.GetHomeURL() + ","
           + album.GetOutputDirectory();
}

} // namespace

TEST_F(WizardTest, OpensOnTheFirstPageWithTheDefaultScheme)
{
    Open();
    EXPECT_EQ(wizard->windowTitle(), "Album Generation Wizard");
    // The window opens at a fixed size rather than one taken from the album.
    EXPECT_EQ(wizard->size(), QSize(511, 373));
    EXPECT_EQ(wizard->PageIndex(), 0);
    EXPECT_FALSE(wizard->btnPrevious->isEnabled());
    EXPECT_TRUE(wizard->btnNext->isEnabled());
    EXPECT_TRUE(wizard->btnFinish->isEnabled());
    EXPECT_TRUE(wizard->btnCancel->isEnabled());
    EXPECT_TRUE(wizard->btnNext->isDefault());
    // The default album names the scheme Default, which is the only scheme listed.
    ASSERT_EQ(wizard->cmbSchemes->count(), 1);
    EXPECT_EQ(wizard->cmbSchemes->itemText(0), "Default");
    EXPECT_EQ(wizard->cmbSchemes->currentIndex(), 0);
    // The ampersands mark the access keys, which later tests press through Press::AccessKey.
    EXPECT_EQ(wizard->btnFinish->text(), "&Finish");
    EXPECT_EQ(wizard->btnNext->text(), "&Next  >>");
    EXPECT_EQ(wizard->btnPrevious->text(), "<< &Previous");
}

TEST_F(WizardTest, LoadAlbumFillsEveryControlAndApplyWritesThemBackUnchanged)
{
    SetUnusualSettings(album, work.Str());
    // The settings are recorded before Open so that loading the album cannot alter the value the
    // test compares against.
    std::string before = Settings(album);
    Open();

    EXPECT_EQ(wizard->edtTitle->text(), "Summer at the Lake");
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "Default");
    EXPECT_EQ(wizard->colPage->Selected(), 0x123456);
    // A colour with no name is shown through the custom entry, while Selected still reports the
    // exact value.
    EXPECT_EQ(wizard->colPage->currentIndex(), zendrik::TColorBox::kCustomEntry);
    EXPECT_EQ(wizard->colText->currentText(), "Gray");
    EXPECT_EQ(wizard->colLink->currentText(), "Lime");
    EXPECT_EQ(wizard->edtRows->text(), "7");
    EXPECT_EQ(wizard->edtCols->text(), "3");
    EXPECT_EQ(wizard->edtWidth->text(), "120");
    EXPECT_EQ(wizard->edtHeight->text(), "90");
    EXPECT_FALSE(wizard->chkRatio->isChecked());
    EXPECT_FALSE(wizard->chkMainNavigation->isChecked());
    EXPECT_TRUE(wizard->chkThumbNavigation->isChecked());
    EXPECT_TRUE(wizard->chkNavLoop->isChecked());
    EXPECT_TRUE(wizard->rdoBelow->isChecked());
    EXPECT_FALSE(wizard->chkPreserveRatio->isChecked());
    EXPECT_EQ(wizard->cmbPhotoSize->currentIndex(), 3);
    EXPECT_TRUE(wizard->chkFastResize->isChecked());
    EXPECT_TRUE(wizard->chkHomeLink->isChecked());
    EXPECT_TRUE(wizard->edtHomepageURL->isEnabled());
    EXPECT_EQ(wizard->edtHomepageURL->text(), "http://example.org/home");
    // The output edit joins the output directory with the folder name made from the title.
    EXPECT_EQ(wizard->edtOutputDirectory->text(),
              QString::fromStdString(work.Str() + "/SummerattheLake"));

    // The album is marked saved only after loading, so the later check shows that ApplyToAlbum
    // clears the flag even when no value changed.
    album.SetSaved(true);
    wizard->ApplyToAlbum();
    EXPECT_EQ(Settings(album), before);
    EXPECT_FALSE(album.GetSaved());
}

TEST_F(WizardTest, ValuesTheControlsCannotShowAreWrittenBackAsShown)
{
    // Both values lie outside the edits' range of 1 to 25: 0 is shown as 1 and 40 is shown as 25.
    album.SetIndexRows(0);
    album.SetIndexCols(40);
    album.SetThumbWidth(70000); // 4464 as 16 bits, above the range
    // No photo-size entry exists for 7, so no entry is selected (index -1), and writing back gives
    // 255.
    album.SetPhotoSize(7);
    // An unlisted scheme leaves the combo text empty, and the empty text is what goes back to the
    // album.
    album.SetSchemeName("No Such Scheme");
    Open();
    EXPECT_EQ(wizard->edtRows->text(), "1");
    EXPECT_EQ(wizard->edtCols->text(), "25");
    EXPECT_EQ(wizard->edtWidth->text(), "200");
    EXPECT_EQ(wizard->cmbPhotoSize->currentIndex(), -1);
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "");

    wizard->ApplyToAlbum();
    EXPECT_EQ(album.GetIndexRows(), 1);
    EXPECT_EQ(album.GetIndexCols(), 25);
    EXPECT_EQ(album.GetThumbWidth(), 200);
    EXPECT_EQ(album.GetPhotoSize(), 255);
    EXPECT_EQ(album.GetSchemeName(), "");
}

TEST_F(WizardTest, ASchemeNameInOtherLetterCaseSelectsTheListedScheme)
{
    // The lookup ignores letter case, and applying the controls stores the spelling from the list
    // ("Default") rather than the album's own.
    album.SetSchemeName("dEFAULT");
    album.SetPageColor(0x00FFFF);
    Open();
    EXPECT_EQ(wizard->cmbSchemes->currentIndex(), 0);
    // The album's own colours win over the scheme's.
    EXPECT_EQ(wizard->colPage->Selected(), 0x00FFFF);
    wizard->ApplyToAlbum();
    EXPECT_EQ(album.GetSchemeName(), "Default");
}

TEST_F(WizardTest, LeavingASpinEditPutsTheLastValidPositionBack)
{
    Open();
    struct Case {
        const char* typed;
        const char* after;
    } cases[] = {{"12", "12"}, {"abc", "12"}, {"0", "12"}, {"26", "12"}, {"", "12"},
                 {"25", "25"}, {"1", "1"}, {" 3", "3"}};
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    // The rows edit is on the index page, which is one Next away.
    wizard->btnNext->click();
    for (const Case& c : cases) {
        wizard->edtRows->setFocus();
        wizard->edtRows->setText(QString::fromLatin1(c.typed));
        // Moving the focus away from the rows edit is what makes it check its text.
        wizard->edtCols->setFocus(); // leaves the rows edit
        EXPECT_EQ(wizard->edtRows->text(), c.after) << "typed '" << c.typed << "'";
    }
}

TEST_F(WizardTest, LoopRuleFollowsTheBarsWhenTheAlbumIsLoaded)
{
    struct Case {
        bool below;
        bool loopTicked;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        album.SetNavigationBar(false);
        album.SetThumbNavigationBar(false);
        album.SetLoopNavigation(true);
        album.SetNavBelowPhoto(c.below);
        Open();
        EXPECT_EQ(wizard->chkNavLoop->isChecked(), c.loopTicked) << "below " << c.below;
        EXPECT_FALSE(wizard->chkNavLoop->isEnabled());
        EXPECT_FALSE(wizard->rdoAbove->isEnabled());
        EXPECT_FALSE(wizard->rdoBelow->isEnabled());
        wizard->ApplyToAlbum();
        EXPECT_EQ(album.GetLoopNavigation(), c.loopTicked);
        // Each case opens a new wizard on the changed album.
        CloseWizard();
    }
}

TEST_F(WizardTest, HomeLinkBoxEnablesTheAddress)
{
    Open();
    // The default album has no home link, so the address and its label start disabled.
    EXPECT_FALSE(wizard->edtHomepageURL->isEnabled());
    EXPECT_FALSE(wizard->lblHomePageURL->isEnabled());
    wizard->chkHomeLink->click();
    EXPECT_TRUE(wizard->edtHomepageURL->isEnabled());
    EXPECT_TRUE(wizard->lblHomePageURL->isEnabled());
}

TEST_F(WizardTest, EveryKeystrokeInTheTitleRenamesTheAlbumFolder)
{
    album.SetOutputDirectory(work.Str());
    Open();
    // The saved flag is set after Open, so only the typing can clear it.
    album.SetSaved(true);
    wizard->show();
    // keyClicks sends one key per character, so the album is renamed after every keystroke. "My
    // Trip 2005" gives the folder MyTrip2005.
    wizard->edtTitle->clear();
    QTest::keyClicks(wizard->edtTitle, "My Trip 2005");
    EXPECT_EQ(album.GetTitle(), "My Trip 2005");
    EXPECT_EQ(album.GetFolderName(), "MyTrip2005");
    EXPECT_FALSE(album.GetSaved());
    EXPECT_EQ(wizard->edtOutputDirectory->text(), QString::fromStdString(work.Str() + "/MyTrip2005"));
}

TEST_F(WizardTest, AnAlbumWithoutOutputDirectoryAdoptsTheTreesFolder)
{
    // With no output directory the album takes the folder the tree shows, here the work directory,
    // which marks it unsaved.
    album.SetSaved(true);
    Open();
    EXPECT_EQ(album.GetOutputDirectory(), work.Str());
    EXPECT_FALSE(album.GetSaved());
}

TEST_F(WizardTest, AnExistingOutputDirectoryIsSelectedInTheTree)
{
    std::filesystem::create_directory(work.Path() / "sites");
    album.SetOutputDirectory(work.File("sites"));
    Open();
    // The tree is moved to the album's folder, and that move leaves the output directory as it
    // was.
    EXPECT_EQ(tree->Path(), QString::fromStdString(work.File("sites")));
    EXPECT_EQ(album.GetOutputDirectory(), work.File("sites"));
}

TEST_F(WizardTest, AMissingOutputDirectoryStaysAndTheTreeKeepsItsSelection)
{
    album.SetOutputDirectory(work.File("gone"));
    album.SetTitle("Trip");
    Open();
    // A folder that does not exist is never sent to the tree, so the tree records no change.
    EXPECT_EQ(tree->changes, 0);
    EXPECT_EQ(album.GetOutputDirectory(), work.File("gone"));
    // The edit still shows the missing folder with the title's folder name, "/Trip", added.
    EXPECT_EQ(wizard->edtOutputDirectory->text(), QString::fromStdString(work.File("gone/Trip")));
}

TEST_F(WizardTest, SelectingAFolderMakesItTheOutputDirectory)
{
    album.SetTitle("Trip");
    Open();
    // Also a path that names no folder: the tree's word is taken as it is.
    for (const std::string& folder : {work.File("elsewhere"), work.Str()}) {
        tree->Select(QString::fromStdString(folder));
        EXPECT_EQ(album.GetOutputDirectory(), folder);
        EXPECT_EQ(wizard->edtOutputDirectory->text(), QString::fromStdString(folder + "/Trip"));
    }
    // Typing into the Finish page's edit changes nothing.
    wizard->edtOutputDirectory->setText("/typed");
    // Only the last folder from the tree counts: the text typed into the edit is not read back.
    EXPECT_EQ(album.GetOutputDirectory(), work.Str());
}

TEST_F(WizardTest, ATreeChangeBeforeTheAlbumIsLoadedIsIgnored)
{
    // Create builds the wizard without loading an album, so a tree change has no album to write
    // to.
    Create();
    tree->Select(QString::fromStdString(work.Str()));
    EXPECT_EQ(album.GetOutputDirectory(), "");
}

TEST_F(WizardTest, NextAndPreviousMoveAmongTheSettingPages)
{
    Open();
    struct Step {
        QPushButton* button;
        int page;
        bool previous;
        bool next;
    };
    // Next turns off on the last page (3), and Previous turns off on the first page (0). Finish
    // stays enabled on every page.
    Step steps[] = {{wizard->btnNext, 1, true, true},      {wizard->btnNext, 2, true, true},
                    {wizard->btnNext, 3, true, false},     {wizard->btnPrevious, 2, true, true},
                    {wizard->btnPrevious, 1, true, true},  {wizard->btnPrevious, 0, false, true}};
    for (const Step& step : steps) {
        step.button->click();
        EXPECT_EQ(wizard->PageIndex(), step.page);
        EXPECT_EQ(wizard->btnPrevious->isEnabled(), step.previous) << step.page;
        EXPECT_EQ(wizard->btnNext->isEnabled(), step.next) << step.page;
        EXPECT_TRUE(wizard->btnFinish->isEnabled());
    }
}

TEST_F(WizardTest, EnterGoesToTheNextSettingPageOnly)
{
    Open();
    wizard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    wizard->edtTitle->setFocus();
    // Each Return goes to the next page from whatever widget holds the focus. The last Return, on
    // page 3, leaves the page where it is.
    for (int expected : {1, 2, 3, 3}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(wizard->PageIndex(), expected);
    }
}

TEST_F(WizardTest, EntryToTheIndexPageAppliesTheHomeLinkRule)
{
    Open();
    wizard->chkHomeLink->setChecked(true);
    // The edit is disabled by hand with the box still ticked. Entering the index page recomputes
    // the edit from the box.
    wizard->edtHomepageURL->setEnabled(false);
    wizard->btnNext->click();
    EXPECT_TRUE(wizard->edtHomepageURL->isEnabled());
    // Entering the page also copies the title into the preview.
    EXPECT_EQ(wizard->lblPreviewTitle->text(), wizard->edtTitle->text());
}

TEST_F(WizardTest, EscAndTheCloseBoxCloseTheWizardAndApplyTheControls)
{
    for (bool esc : {true, false}) {
        Open();
        wizard->show();
        album.SetSaved(true);
        // The change is made after the saved flag is set, so closing by either route has to write
        // it to the album and mark the album unsaved.
        wizard->chkFastResize->setChecked(true);
        if (esc)
            QTest::keyClick(wizard.get(), Qt::Key_Escape);
        else
            wizard->close();
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_TRUE(album.GetFastResize());
        EXPECT_FALSE(album.GetSaved());
        // The setting is reset so that the second round tests the close box on its own.
        album.SetFastResize(false);
        // The wizard is destroyed before the next round opens a new one.
        wizard.reset();
    }
}

TEST_F(WizardTest, TabWalksThePageThenTheButtons)
{
    Open();
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    wizard->edtTitle->setFocus();
    QStringList walked;
    // Eleven controls take the focus in turn, and the twelfth Tab wraps back to the title.
    for (int i = 0; i < 12; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Previous is disabled on the first page and takes no focus.
    EXPECT_EQ(walked.join(' ').toStdString(),
              "edtTitle cmbSchemes btnSaveScheme btnDelete colPage colText colLink colActiveLink "
              "btnNext btnFinish btnCancel edtTitle");
}

TEST_F(WizardTest, EnterOnAFocusedButtonPressesThatButton)
{
    Open();
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    // Return on the focused Save button stores the typed scheme name as a second entry. It does
    // not also act as the default Next button.
    wizard->cmbSchemes->setEditText("Mine");
    wizard->btnSaveScheme->setFocus();
    QTest::keyClick(wizard->btnSaveScheme, Qt::Key_Return);
    EXPECT_EQ(wizard->cmbSchemes->count(), 2);
    EXPECT_EQ(wizard->PageIndex(), 0);
    wizard->btnCancel->setFocus();
    // Return on the focused Cancel button closes the wizard.
    QTest::keyClick(wizard->btnCancel, Qt::Key_Return);
    EXPECT_FALSE(wizard->isVisible());
}

// A button disabled under the focus hands it to no other button: however
// Next and Previous were pressed, Enter and Space do nothing on the Finish
// page, and Enter presses Next on the first page.
TEST_F(WizardTest, EnterAndSpaceFollowThePageHoweverItWasReached)
{
    AddPhoto("a.jpg");
    album.SetOutputDirectory(work.Str());
    struct Case {
        Press forward;
        Press back;
    } cases[] = {{Press::Mouse, Press::Mouse},     {Press::Mouse, Press::AccessKey},
                 {Press::Enter, Press::AccessKey}, {Press::Space, Press::Mouse},
                 {Press::AccessKey, Press::Enter}, {Press::AccessKey, Press::AccessKey}};
    for (const Case& c : cases) {
        const std::string row = Name(c.forward) + " then " + Name(c.back);
        Open();
        ShowActive();
        wizard->edtTitle->setFocus();
        // Three Next presses lead from page 0 to the Finish page, 3.
        for (int i = 0; i < 3; ++i)
            PressButton(wizard->btnNext, c.forward);
        ASSERT_EQ(wizard->PageIndex(), 3) << row;
        // On the Finish page neither key may act. No dialog appears, no album folder is created,
        // and the page stays at 3.
        TypeKey(Qt::Key_Return);
        TypeKey(Qt::Key_Space);
        EXPECT_EQ(wizard->PageIndex(), 3) << row;
        EXPECT_TRUE(wizard->btnFinish->isEnabled()) << row;
        EXPECT_TRUE(dialogs.shown.empty()) << row;
        EXPECT_FALSE(std::filesystem::exists(album.GetAlbumDirectory())) << row;

        for (int i = 0; i < 3; ++i)
            PressButton(wizard->btnPrevious, c.back);
        ASSERT_EQ(wizard->PageIndex(), 0) << row;
        // Back on the first page, Return presses Next again.
        TypeKey(Qt::Key_Return);
        EXPECT_EQ(wizard->PageIndex(), 1) << row;
        CloseWizard();
    }
}

// A page change by the keyboard puts the focus on the page's first control
// as Tab would: an edit's whole text is selected, so a typed digit replaces
// the value. Opening the wizard does the same for the title.
TEST_F(WizardTest, APageChangeSelectsTheFocusedEditSoTypingReplacesIt)
{
    AddPhoto("a.jpg");
    album.SetTitle("Lake");
    album.SetIndexRows(5);
    album.SetOutputDirectory(work.Str());
    Open();
    ShowActive();

    struct Step {
        QPushButton* button; // pressed by its access key; none: Enter in the focused edit
        int page;
        const char* focus;
        Qt::Key typed; // Qt::Key_unknown: nothing typed
        QString after;
    } steps[] = {
        {nullptr, 0, "edtTitle", Qt::Key_unknown, {}}, // as the wizard opens
        {wizard->btnNext, 1, "edtRows", Qt::Key_7, "7"},
        {wizard->btnNext, 2, "chkMainNavigation", Qt::Key_unknown, {}},
        {wizard->btnNext, 3, "edtOutputDirectory", Qt::Key_unknown, {}},
        {wizard->btnPrevious, 2, "chkMainNavigation", Qt::Key_unknown, {}},
        {wizard->btnPrevious, 1, "edtRows", Qt::Key_3, "3"},
        {wizard->btnPrevious, 0, "edtTitle", Qt::Key_unknown, {}},
        {nullptr, 1, "edtRows", Qt::Key_9, "9"},
    };
    // The first step checks the state just after opening, with nothing pressed.
    bool opening = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("page ") + std::to_string(step.page) + ", " + step.focus);
        if (step.button)
            PressButton(step.button, Press::AccessKey);
        else if (!opening)
            TypeKey(Qt::Key_Return);
        opening = false;
        ASSERT_EQ(wizard->PageIndex(), step.page);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), step.focus);
        // Only line edits are checked for a whole selection.
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
            EXPECT_FALSE(edit->text().isEmpty());
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
        if (step.typed != Qt::Key_unknown) {
            TypeKey(step.typed);
            // Because the text was selected, the digit replaces the old value: 5 becomes 7, and
            // later 3 and then 9.
            EXPECT_EQ(wizard->edtRows->text(), step.after);
        }
    }
    // Leaving the edit keeps what was typed, and so does the album.
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(wizard->edtRows->text(), "9");
    CloseWizard();
    // Closing the wizard applies the controls, so the album receives the 9.
    EXPECT_EQ(album.GetIndexRows(), 9);
}

TEST_F(WizardTest, AClickIntoAnEditStillPlacesTheCaretWhereClicked)
{
    album.SetIndexRows(5);
    album.SetIndexCols(12);
    Open();
    ShowActive();
    PressButton(wizard->btnNext, Press::AccessKey);
    ASSERT_EQ(QApplication::focusWidget(), wizard->edtRows);

    for (QLineEdit* edit : {wizard->edtCols, wizard->edtRows}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        const QString text = edit->text();
        // A point that puts the caret after the first digit.
        QPoint between(0, edit->height() / 2);
        while (between.x() < edit->width() && edit->cursorPositionAt(between) != 1)
            between.rx()++;
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, between);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // A mouse click places the caret where it lands. It does not select the whole text the way
        // a keyboard page change does.
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(edit->cursorPosition(), edit->cursorPositionAt(between));
        EXPECT_EQ(edit->cursorPosition(), 1);
        TypeKey(Qt::Key_4);
        // The digit goes in after the first character: the columns edit's 12 becomes 142 and the
        // rows edit's 5 becomes 54.
        EXPECT_EQ(edit->text(), text.left(1) + "4" + text.mid(1));
    }
}

// The wizard on the real folder tree.
class RealTreeTest : public WizardTest {
protected:
    void OpenOnRealTree()
    {
        // The real tree is created without a parent and handed to the wizard's constructor, which
        // uses it in place of the fixture's tree.
        realTree = new zendrik::TShellTreeView(nullptr);
        wizard = std::make_unique<zendrik::TfrmGenerate>(nullptr, services, realTree);
        wizard->LoadAlbum(album, settings);
    }
    zendrik::TShellTreeView* realTree = nullptr;
};

TEST_F(RealTreeTest, AMissingOutputDirectoryLeavesAFilledTreeToChooseFrom)
{
    album.SetOutputDirectory(work.File("gone"));
    OpenOnRealTree();
    // With a missing output directory, the real tree stays at the home folder, and the album keeps
    // its path.
    EXPECT_EQ(realTree->Path(), QDir::homePath());
    EXPECT_EQ(album.GetOutputDirectory(), work.File("gone"));
    // A later choice in the real tree becomes the output directory.
    realTree->SetPath(QString::fromStdString(work.Str()));
    EXPECT_EQ(album.GetOutputDirectory(), work.Str());
}

TEST_F(RealTreeTest, AnExistingOutputDirectoryIsSelectedWithoutPassingElsewhere)
{
    std::filesystem::create_directory(work.Path() / "sites");
    album.SetOutputDirectory(work.File("sites"));
    album.SetTitle("My Untitled Album");
    album.SetSaved(true);
    OpenOnRealTree();
    EXPECT_EQ(realTree->Path(), QString::fromStdString(work.File("sites")));
    EXPECT_EQ(album.GetOutputDirectory(), work.File("sites"));
    // The saved flag stays set, which shows the tree went straight to the folder and reported no
    // other folder on the way.
    EXPECT_TRUE(album.GetSaved());
}

