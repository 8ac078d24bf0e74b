// The colour schemes in the wizard: picking, saving, deleting, and
// schemes.ini written once as the wizard goes, however it was closed.

#include "wizardfixture.h"

#include "colorbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QLabel>
#include <QPushButton>

using zendrik::TColorBox;

namespace {

// What a wizard writes when it started without a schemes file: one "Default" scheme, CRLF line
// ends and colours as decimal numbers.
const std::string kDefaultFile =
    "[Schemes]\r\nNumSchemes=1\r\n\r\n"
    "[Scheme0]\r\nName=Default\r\nPage=16777215\r\nText=0\r\nLink=16711680\r\nHLink=255\r\n\r\n";

// Two schemes with "Night" first, so index 0 is Night and index 1 is Default.
const std::string kTwoSchemes =
    "[Schemes]\r\nNumSchemes=2\r\n\r\n"
    "[Scheme0]\r\nName=Night\r\nPage=0\r\nText=16777215\r\nLink=65535\r\nHLink=65280\r\n\r\n"
    "[Scheme1]\r\nName=Default\r\nPage=16777215\r\nText=0\r\nLink=16711680\r\nHLink=255\r\n\r\n";

} // namespace

class SchemesTest : public WizardTest {
protected:
    // Reads schemes.ini from the program folder, where the wizard writes it.
    std::string SchemesFile() const { return programDir.Read("schemes.ini"); }

    void Pick(int index)
    {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to apply the scheme.
        wizard->cmbSchemes->setCurrentIndex(index);
        emit wizard->cmbSchemes->activated(index);
    }
    // Only changes the edit text; no scheme is picked or applied.
    void Type(const QString& name) { wizard->cmbSchemes->setEditText(name); }
    std::vector<zendrik::TColor> Colours() const
    {
        // Colours in the order page, text, link, active link, matching the Page, Text, Link and
        // HLink keys in the file.
        return {wizard->colPage->Selected(), wizard->colText->Selected(),
                wizard->colLink->Selected(), wizard->colActiveLink->Selected()};
    }
};

TEST_F(SchemesTest, WithoutAFileTheDefaultSchemeIsOfferedAndWrittenOnClose)
{
    Create();
    // These match kDefaultFile: 16777215 is 0xFFFFFF, 16711680 is 0xFF0000 and 255 is 0x0000FF.
    EXPECT_EQ(Colours(), (std::vector<zendrik::TColor>{0xFFFFFF, 0, 0xFF0000, 0x0000FF}));
    EXPECT_EQ(wizard->colText->currentIndex(), TColorBox::kBlackEntry);
    // The file does not exist while the wizard is open; destroying the wizard writes it.
    EXPECT_FALSE(programDir.Exists("schemes.ini"));
    wizard.reset();
    EXPECT_EQ(SchemesFile(), kDefaultFile);
}

TEST_F(SchemesTest, TheFirstSchemeIsAppliedAtCreationAndPickingCopiesItsColours)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open(); // the album's own colours replace the first scheme's
    ASSERT_EQ(wizard->cmbSchemes->count(), 2);
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "Default");
    album.SetSaved(true);
    // Picking Night copies its colours into the boxes; 65535 is 0x00FFFF and 65280 is 0x00FF00.
    Pick(0);
    EXPECT_EQ(Colours(), (std::vector<zendrik::TColor>{0, 0xFFFFFF, 0x00FFFF, 0x00FF00}));
    EXPECT_EQ(wizard->colPage->currentIndex(), TColorBox::kBlackEntry);
    // The saved flag stays set: picking a scheme changes the boxes only, not the album.
    EXPECT_TRUE(album.GetSaved()); // only the boxes change
}

TEST_F(SchemesTest, SavingANewNameAppendsASchemeAndKeepsTheTypedText)
{
    Open();
    // The name match on save is case-sensitive: "default" is not "Default", so it is appended as a
    // new scheme.
    Type("default");
    wizard->btnSaveScheme->click();
    ASSERT_EQ(wizard->cmbSchemes->count(), 2);
    EXPECT_EQ(wizard->cmbSchemes->itemText(1), "default");
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "default");
    // An empty name is saved as a scheme too, making three.
    Type("");
    wizard->btnSaveScheme->click();
    EXPECT_EQ(wizard->cmbSchemes->count(), 3);
    wizard->close();
    wizard.reset();
    std::string file = SchemesFile();
    EXPECT_NE(file.find("NumSchemes=3\r\n"), std::string::npos);
    EXPECT_NE(file.find("[Scheme1]\r\nName=default\r\n"), std::string::npos);
    EXPECT_NE(file.find("[Scheme2]\r\nName=\r\n"), std::string::npos);
}

TEST_F(SchemesTest, SavingAnExistingNameAsksBeforeOverwriting)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open();
    Pick(0);
    wizard->colPage->SetSelected(0x112233);
    // No leaves Night as it was and Yes overwrites it; both times the question names Night and no
    // scheme is added.
    for (bool yes : {false, true}) {
        dialogs.yesNo = {yes};
        wizard->btnSaveScheme->click();
        EXPECT_EQ(dialogs.shown.back().text,
                  "Are you sure you want to overwrite the colour scheme, 'Night'?");
    }
    EXPECT_EQ(wizard->cmbSchemes->count(), 2);
    wizard->close();
    wizard.reset();
    // The page colour 0x112233 is written as the decimal 1122867.
    EXPECT_NE(SchemesFile().find("[Scheme0]\r\nName=Night\r\nPage=1122867\r\n"), std::string::npos);
}

TEST_F(SchemesTest, DeleteTakesTheSelectedSchemeInAnyLetterCase)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open();
    Pick(1);
    // Delete matches the typed "DEFAULT" against "Default" in any letter case.
    Type("DEFAULT");
    // The first Delete is answered No, the second Yes.
    dialogs.yesNo = {false, true};
    wizard->btnDelete->click(); // No: nothing changes
    EXPECT_EQ(wizard->cmbSchemes->count(), 2);
    wizard->btnDelete->click();
    EXPECT_EQ(dialogs.shown.back().text, "Are you sure you want to delete the scheme 'Default'?");
    ASSERT_EQ(wizard->cmbSchemes->count(), 1);
    // After the delete the name box is empty and the boxes are back to the default colours.
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "");
    EXPECT_EQ(Colours(), (std::vector<zendrik::TColor>{0xFFFFFF, 0, 0xFF0000, 0x0000FF}));
}

// A name that matches no scheme is deleted without a question: the list stays, and only the name
// and colours are reset.
TEST_F(SchemesTest, DeleteAfterTypingANewNameOnlyResetsTheColours)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open();
    Pick(0);
    Type("Nights");
    wizard->btnDelete->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(wizard->cmbSchemes->count(), 2);
    EXPECT_EQ(wizard->cmbSchemes->currentText(), "");
    EXPECT_EQ(Colours(), (std::vector<zendrik::TColor>{0xFFFFFF, 0, 0xFF0000, 0x0000FF}));
}

// Deleting both writes NumSchemes=0 but leaves the old sections in the file; a count of none makes
// the next wizard offer Default again.
TEST_F(SchemesTest, DeletingEverySchemeWritesACountOfNoneAndKeepsTheOldSections)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open();
    dialogs.yesNo = {true, true};
    for (int i = 0; i < 2; ++i) {
        Pick(0);
        wizard->btnDelete->click();
    }
    wizard->close();
    wizard.reset();
    std::string file = SchemesFile();
    EXPECT_NE(file.find("NumSchemes=0\r\n"), std::string::npos);
    EXPECT_NE(file.find("[Scheme1]\r\nName=Default\r\n"), std::string::npos);
    // The next wizard offers "Default" again.
    Create();
    EXPECT_EQ(wizard->cmbSchemes->count(), 1);
    EXPECT_EQ(wizard->cmbSchemes->itemText(0), "Default");
}

TEST_F(SchemesTest, SchemesSurviveEveryKindOfClose)
{
    // Cancel button, window close, close after a finished run, and close after a run stopped after
    // one tick.
    enum class Close { Cancel, CloseBox, AfterDone, AfterStoppedRun };
    for (Close how : {Close::Cancel, Close::CloseBox, Close::AfterDone, Close::AfterStoppedRun}) {
        std::filesystem::remove(programDir.Path() / "schemes.ini");
        std::filesystem::remove_all(work.Path() / "Trip");
        album.GetPhotographs().Clear();
        album.SetTitle("Trip");
        album.SetOutputDirectory(work.Str());
        AddPhoto("a.jpg");
        Open();
        Type("Mine");
        wizard->btnSaveScheme->click();
        if (how == Close::AfterDone || how == Close::AfterStoppedRun) {
            wizard->btnFinish->click();
            // 1000 ticks is a cap the one-photo run ends well before; one tick leaves the run
            // stopped mid-way.
            RunTicks(how == Close::AfterDone ? 1000 : 1);
        }
        if (how == Close::Cancel)
            wizard->btnCancel->click();
        else
            wizard->close();
        wizard.reset();
        EXPECT_NE(SchemesFile().find("Name=Mine"), std::string::npos) << int(how);
    }
}

TEST_F(SchemesTest, AFailedWriteIsReportedOnceAndTheWizardStillGoes)
{
    // A folder where schemes.ini should be makes the write fail.
    std::filesystem::create_directory(programDir.Path() / "schemes.ini");
    Create();
    wizard->close();
    wizard.reset();
    // The failure shows one error dialog, and the wizard is still destroyed.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
}

TEST_F(SchemesTest, ATypedNameIsOnlyANameUntilSaved)
{
    programDir.Write("schemes.ini", kTwoSchemes);
    Open();
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    // Default is picked and its page colour changed, so a pick of Night would show as the colour
    // changing back.
    Pick(1);
    wizard->colPage->SetSelected(0x123456);
    // Typed over the selected "Default", then left with Tab and with Enter.
    for (int key : {Qt::Key_Tab, Qt::Key_Return}) {
        wizard->cmbSchemes->setFocus();
        wizard->cmbSchemes->lineEdit()->selectAll();
        QTest::keyClicks(wizard->cmbSchemes->lineEdit(), "Night");
        QTest::keyClick(wizard->cmbSchemes->lineEdit(), Qt::Key(key));
        EXPECT_EQ(wizard->colPage->Selected(), 0x123456) << key;
        EXPECT_EQ(wizard->cmbSchemes->currentIndex(), 1) << key;
        // Returns to the first page before the next key is tried.
        wizard->notPages->setCurrentIndex(0);
    }
    // Save of that name takes the boxes' colours into "Night".
    wizard->cmbSchemes->setEditText("Night");
    dialogs.yesNo = {true};
    QTest::mouseClick(wizard->btnSaveScheme, Qt::LeftButton);
    EXPECT_EQ(wizard->colPage->Selected(), 0x123456);
    wizard->close();
    wizard.reset();
    EXPECT_NE(SchemesFile().find("Name=Night\r\nPage=1193046\r\n"), std::string::npos);
}
