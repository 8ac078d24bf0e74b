// Alt with a letter in every window: an access key or a menu key, never
// typing; AltGr types as usual. A key that several controls of a window have
// goes to the first of them, every time.

#include "wizardfixture.h"

#include "about.h"
#include "files.h"
#include "main.h"
#include "modalscript.h"
#include "qtprinters.h"
#include "settings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

namespace {

QString TextOf(const QWidget* edit)
{
    if (auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(edit))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(edit))
        return combo->currentText();
    ADD_FAILURE() << "no text in " << edit->objectName().toStdString();
    return {};
}

// A character typed with AltGr, in the two forms Qt reports it: under X the
// group switch modifier (ISO_Level3_Shift is not Alt), on Windows Ctrl+Alt.
// Qt names the key by the character in upper case.
void TypeWithAltGr(QWidget* edit, QChar character, Qt::KeyboardModifiers altGr)
{
    const auto key = static_cast<Qt::Key>(character.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, edit, key, QString(character), altGr);
}

// The access keys that more than one control of a window offers now, each
// with the names of those controls: shown and enabled buttons, labels that
// name a shown and enabled control, and the menus of a menu bar.
std::map<QString, QStringList> SharedAccessKeys(const QWidget& window)
{
    std::map<QString, QStringList> owners;
    const auto offer = [&](const QString& text, const QString& name) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()].push_back(name);
    };
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window || !control->isVisible() || !control->isEnabled())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            offer(button->text(), button->objectName());
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QWidget* named = label->buddy();
            if (named && named->isVisible() && named->isEnabled())
                offer(label->text(), label->objectName());
        }
        if (auto* bar = qobject_cast<QMenuBar*>(control))
            for (QAction* menu : bar->actions())
                if (menu->isVisible() && menu->isEnabled())
                    offer(menu->text(), menu->objectName());
    }
    std::erase_if(owners, [](const auto& entry) { return entry.second.size() < 2; });
    return owners;
}

std::string Describe(const std::map<QString, QStringList>& keys)
{
    std::string text;
    for (const auto& [key, names] : keys)
        text += key.toStdString() + " (" + names.join(", ").toStdString() + ") ";
    return text;
}

} // namespace

// Each window opened with a photo in its album, on its default settings.
class KeyboardTest : public WizardTest {
protected:
    void TearDown() override
    {
        CloseWindows();
        WizardTest::TearDown();
    }

    // The window shown and active; the wizard on the given page.
    QWidget* OpenWizard(int page)
    {
        Open();
        ShowActive();
        for (int i = 0; i < page; ++i)
            wizard->btnNext->click();
        EXPECT_EQ(wizard->PageIndex(), page);
        return wizard.get();
    }
    QWidget* OpenMainWindow()
    {
        AddPhoto("a.jpg")->SetTitle("Harbour");
        album.SaveToFile(work.File("keys.alb"));
        mainWindow = std::make_unique<zendrik::TfrmZendrik>(
            services, QStringList{QString::fromStdString(work.File("keys.alb"))});
        ::ShowActive(*mainWindow);
        return mainWindow.get();
    }
    QWidget* OpenStylesheetDialog()
    {
        stylesheetDialog = std::make_unique<zendrik::TfrmSettings>(nullptr, settings, dialogs);
        ::ShowActive(*stylesheetDialog);
        return stylesheetDialog.get();
    }

    QWidget* OpenAboutBox()
    {
        aboutBox = std::make_unique<zendrik::TfrmAbout>(nullptr, shell, dialogs);
        ::ShowActive(*aboutBox);
        return aboutBox.get();
    }
    // The wizard on its Generating page, a run started, or on its Done page,
    // the run over.
    QWidget* OpenWizardRun(bool done)
    {
        if (album.GetPhotographs().Count() == 0)
            AddPhoto("a.jpg");
        Open();
        ShowActive();
        // A run before this one left its album folder.
        if (zendrik::files::DirectoryExists(album.GetAlbumDirectory()))
            dialogs.yesNo.push_back(true);
        wizard->btnFinish->click();
        if (done)
            RunTicks();
        EXPECT_EQ(wizard->PageIndex(), done ? 5 : 4);
        return wizard.get();
    }
    void CloseWindows()
    {
        CloseWizard();
        mainWindow.reset();
        stylesheetDialog.reset();
        aboutBox.reset();
    }

    std::unique_ptr<zendrik::TfrmZendrik> mainWindow;
    std::unique_ptr<zendrik::TfrmSettings> stylesheetDialog;
    std::unique_ptr<zendrik::TfrmAbout> aboutBox;
};

TEST_F(KeyboardTest, AltWithALetterNoControlTakesTypesNothingAndAltGrStillTypes)
{
    struct Case {
        const char* window; // "wizard", "main", "stylesheet"
        int page;           // of the wizard
        const char* edit;
        Qt::Key letter; // with Alt; no enabled, visible control has it
    } cases[] = {
        {"wizard", 0, "edtTitle", Qt::Key_P},   // Previous is disabled on the first page
        {"wizard", 0, "edtTitle", Qt::Key_R},   // Rows is on a page not shown
        {"wizard", 0, "cmbSchemes", Qt::Key_Q}, // a scheme name can be typed
        {"wizard", 1, "edtRows", Qt::Key_T},    // Title is on a page not shown
        {"wizard", 1, "edtCols", Qt::Key_Q},
        {"wizard", 1, "edtWidth", Qt::Key_7},
        {"wizard", 1, "edtHeight", Qt::Key_Z},
        {"wizard", 3, "edtOutputDirectory", Qt::Key_N}, // Next is disabled on the Finish page
        {"main", 0, "edtTitle", Qt::Key_Q},
        {"main", 0, "mmoCaption", Qt::Key_Z},
        {"stylesheet", 0, "mmoStylesheet", Qt::Key_Q},
    };
    for (const Case& c : cases) {
        const std::string row = std::string(c.window) + " " + c.edit;
        const std::string name(c.window);
        QWidget* window = name == "wizard" ? OpenWizard(c.page)
                          : name == "main" ? OpenMainWindow()
                                           : OpenStylesheetDialog();
        auto* edit = window->findChild<QWidget*>(QLatin1String(c.edit));
        ASSERT_NE(edit, nullptr) << row;
        edit->setFocus();
        // To the end of the text, and out of a selection the window may
        // have made, which a one-line edit keeps on Ctrl+End.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_End);
        const QString before = TextOf(edit);

        QTest::keyClick(edit, c.letter, Qt::AltModifier);
        QTest::keyClick(edit, c.letter, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(TextOf(edit), before) << row;
        EXPECT_EQ(QApplication::focusWidget(), edit) << row;

        TypeWithAltGr(edit, QChar(0x0105), Qt::GroupSwitchModifier); // a with ogonek
        TypeWithAltGr(edit, QChar(0x20AC), Qt::ControlModifier | Qt::AltModifier); // euro
        EXPECT_EQ(TextOf(edit), before + QChar(0x0105) + QChar(0x20AC)) << row;

        CloseWizard();
        mainWindow.reset();
        stylesheetDialog.reset();
    }
}

TEST_F(KeyboardTest, AccessKeysMenusAndAltWithOtherKeysStillAct)
{
    OpenWizard(0);
    wizard->cmbSchemes->setFocus();
    QTest::keyClick(wizard->cmbSchemes, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), wizard->edtTitle);
    const QString title = wizard->edtTitle->text();
    QTest::keyClick(wizard->edtTitle, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return wizard->PageIndex() == 1; }));
    EXPECT_EQ(wizard->edtTitle->text(), title);

    // Alt+Down opens a drop-down list.
    wizard->btnNext->click();
    wizard->cmbPhotoSize->setFocus();
    QTest::keyClick(wizard->cmbPhotoSize, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(wizard->cmbPhotoSize->view()->isVisible());
    wizard->cmbPhotoSize->hidePopup();
    CloseWizard();

    // Alt+F opens the File menu; with Alt still held, O chooses its item
    // "&Open Album...".
    OpenMainWindow();
    auto* titleBox = mainWindow->findChild<QLineEdit*>("edtTitle");
    titleBox->setFocus();
    QTest::keyClick(titleBox, Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "mnuFile");
    dialogs.fileNames.push_back(QString()); // cancels the open dialog
    QTest::simulateEvent(menu, true, Qt::Key_O, Qt::AltModifier, QStringLiteral("o"), false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs.fileDialogs.empty(); }));
    EXPECT_EQ(dialogs.fileDialogs[0].kind, "open");
    EXPECT_EQ(titleBox->text(), "Harbour");
}

TEST_F(KeyboardTest, AKeyAPageSharesWithAWizardButtonGoesToThePageEveryTime)
{
    // "Index &Columns:" and "&Cancel".
    OpenWizard(1);
    wizard->edtRows->setFocus();
    QSignalSpy cancelled(wizard->btnCancel, &QPushButton::clicked);
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(KeyTarget(), Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), wizard->edtCols) << "press " << press;
    }
    // Enter in the edit presses Next, the default button, as ever.
    QTest::keyClick(KeyTarget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([this] { return wizard->PageIndex() == 2; }));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(cancelled.isEmpty());
}

TEST_F(KeyboardTest, EveryKeySharedInAWindowGoesToTheFirstControlThatHasIt)
{
    // Every window and page, and the keys that more than one of its controls
    // has, with the control that takes each: the page's label names the
    // control that gets the focus.
    struct Case {
        const char* window;
        std::function<QWidget*()> open;
        std::map<QString, const char*> shared; // key, the control that gets the focus
    } cases[] = {
        {"wizard, Album Properties", [this] { return OpenWizard(0); }, {}},
        {"wizard, Index Properties", [this] { return OpenWizard(1); }, {{"Alt+C", "edtCols"}}},
        {"wizard, Index Properties with the home link",
         [this] {
             OpenWizard(1);
             wizard->chkHomeLink->setChecked(true);
             return wizard.get();
         },
         {{"Alt+C", "edtCols"}}},
        {"wizard, Photo Properties", [this] { return OpenWizard(2); }, {}},
        {"wizard, Finish", [this] { return OpenWizard(3); }, {}},
        {"wizard, Generating", [this] { return OpenWizardRun(false); }, {}},
        {"wizard, Done", [this] { return OpenWizardRun(true); }, {}},
        {"main window", [this] { return OpenMainWindow(); }, {}},
        {"stylesheet template", [this] { return OpenStylesheetDialog(); }, {}},
        {"about box", [this] { return OpenAboutBox(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* window = c.open();
        const std::map<QString, QStringList> found = SharedAccessKeys(*window);
        QStringList foundKeys, expectedKeys;
        for (const auto& entry : found)
            foundKeys.push_back(entry.first);
        for (const auto& entry : c.shared)
            expectedKeys.push_back(entry.first);
        EXPECT_EQ(foundKeys, expectedKeys) << Describe(found);
        for (const auto& [key, target] : c.shared) {
            const int page = wizard ? wizard->PageIndex() : -1;
            for (int press = 1; press <= 3; ++press) {
                QTest::keySequence(KeyTarget(), QKeySequence(key));
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), target)
                    << key.toStdString() << ", press " << press;
            }
            EXPECT_TRUE(window->isVisible());
            if (wizard) {
                EXPECT_EQ(wizard->PageIndex(), page);
            }
        }
        CloseWindows();
    }
}

// The boxes and file dialogs as the program shows them, looked at while up.
TEST_F(KeyboardTest, TheQuestionBoxesAndFileDialogsShareNoKey)
{
    zendrik::QtDialogs boxes;
    const QString photos = QStringLiteral("JPEG Image File (*.jpg *.jpeg)");
    const std::pair<const char*, std::function<void()>> shows[] = {
        {"yes/no question", [&] { boxes.AskYesNo(nullptr, QStringLiteral("Sure?")); }},
        {"overwrite question", [&] { boxes.AskOverwrite(nullptr, QStringLiteral("Replace?")); }},
        {"open", [&] { boxes.GetOpenFileName(nullptr, photos, QString()); }},
        {"open many", [&] { boxes.GetOpenFileNames(nullptr, photos); }},
        {"save", [&] { boxes.GetSaveFileName(nullptr, photos, QStringLiteral("jpg"), true); }},
    };
    for (const auto& [name, show] : shows) {
        SCOPED_TRACE(name);
        bool looked = false;
        ModalScript script({[&](QWidget& window) {
            const auto keys = SharedAccessKeys(window);
            EXPECT_TRUE(keys.empty()) << Describe(keys);
            looked = true;
            qobject_cast<QDialog*>(&window)->reject();
        }});
        show();
        EXPECT_TRUE(looked);
    }
}

TEST_F(KeyboardTest, AKeyOfOneControlActsAsBefore)
{
    struct Case {
        int page;
        Qt::Key letter;
        const char* focus; // the control with the focus afterwards; empty: not looked at
        std::function<bool()> acted;
    } cases[] = {
        {0, Qt::Key_A, "colPage", [] { return true; }},
        {1, Qt::Key_R, "edtRows", [] { return true; }},
        {1, Qt::Key_K, "chkRatio", [this] { return !wizard->chkRatio->isChecked(); }},
        {1, Qt::Key_P, "", [this] { return wizard->PageIndex() == 0; }},
        {2, Qt::Key_N, "", [this] { return wizard->PageIndex() == 3; }},
        {0, Qt::Key_C, "", [this] { return !wizard->isVisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ", Alt+"
                     + QKeySequence(c.letter).toString().toStdString());
        OpenWizard(c.page);
        QTest::keyClick(KeyTarget(), c.letter, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor(c.acted));
        if (*c.focus) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        }
        CloseWindows();
    }
}
