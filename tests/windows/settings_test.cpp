// The stylesheet template dialog: editing, the default, files in and out,
// and the template written however the dialog is closed.

#include "albumclasses.h"
#include "fakes.h"
#include "files.h"
#include "qtplatform.h"
#include "qtprinters.h"
#include "settings.h"
#include "tempdir.h"
#include "textlines.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zendrik;

namespace {

const QString kFilter = "Cascading Style Sheets (*.css);;All Files (*)";
const QString kDefaultQuestion =
    "This will the stylesheet to its default value. Are you sure you want to do this?";

std::string DefaultTemplateFile()
{
    // The built-in default as the template file holds it: each line, the last one too, ends in
    // CRLF, as textlines::Join gives it, so it compares directly with TemplateText and
    // TemplateFile.
    return std::string(TGlobalSettings::DefaultStylesheetText()) + "\r\n";
}

class SettingsDialogTest : public testing::Test {
protected:
    // The program's folder is `folder` inside the test's own.
    void OpenDialog(const std::string& folder = {})
    {
        // TGlobalSettings gets a folder path ending in a slash. A `folder` that was never created,
        // such as "missing", makes every write of stylesheet.template fail.
        std::string directory = dir.Str() + "/";
        if (!folder.empty())
            directory += folder + "/";
        // A fresh TGlobalSettings for each call reads whatever stylesheet.template the test wrote
        // into the folder beforehand.
        settings = std::make_unique<TGlobalSettings>(directory);
        ShowDialog();
    }

    void ShowDialog()
    {
        // The fake dialogs answer every message box and file dialog, so no test blocks on a modal
        // window.
        form = std::make_unique<TfrmSettings>(nullptr, *settings, dialogs);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Every later step types into or reads this editor, so a missing one stops the setup here.
        memo = form->findChild<QPlainTextEdit*>("mmoStylesheet");
        ASSERT_NE(memo, nullptr);
    }

    QPushButton* Button(const char* name) const
    {
        auto* button = form->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }

    // Types at the end of the editor, "\n" as the Enter key.
    void TypeAtEnd(const QString& text)
    {
        memo->setFocus();
        // Ctrl+End puts the cursor after the last character, so typed text always extends the last
        // line.
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        const QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, lines[i]);
        }
    }

    // The control that Tab moves the focus to from `from`.
    QWidget* NextTabStop(QWidget* from) const
    {
        // The focus chain is circular, so the walk stops once it comes back to `from`. It skips
        // controls that take no Tab focus or are hidden in the form, and gives nullptr if none
        // qualifies.
        for (QWidget* next = from->nextInFocusChain(); next != from;
             next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(form.get()))
                return next;
        return nullptr;
    }

    // The settings' lines in file form, for checking what the dialog copied without anything being
    // written to disk.
    std::string TemplateText() const { return textlines::Join(settings->GetStylesheet()); }
    std::string TemplateFile() const { return dir.Read("stylesheet.template"); }

    // Only boxes of kind "error", in the order they were shown; questions are left out.
    QStringList ErrorTexts() const
    {
        QStringList texts;
        for (const auto& box : dialogs.shown)
            if (box.kind == "error")
                texts << box.text;
        return texts;
    }

    TempDir dir;
    FakeDialogs dialogs;
    std::unique_ptr<TGlobalSettings> settings;
    std::unique_ptr<TfrmSettings> form;
    QPlainTextEdit* memo = nullptr;
};

TEST_F(SettingsDialogTest, IsLaidOutAsDesigned)
{
    OpenDialog();
    EXPECT_EQ(form->windowTitle(), "Stylesheet Template");
    EXPECT_EQ(form->size(), QSize(464, 344));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    struct Control {
        const char* name;
        QRect geometry;
        QString caption;
    };
    const Control controls[] = {
        {"Button1", {288, 312, 81, 25}, "Default"},
        {"btnOK", {376, 312, 81, 25}, "OK"},
        {"Button2", {112, 312, 83, 25}, "Open"},
        {"Button3", {200, 312, 83, 25}, "Save to File"},
    };
    for (const Control& c : controls) {
        EXPECT_EQ(Button(c.name)->geometry(), c.geometry) << c.name;
        EXPECT_EQ(Button(c.name)->text(), c.caption) << c.name;
    }
    EXPECT_TRUE(Button("btnOK")->isDefault());

    auto* label = form->findChild<QLabel*>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(8, 8, 449, 49));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_TRUE(label->text().startsWith("The following is the Stylesheet template used"));

    EXPECT_EQ(memo->geometry(), QRect(8, 64, 449, 241));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->font().family(), "Courier New");
    EXPECT_EQ(memo->font().pixelSize(), 11);

    // Tab order: the editor, Default, OK, Open, Save to File.
    QWidget* expected[] = {memo, Button("Button1"), Button("btnOK"), Button("Button2"),
                           Button("Button3")};
    // Checks each neighbouring pair, four in all; the step from the last control back to the
    // editor is not checked.
    for (size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(NextTabStop(expected[i]), expected[i + 1]) << i;
}

TEST_F(SettingsDialogTest, ShowsTheTemplateWithItsCodePageText)
{
    // Raw bytes with CRLF line ends and a final CRLF, as the template file is stored.
    dir.Write("stylesheet.template", "body {\r\n\tcolor: red; /* caf\xE9 \xA0 */\r\n}\r\n");
    OpenDialog();
    // toPlainText shows a non-breaking space as a plain space and block breaks as '\n'. The final
    // CRLF adds no empty last line.
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("body {\n\tcolor: red; /* caf\u00e9   */\n}"));
    // The raw text keeps the non-breaking space and marks each block break with U+2029, proving
    // the file's bytes reached the editor intact.
    EXPECT_EQ(memo->document()->toRawText(),
              QString::fromUtf8("body {\u2029\tcolor: red; /* caf\u00e9 \u00a0 */\u2029}"));
}

TEST_F(SettingsDialogTest, TabAndEnterTypeIntoTheEditorAndCloseNothing)
{
    // Settings made here instead of in OpenDialog, so the stylesheet can be set before the dialog
    // shows it.
    settings = std::make_unique<TGlobalSettings>(dir.Str() + "/");
    settings->SetStylesheet({"a {"});
    ShowDialog();
    TypeAtEnd("");
    // Return is not taken by the default OK button and Tab does not move the focus: both are typed
    // into the editor as text.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Tab);
    QTest::keyClicks(memo, "color: red;");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), "a {\n\tcolor: red;");
    // Nothing is written while the dialog stays open.
    EXPECT_FALSE(dir.Exists("stylesheet.template"));
}

TEST_F(SettingsDialogTest, LeavingTheEditorCopiesItsLinesIntoTheTemplate)
{
    OpenDialog();
    TypeAtEnd("\n/* mine */");
    // The editor's text reaches the settings only when the editor loses the focus.
    EXPECT_EQ(TemplateText(), DefaultTemplateFile()); // typing alone changes only the editor
    Button("Button3")->setFocus();
    EXPECT_EQ(TemplateText(), DefaultTemplateFile() + "/* mine */\r\n");
    EXPECT_FALSE(dir.Exists("stylesheet.template"));
}

// ------------------------------------------------ every way of closing

class SettingsDialogClose : public SettingsDialogTest,
                            public testing::WithParamInterface<const char*> {
protected:
    // Esc goes to the editor, which has the focus; an unknown way fails the test.
    void CloseTheWay(const std::string& how)
    {
        if (how == "OK")
            Click("btnOK");
        else if (how == "close box")
            form->close();
        else if (how == "Esc")
            QTest::keyClick(memo, Qt::Key_Escape);
        else
            FAIL() << how;
    }
};

TEST_P(SettingsDialogClose, WithoutAnEditWritesTheTemplateAnyway)
{
    OpenDialog();
    CloseTheWay(GetParam());
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(dir.Exists("stylesheet.template"));
    // The written file is checked byte for byte, its length first.
    EXPECT_EQ(TemplateFile().size(), 2384u);
    EXPECT_EQ(TemplateFile(), DefaultTemplateFile());
    // A write that succeeds shows no box at all.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(SettingsDialogClose, KeepsAndSavesTheEdits)
{
    OpenDialog();
    TypeAtEnd("\n/* mine */");
    CloseTheWay(GetParam());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(TemplateFile(), DefaultTemplateFile() + "/* mine */\r\n");
    // The file and the settings hold the same text after the close.
    EXPECT_EQ(TemplateText(), TemplateFile());
}

TEST_P(SettingsDialogClose, AFailedWriteIsReportedOnceAndTheDialogClosesKeepingTheText)
{
    // The program folder does not exist, so writing the template fails while the dialog closes.
    OpenDialog("missing");
    TypeAtEnd("\n/* mine */");
    CloseTheWay(GetParam());
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_TRUE(dialogs.shown[0].text.contains("stylesheet.template"))
        << dialogs.shown[0].text.toStdString();
    // The failed write still leaves the edits in the settings.
    EXPECT_EQ(TemplateText(), DefaultTemplateFile() + "/* mine */\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsDialogClose, testing::Values("OK", "close box", "Esc"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // gtest test names take only letters, digits and underscores, so
                             // "close box" becomes "closebox".
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

// ------------------------------------------------------------ Default

TEST_F(SettingsDialogTest, DefaultAnsweredNoChangesNothing)
{
    settings = std::make_unique<TGlobalSettings>(dir.Str() + "/");
    settings->SetStylesheet({"body { color: red; }"});
    ShowDialog();
    // The fake answers the Default question with No.
    dialogs.yesNo = {false};
    Click("Button1");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "yesno");
    EXPECT_EQ(dialogs.shown[0].text, kDefaultQuestion);
    EXPECT_EQ(memo->toPlainText(), "body { color: red; }");
    EXPECT_EQ(TemplateText(), "body { color: red; }\r\n");
}

TEST_F(SettingsDialogTest, DefaultAnsweredYesRestoresTheBuiltInTemplate)
{
    settings = std::make_unique<TGlobalSettings>(dir.Str() + "/");
    settings->SetStylesheet({"body { color: red; }"});
    ShowDialog();
    dialogs.yesNo = {true};
    Click("Button1");
    // Split, then Join, puts the editor's text in file form: CRLF line ends with a final one,
    // comparable with DefaultTemplateFile.
    EXPECT_EQ(textlines::Join(textlines::Split(ToCore(memo->toPlainText()))),
              DefaultTemplateFile());
    Click("btnOK");
    EXPECT_EQ(TemplateFile(), DefaultTemplateFile());
}

// --------------------------------------------------------------- Open

TEST_F(SettingsDialogTest, AnOpenedFileBecomesTheTemplateOnlyWhenTheDialogCloses)
{
    // Line ends of every kind: a lone CR, a lone LF, CRLF, an empty line, and no line end after
    // the last line.
    dir.Write("theirs.css", "one\rtwo\nthree\r\n\r\nfive");
    OpenDialog();
    dialogs.fileNames = {QString::fromStdString(dir.File("theirs.css"))};
    Click("Button2");

    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].kind, "open");
    EXPECT_EQ(dialogs.fileDialogs[0].filter, kFilter);
    EXPECT_EQ(memo->toPlainText(), "one\ntwo\nthree\n\nfive");
    // Opening a file fills only the editor; the settings keep the default until the dialog closes.
    EXPECT_EQ(TemplateText(), DefaultTemplateFile());

    // The editor never gets the focus back before the close.
    form->close();
    // The close copies the opened text and writes it with CRLF after each line, a final one
    // included.
    EXPECT_EQ(TemplateFile(), "one\r\ntwo\r\nthree\r\n\r\nfive\r\n");
}

TEST_F(SettingsDialogTest, OpenCancelledOrFailedLeavesTheEditorAlone)
{
    OpenDialog();
    memo->setPlainText("mine");
    // Answers to four Open clicks, in order: cancel, a file that does not exist, a folder, and a
    // name with a non-ASCII character. The cancel shows no error, which leaves three.
    dialogs.fileNames = {"", QString::fromStdString(dir.File("absent.css")),
                         QString::fromStdString(dir.Str()), QString::fromUtf8("/tmp/\u20ac.css")};
    for (int attempt = 0; attempt < 4; ++attempt)
        Click("Button2");

    EXPECT_EQ(memo->toPlainText(), "mine");
    const QStringList errors = ErrorTexts();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].contains("absent.css")) << errors[0].toStdString();
    EXPECT_EQ(errors[0], ErrorText(errors[0]));
    EXPECT_TRUE(errors[1].contains(QString::fromStdString(dir.Str()))) << errors[1].toStdString();
    EXPECT_EQ(errors[2], UnusableFileNameText(QString::fromUtf8("/tmp/\u20ac.css")));
}

// -------------------------------------------------------- Save to File

TEST_F(SettingsDialogTest, SaveToFileWritesTheEditorUnderTheExactNameWithCrLf)
{
    OpenDialog();
    // "copy" has no extension, and the save dialog adds none, so the file gets exactly that name.
    memo->setPlainText("a {\n\tcolor: red;\n}");
    dialogs.fileNames = {QString::fromStdString(dir.File("copy"))};
    Click("Button3");

    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].kind, "save");
    EXPECT_EQ(dialogs.fileDialogs[0].filter, kFilter);
    EXPECT_TRUE(dialogs.fileDialogs[0].defaultSuffix.isEmpty());
    EXPECT_TRUE(dialogs.fileDialogs[0].confirmOverwrite);
    // Each line ends in CRLF, the last one too.
    EXPECT_EQ(dir.Read("copy"), "a {\r\n\tcolor: red;\r\n}\r\n");
    EXPECT_FALSE(dir.Exists("copy.css"));
    EXPECT_FALSE(dir.Exists("stylesheet.template"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SettingsDialogTest, SaveToFileReplacesAnExistingFile)
{
    // A longer old file, so a partial overwrite would leave its tail behind.
    dir.Write("copy.css", "old old old old old old\r\n");
    OpenDialog();
    memo->setPlainText("new");
    dialogs.fileNames = {QString::fromStdString(dir.File("copy.css"))};
    Click("Button3");
    EXPECT_EQ(dir.Read("copy.css"), "new\r\n");
}

TEST_F(SettingsDialogTest, SaveToFileThatCannotBeWrittenIsReportedAndChangesNothing)
{
    OpenDialog();
    memo->setPlainText("mine");
    const QString unusable = QString::fromStdString(dir.Str()) + QString::fromUtf8("/\u20ac.css");
    // A folder that does not exist, an unusable name, then a cancel, which shows no error.
    dialogs.fileNames = {QString::fromStdString(dir.File("missing/copy.css")), unusable, ""};
    Click("Button3");
    Click("Button3");
    Click("Button3"); // cancelled

    ASSERT_EQ(ErrorTexts().size(), 2);
    EXPECT_TRUE(ErrorTexts()[0].contains("copy.css")) << ErrorTexts()[0].toStdString();
    EXPECT_EQ(ErrorTexts()[1], UnusableFileNameText(unusable));
    EXPECT_FALSE(QFileInfo::exists(unusable));
    EXPECT_EQ(memo->toPlainText(), "mine");
    // A failed save creates neither the file nor the folder it names.
    EXPECT_FALSE(dir.Exists("missing"));
}

// ---------------------------------------------------------- round trips

TEST_F(SettingsDialogTest, LongLinesAndCodePageBytesComeBackUnchanged)
{
    // A line of over 3000 characters, code page bytes, an empty line and leading spaces must all
    // come back exactly.
    const std::vector<std::string> lines = {
        "/* " + std::string(3000, 'x') + " */",
        "p { content: \"caf\xE9\xA0\"; }",
        "",
        "  indented",
    };
    settings = std::make_unique<TGlobalSettings>(dir.Str() + "/");
    settings->SetStylesheet(lines);
    ShowDialog();
    // Four lines give four blocks; the long line stays one block, since the editor does not wrap.
    EXPECT_EQ(memo->document()->blockCount(), 4);
    Click("btnOK");
    EXPECT_EQ(settings->GetStylesheet(), lines);
    EXPECT_EQ(TemplateFile(), textlines::Join(lines));
}

TEST_F(SettingsDialogTest, EmptyLinesAtTheEndComeBackUnchanged)
{
    // Trailing empty lines, a single empty line and no lines at all. Each must round-trip without
    // lines being dropped or added.
    const std::vector<std::vector<std::string>> cases = {
        {"a {", "}", ""}, {"a {", "", ""}, {""}, {}};
    for (const std::vector<std::string>& lines : cases) {
        SCOPED_TRACE(testing::PrintToString(lines));
        // Each case gets new settings and a new dialog over the same folder, so each OK rewrites
        // the same template file.
        settings = std::make_unique<TGlobalSettings>(dir.Str() + "/");
        settings->SetStylesheet(lines);
        ShowDialog();
        Click("btnOK");
        EXPECT_EQ(settings->GetStylesheet(), lines);
        EXPECT_EQ(TemplateFile(), textlines::Join(lines));
    }

    // A file opened in the dialog keeps them too.
    dir.Write("theirs.css", "one\r\n\r\n");
    OpenDialog();
    dialogs.fileNames = {QString::fromStdString(dir.File("theirs.css"))};
    Click("Button2");
    Click("btnOK");
    EXPECT_EQ(TemplateFile(), "one\r\n\r\n");
}

} // namespace
