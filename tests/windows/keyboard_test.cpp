// Alt with a letter in every window: an access key or a menu key, never
// typing; AltGr types as usual.

#include "wizardfixture.h"

#include "main.h"
#include "qtprinters.h"
#include "settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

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

} // namespace

// Each window opened with a photo in its album, on its default settings.
class KeyboardTest : public WizardTest {
protected:
    void TearDown() override
    {
        stylesheetDialog.reset();
        mainWindow.reset();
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

    std::unique_ptr<zendrik::TfrmZendrik> mainWindow;
    std::unique_ptr<zendrik::TfrmSettings> stylesheetDialog;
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
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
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
