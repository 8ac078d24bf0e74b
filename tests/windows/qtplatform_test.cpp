// The seams to the desktop: the settings key on QSettings, registry numbers
// and flags, text at the code-page boundary, colours, the real message boxes
// and the application's default error handler.

#include "fakes.h"
#include "modalscript.h"
#include "qtplatform.h"
#include "qtprinters.h"
#include "tempdir.h"
#include "workingfolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace zendrik;

// The error handler's tests throw through Qt Widgets' event dispatch on
// purpose. The few Qt objects that are then never freed are suppressed in
// .ci/lsan.supp by the Qt functions that made them, which only whole stacks
// show: Qt is built without frame pointers. Used only under AddressSanitizer.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // Full unwinding on each allocation lets leak reports show stacks through Qt code that has no
    // frame pointers.
    return "fast_unwind_on_malloc=0";
}

namespace {

// ------------------------------------------------------ the settings key

class SettingsKeyTest : public testing::Test {
protected:
    // Each test gets a fresh folder, so no settings are carried over between tests.
    TempDir dir;
    // Built from dir, which is declared first and therefore already made when this initialiser
    // runs.
    QString file = QString::fromStdString(dir.File("Zendrik.conf"));
};

// The first key is closed at the end of its block, and a second key on the same file reads the
// values back, so they must have gone through the file. The values hold blanks, commas, equals
// signs, semicolons, quotes, backslashes and a byte above 127, all of which have a meaning or need
// escaping in the INI text that QSettings writes, and each must come back exactly as written.
TEST_F(SettingsKeyTest, ValuesComeBackThroughAnotherKeyOnTheSameFile)
{
    const std::vector<std::pair<std::string, std::string>> values = {
        {"CurrentTip", "12"},       {"Padded", " 12 "},    {"Comma", "a,b"},
        {"Equals", "x=y;z"},        {"Empty", ""},         {"Latin1", "Caf\xE9"},
        {"Backslash", "C:\\Photos"}, {"Quote", "say \"hi\""},
    };
    {
        QSettingsRegistryKey key(file);
        for (const auto& [name, value] : values)
            key.WriteValue("Settings", name, value);
        // A negative number is kept as text, just like any other value.
        key.WriteValue("WindowPos", "Top", "-40");
    }
    QSettingsRegistryKey key(file);
    for (const auto& [name, value] : values)
        EXPECT_EQ(key.ReadValue("Settings", name), value) << name;
    EXPECT_EQ(key.ReadValue("WindowPos", "Top"), "-40");
    // The same name under the other sub-key is another value.
    EXPECT_EQ(key.ReadValue("WindowPos", "CurrentTip"), std::nullopt);
}

// The file is read while the key is still alive, so the write must be flushed at once rather than
// when the key is destroyed.
TEST_F(SettingsKeyTest, SubKeysAreSectionsOfTheFileAndWritesReachItAtOnce)
{
    QSettingsRegistryKey key(file);
    key.WriteValue("WindowPos", "Width", "640");
    // Still open: the value must already be on disk.
    const std::string text = dir.Read("Zendrik.conf");
    EXPECT_NE(text.find("[WindowPos]"), std::string::npos) << text;
    EXPECT_NE(text.find("Width=640"), std::string::npos) << text;
}

TEST_F(SettingsKeyTest, MissingAndNonStringValuesCountAsAbsent)
{
    // Written by hand: QSettings reads "1, 0" as a list, an empty right side as an empty string,
    // and a missing section or name as nothing.
    dir.Write("Zendrik.conf", "[Settings]\nShowTips=1, 0\nMaximized=\nCurrentTip=3\n");
    QSettingsRegistryKey key(file);
    EXPECT_EQ(key.ReadValue("Settings", "ShowTips"), std::nullopt); // a list
    EXPECT_EQ(key.ReadValue("Settings", "Maximized"), "");           // exists, empty
    EXPECT_EQ(key.ReadValue("Settings", "CurrentTip"), "3");
    EXPECT_EQ(key.ReadValue("Settings", "ShowToolbar"), std::nullopt);
    EXPECT_EQ(key.ReadValue("WindowPos", "Top"), std::nullopt);
    // A list is absent to ReadRegistryBool too, so the default false is used.
    EXPECT_FALSE(ReadRegistryBool(key, "Settings", "ShowTips", false));
}

// ------------------------------------------------ registry numbers, flags

TEST(RegistryNumbers, FollowTheNumberRule)
{
    // One text per case with the number it must read as, or the fallback.
    struct Case {
        std::string text;
        int expected;
    };
    const int fallback = -77;
    // Leading blanks and a sign are accepted, and "$", "x", "X", "0x" and "0X" mark hexadecimal,
    // so "$1F" gives 31. Trailing blanks or letters, a bare prefix, a decimal point and a value
    // too large for an int all give the fallback.
    const Case cases[] = {
        {"12", 12},     {" 12", 12},      {"  -5", -5},    {"-5", -5},     {"+7", 7},
        {"$1F", 31},    {"x1F", 31},      {"X1f", 31},     {"0x1F", 31},   {"0X1f", 31},
        {"12px", fallback}, {"12 ", fallback}, {"", fallback}, {" ", fallback}, {"1.5", fallback},
        {"abc", fallback},  {"0x", fallback},  {"99999999999", fallback},
    };
    for (const Case& c : cases) {
        // A fresh key per case, so no case sees a value left by another.
        MemoryRegistryKey key;
        key.WriteValue("WindowPos", "Top", c.text);
        EXPECT_EQ(ReadRegistryInteger(key, "WindowPos", "Top", fallback), c.expected)
            << '"' << c.text << '"';
    }
    MemoryRegistryKey empty;
    // A value that was never written gives the fallback too.
    EXPECT_EQ(ReadRegistryInteger(empty, "WindowPos", "Top", fallback), fallback);
}

TEST(RegistryFlags, ZeroIsFalseAnyOtherNumberTrueAndTheRestTheDefault)
{
    struct Case {
        std::optional<std::string> text;
        bool defaultValue;
        bool expected;
    };
    // Any text read as a number follows that number, so "$0" and " 0" are false and "-1" is true.
    // Text that is not a number, empty text or a missing value gives the default.
    const Case cases[] = {
        {"0", true, false},        {"1", false, true},        {"2", false, true},
        {"-1", false, true},       {"$0", true, false},       {" 0", true, false},
        {"yes", true, true},       {"yes", false, false},     {"", true, true},
        {"", false, false},        {std::nullopt, true, true}, {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        MemoryRegistryKey key;
        if (c.text)
            key.WriteValue("Settings", "ShowTips", *c.text);
        EXPECT_EQ(ReadRegistryBool(key, "Settings", "ShowTips", c.defaultValue), c.expected)
            << '"' << c.text.value_or("(missing)") << "\" default " << c.defaultValue;
    }
}

// --------------------------------------------------------- text and colours

TEST(ErrorText, AddsAFullStopAfterALetterOrDigitOnly)
{
    // The full stop is added only after a letter or digit, including a non-ASCII letter.
    // Punctuation, a closing quote or a trailing blank is left alone, and empty text stays empty.
    const std::pair<QString, QString> cases[] = {
        {"Could not create directory", "Could not create directory."},
        {"Invalid Photo Size Selected.", "Invalid Photo Size Selected."},
        {"Error 42", "Error 42."},
        {"Caf\u00e9", "Caf\u00e9."},
        {"Really?", "Really?"},
        {"Cannot open file \"a.css\"", "Cannot open file \"a.css\""},
        {"Trailing blank ", "Trailing blank "},
        {"", ""},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(ErrorText(message), expected) << message.toStdString();
}

TEST(CodePageText, CrossesTheBoundaryInTheBuildsCodePage)
{
    // The tests are built for ISO-8859-1.
    EXPECT_EQ(ToCore(QString::fromUtf8("Caf\u00e9 \u00dcber")), "Caf\xE9 \xDC" "ber");
    // The reverse way maps each code-page byte back to its character.
    EXPECT_EQ(FromCore("Caf\xE9"), QString::fromUtf8("Caf\u00e9"));
    // A character the code page lacks becomes "?".
    EXPECT_EQ(ToCore(QString::fromUtf8("5 \u20ac and \u0142")), "5 ? and ?");
    // Every code-page byte survives the round trip.
    std::string allBytes;
    // Every byte value except zero is in the string, and converting it to a QString and back must
    // leave it unchanged.
    for (int byte = 1; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    EXPECT_EQ(ToCore(FromCore(allBytes)), allBytes);
}

TEST(CodePageText, PathsTheCodePageCannotHoldAreRefused)
{
    // A path the code page can hold is converted like any other text.
    EXPECT_EQ(PathToCore(QString::fromUtf8("/tmp/caf\u00e9.css")), "/tmp/caf\xE9.css");
    // Here no "?" stands in for a missing character: the path is refused, so that a file is never
    // opened or written under a changed name.
    EXPECT_EQ(PathToCore(QString::fromUtf8("/tmp/\u20ac.css")), std::nullopt);
    // The notice quotes the path it could not use.
    EXPECT_TRUE(UnusableFileNameText("/tmp/x.css").contains("\"/tmp/x.css\""));
}

TEST(WindowsColours, AreBlueGreenRedFromTheHighByteDown)
{
    // Windows colours keep red in the low byte, then green, then blue, so 0x563412 is red 0x12,
    // green 0x34 and blue 0x56.
    EXPECT_EQ(ColorFromWindows(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ColorFromWindows(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromWindows(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromWindows(0x563412), QColor(0x12, 0x34, 0x56));
    // The high byte is not part of the colour.
    EXPECT_EQ(ColorFromWindows(0x02563412), QColor(0x12, 0x34, 0x56));
    // The reverse packs the same bytes back; the last line checks that a value without a high byte
    // round-trips.
    EXPECT_EQ(ColorToWindows(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorToWindows(ColorFromWindows(0xC0FFEE)), 0xC0FFEE);
}

// ------------------------------------------------------------- focus

// Enter in a dialog reaches the default button, or a button the user put the
// focus on. A control disabled under the focus hands it to its window, never
// to the next button of the tab order, also while another window is active.
TEST(EnableControl, ADisabledControlHandsTheFocusToItsWindowNotToTheNextButton)
{
    // Each case is run on a freshly built dialog.
    struct Case {
        const char* focus;    // where the user put the focus
        const char* disabled; // the control disabled
        bool active;          // whether the dialog is the active window meanwhile
        const char* after;    // where the focus is afterwards
    } cases[] = {
        {"btnOther", "btnOther", true, "dialog"},
        {"btnOther", "btnOther", false, "dialog"},
        {"edtText", "pnlText", true, "dialog"}, // the panel holding the edit
        {"edtText", "btnOther", true, "edtText"},
    };
    for (const Case& c : cases) {
        // Names the row in failure messages.
        const std::string row = std::string(c.disabled) + (c.active ? "" : ", inactive");
        QDialog dialog;
        // The object name is what a case's "after" compares with when the dialog itself has the
        // focus.
        dialog.setObjectName("dialog");
        auto* layout = new QVBoxLayout(&dialog);
        auto* panel = new QFrame;
        panel->setObjectName("pnlText");
        (new QVBoxLayout(panel))->addWidget(new QLineEdit);
        panel->findChild<QLineEdit*>()->setObjectName("edtText");
        layout->addWidget(panel);
        // In this order in the tab chain: Beside follows Other.
        for (const char* name : {"btnOther", "btnBeside", "btnDefault"}) {
            // The caption is the object name without its "btn" prefix.
            auto* button = new QPushButton(QString::fromLatin1(name).mid(3));
            button->setObjectName(name);
            layout->addWidget(button);
        }
        auto* byDefault = dialog.findChild<QPushButton*>("btnDefault");
        // The button that Enter should reach unless a button has the focus.
        byDefault->setDefault(true);
        QSignalSpy besideClicked(dialog.findChild<QPushButton*>("btnBeside"), &QPushButton::clicked);
        QSignalSpy defaultClicked(byDefault, &QPushButton::clicked);
        // A second window to make active, for the case where the dialog is not active while the
        // control is disabled.
        QWidget elsewhere;

        ShowActive(dialog);
        // The focus is given as if by Tab, as a user moving through the dialog would.
        dialog.findChild<QWidget*>(c.focus)->setFocus(Qt::TabFocusReason);
        if (!c.active)
            ShowActive(elsewhere);
        // Done after the other window has been activated in the inactive case, so the focus change
        // happens while the dialog is in the background.
        EnableControl(dialog.findChild<QWidget*>(c.disabled), false);
        // Brought back to the front so that QApplication::focusWidget reports the dialog's focus.
        ShowActive(dialog);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName().toStdString() : "nothing", c.after) << row;

        // Return goes to the focus, or to the dialog if nothing has it; only the default button
        // may be clicked, once, which shows that the focus did not move on to Beside.
        QTest::keyClick(focus ? focus : &dialog, Qt::Key_Return);
        EXPECT_EQ(besideClicked.count(), 0) << row;
        EXPECT_EQ(defaultClicked.count(), 1) << row;
    }
}

// ---------------------------------------------------------- access keys

// A key that several controls of a window have goes to the first of them in
// control order, each time it is pressed: a page inside a panel comes before
// the buttons below it. A label whose control cannot take the focus passes
// the key on, and a button that takes it is pressed.
TEST(SharedAccessKeys, GoToTheFirstControlThatTakesThemEveryTime)
{
    // Built once for all cases; each case presses its key three times.
    QDialog dialog;
    // The page is made before the buttons, so its controls come first in control order.
    auto* page = new QFrame(&dialog);
    auto* lblName = new QLabel("&Name:", page);
    auto* edtName = new QLineEdit(page);
    edtName->setObjectName("edtName");
    lblName->setBuddy(edtName);
    // Shares K with the "&Keep going" button and, coming first, takes it.
    auto* chkKeep = new QCheckBox("&Keep", page);
    chkKeep->setObjectName("chkKeep");
    auto* lblOff = new QLabel("&Off:", page);
    auto* edtOff = new QLineEdit(page);
    edtOff->setObjectName("edtOff");
    // Disabled, so Alt+O passes over this label to the "&Off" button.
    edtOff->setEnabled(false);
    lblOff->setBuddy(edtOff);
    auto* lblHidden = new QLabel("&Back:", page);
    auto* edtHidden = new QLineEdit(page);
    lblHidden->setBuddy(edtHidden);
    // Hidden, so Alt+B passes over this label to the "&Back" button.
    lblHidden->hide();
    std::map<QString, QPushButton*> buttons;
    for (const char* caption : {"&Next", "&Keep going", "&Off", "&Back"})
        buttons[caption] = new QPushButton(caption, &dialog);
    // One spy per button, kept by pointer because QSignalSpy cannot be copied.
    std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
    for (const auto& [caption, button] : buttons)
        clicks[caption] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
    ShowActive(dialog);

    struct Case {
        Qt::Key letter;
        const char* focus;   // the control with the focus after each press
        const char* pressed; // the button pressed by each press, if any
    } cases[] = {
        {Qt::Key_N, "edtName", nullptr},
        {Qt::Key_K, "chkKeep", nullptr},        // toggled by each press
        {Qt::Key_O, nullptr, "&Off"},           // the label's edit is disabled
        {Qt::Key_B, nullptr, "&Back"},          // the label is hidden
    };
    for (const Case& c : cases) {
        const std::string row = "Alt+" + QKeySequence(c.letter).toString().toStdString();
        // Each case starts with the focus and an empty text in the name box, so that a press can
        // be seen to move the focus or to type nothing.
        edtName->setFocus();
        edtName->clear();
        const bool wasChecked = chkKeep->isChecked();
        // Three presses, to show that the key keeps going to the same control rather than cycling
        // through the controls that share it.
        for (int press = 1; press <= 3; ++press) {
            // The key goes where a user's key would: to the focus, or to the dialog when nothing
            // has it.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            QTest::keyClick(target, c.letter, Qt::AltModifier);
            if (c.focus) {
                ASSERT_NE(QApplication::focusWidget(), nullptr) << row;
                EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus)
                    << row << ", press " << press;
            }
            if (c.pressed) {
                QSignalSpy& spy = *clicks[c.pressed];
                // The click may arrive after keyClick returns, so a count that is not yet reached
                // is waited for, up to a second.
                EXPECT_TRUE(spy.count() == press || spy.wait(1000)) << row << ", press " << press;
            }
            // The check box toggles after a delay too; it is then set back so that every press
            // toggles it from the same state.
            if (c.letter == Qt::Key_K) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return chkKeep->isChecked() != wasChecked; }))
                    << row << ", press " << press;
                chkKeep->setChecked(wasChecked);
            }
        }
        // Only the case's own button may have been pressed, three times; Alt+N and Alt+K press no
        // button.
        for (const auto& [caption, spy] : clicks)
            EXPECT_EQ(spy->count(), c.pressed && caption == c.pressed ? 3 : 0)
                << row << ": " << caption.toStdString();
        // Reset so that the next case counts from zero.
        for (auto& entry : clicks)
            entry.second->clear();
        // The Alt key press must not type a letter into the edit.
        EXPECT_TRUE(edtName->text().isEmpty()) << row;
    }
}

// -------------------------------------------------------- real message boxes

// Runs `answer` on the message box once it is up, while `ask` waits in it.
template <typename Result>
Result AnswerBox(const std::function<Result()>& ask,
                 const std::function<void(QMessageBox&)>& answer)
{
    // Polled every 5 ms from the box's own event loop, because ask() does not return until the box
    // is closed.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped first, so that the answer runs only once even if the box stays up for a while.
        poll.stop();
        answer(*box);
    });
    poll.start();
    // Blocks in the box's modal loop, where the timer fires; the timer and its connection live
    // until this returns.
    return ask();
}

// Finds a message box button by its text, with the ampersand of its access key included; reports a
// test failure when none matches.
QAbstractButton* ButtonByText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Records the box's caption, icon, text and buttons before answering it.
TEST(OverwriteQuestion, IsAWarningWithFourButtonsInTheirOrder)
{
    QtDialogs dialogs;
    QStringList texts;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString question;
    AnswerBox<OverwriteAnswer>(
        [&] { return dialogs.AskOverwrite(nullptr, "The file exists. Replace it?"); },
        [&](QMessageBox& box) {
            caption = box.windowTitle();
            icon = box.icon();
            question = box.text();
            QList<QAbstractButton*> buttons = box.buttons();
            // Sorted by each button's left edge in box coordinates, so the order checked is the
            // order on screen rather than the order buttons() returns.
            std::sort(buttons.begin(), buttons.end(), [&](QAbstractButton* a, QAbstractButton* b) {
                return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
            });
            for (QAbstractButton* button : buttons)
                texts << button->text();
            // Closes the box so that AskOverwrite returns.
            ButtonByText(box, "&Yes")->click();
        });
    EXPECT_EQ(caption, "Warning");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(question, "The file exists. Replace it?");
    EXPECT_EQ(texts, QStringList({"&Yes", "&No", "N&o to All", "Yes to &All"}));
}

TEST(OverwriteQuestion, AnswersByButtonKeyAndCloseBox)
{
    struct Case {
        const char* how;
        std::function<void(QMessageBox&)> act;
        OverwriteAnswer expected;
    };
    auto click = [](const char* text) {
        return [text](QMessageBox& box) { ButtonByText(box, text)->click(); };
    };
    // Enter gives Yes as the default answer and Esc gives No, while closing the window gives
    // Closed, an answer of its own distinct from No.
    const Case cases[] = {
        {"Yes", click("&Yes"), OverwriteAnswer::Yes},
        {"No", click("&No"), OverwriteAnswer::No},
        {"No to All", click("N&o to All"), OverwriteAnswer::NoToAll},
        {"Yes to All", click("Yes to &All"), OverwriteAnswer::YesToAll},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
         OverwriteAnswer::Yes},
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         OverwriteAnswer::No},
        {"close box", [](QMessageBox& box) { box.close(); }, OverwriteAnswer::Closed},
    };
    QtDialogs dialogs;
    // Each case opens its own box through the same dialogs object.
    for (const Case& c : cases) {
        const OverwriteAnswer answer = AnswerBox<OverwriteAnswer>(
            [&] { return dialogs.AskOverwrite(nullptr, "Replace?"); }, c.act);
        EXPECT_EQ(answer, c.expected) << c.how;
    }
}

TEST(MessageBoxes, AreCaptionedZendrikWithTheirIconAndButtons)
{
    QtDialogs dialogs;
    struct Seen {
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };
    // Makes an answer that fills seen with the box's caption, icon and standard buttons, then
    // clicks press to close it.
    auto look = [](Seen& seen, QMessageBox::StandardButton press) {
        return [&seen, press](QMessageBox& box) {
            seen = {box.windowTitle(), box.icon(), box.standardButtons()};
            box.button(press)->click();
        };
    };

    // One record for each kind of box.
    Seen yes, no, information, error;
    EXPECT_TRUE(AnswerBox<bool>([&] { return dialogs.AskYesNo(nullptr, "Sure?"); },
                                look(yes, QMessageBox::Yes)));
    EXPECT_FALSE(AnswerBox<bool>([&] { return dialogs.AskYesNo(nullptr, "Sure?"); },
                                 look(no, QMessageBox::No)));
    AnswerBox<bool>([&] { dialogs.ShowInformation(nullptr, "Note"); return true; },
                    look(information, QMessageBox::Ok));
    AnswerBox<bool>([&] { dialogs.ShowError(nullptr, "Failed."); return true; },
                    look(error, QMessageBox::Ok));

    EXPECT_EQ(yes.caption, "Zendrik");
    EXPECT_EQ(yes.icon, QMessageBox::Question);
    EXPECT_EQ(yes.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(information.caption, "Zendrik");
    EXPECT_EQ(information.icon, QMessageBox::Information);
    EXPECT_EQ(information.buttons, QMessageBox::Ok);
    EXPECT_EQ(error.caption, "Zendrik");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.buttons, QMessageBox::Ok);
}

TEST(MessageBoxes, ShowTheirTextAsTyped)
{
    // Each text starts with what Qt takes for HTML: a known tag, or an
    // escaped "<" that a user typed to see one.
    const QString texts[] = {"Trip <b>2005</b>", "Folder '/home/ann/<i>old</i>' exists.",
                             "a &lt; b"};
    QtDialogs dialogs;
    const std::pair<const char*, std::function<void(const QString&)>> kinds[] = {
        {"yes/no", [&](const QString& text) { dialogs.AskYesNo(nullptr, text); }},
        {"information", [&](const QString& text) { dialogs.ShowInformation(nullptr, text); }},
        {"error", [&](const QString& text) { dialogs.ShowError(nullptr, text); }},
        {"overwrite", [&](const QString& text) { dialogs.AskOverwrite(nullptr, text); }},
    };
    for (const QString& text : texts) {
        // Asserted first, so that the test really passes text that Qt would show as rich text.
        ASSERT_TRUE(Qt::mightBeRichText(text)) << text.toStdString();
        for (const auto& [kind, ask] : kinds) {
            QString shown;
            Qt::TextFormat format = Qt::AutoText;
            AnswerBox<bool>([&] { ask(text); return true; },
                            [&](QMessageBox& box) {
                                // qt_msgbox_label is the object name of the label that QMessageBox
                                // shows its text in.
                                auto* label = box.findChild<QLabel*>("qt_msgbox_label");
                                ASSERT_NE(label, nullptr);
                                shown = label->text();
                                format = label->textFormat();
                                // Escape closes each kind of box, whatever its buttons are.
                                QTest::keyClick(&box, Qt::Key_Escape);
                            });
            // Plain text, so the tags and the escaped "<" are shown as typed.
            EXPECT_EQ(format, Qt::PlainText) << kind << ": " << text.toStdString();
            EXPECT_EQ(shown, text) << kind;
        }
    }
}

// ------------------------------------------------------ real file dialogs

class FileDialogTest : public testing::Test {
protected:
    TempDir dir;
    // A path inside this test's temporary folder.
    QString In(const char* name) const { return QString::fromStdString(dir.File(name)); }
    QtDialogs dialogs;
};

// Each call gets a script of its own, gone before the next call opens.
TEST_F(FileDialogTest, SaveAddsTheDefaultSuffixOnlyWhenOneIsGiven)
{
    {
        // The script lives only for this call's block, so a leftover window of one call cannot be
        // answered by the next call's steps.
        ModalScript script({Choose(In("holiday"))});
        // Asked for "holiday" with the suffix "alb", the dialog returns "holiday.alb".
        EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Zendrik Files (*.alb)", "alb", false),
                  In("holiday.alb"));
        // The single step was used, so exactly one modal window came up.
        EXPECT_TRUE(script.Done());
    }
    {
        ModalScript script({Choose(In("copy"))});
        // With an empty suffix the name is returned as typed.
        EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Cascading Style Sheets (*.css);;All Files (*)",
                                          "", true),
                  In("copy"));
        EXPECT_TRUE(script.Done());
    }
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingOnlyWhenTold)
{
    // The file already exists for both calls below.
    dir.Write("album.alb", "x");
    {
        ModalScript script({Choose(In("album.alb"))});
        // With the last argument false, the existing file is accepted without a question, so the
        // script's one step is enough.
        EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Zendrik Files (*.alb)", "alb", false),
                  In("album.alb"));
        EXPECT_TRUE(script.Done());
    }
    {
        QString question;
        // With true, a question box comes up as a second modal window after the name is accepted;
        // the second step answers it with Yes.
        ModalScript script({Choose(In("album.alb")), [&](QWidget& modal) {
                                auto* box = qobject_cast<QMessageBox*>(&modal);
                                ASSERT_NE(box, nullptr);
                                question = box->text();
                                box->button(QMessageBox::Yes)->click();
                            }});
        EXPECT_EQ(dialogs.GetSaveFileName(nullptr, "Zendrik Files (*.alb)", "alb", true),
                  In("album.alb"));
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(question.contains("album.alb")) << question.toStdString();
    }
}

TEST_F(FileDialogTest, OpenTakesOnlyExistingFilesAndCancelGivesNothing)
{
    dir.Write("a.jpg", "x");
    dir.Write("b.jpeg", "x");
    {
        // Two quoted names typed at once into the given folder, as a multiple selection.
        ModalScript script({Choose("\"a.jpg\" \"b.jpeg\"", QString::fromStdString(dir.Str()))});
        QStringList chosen = dialogs.GetOpenFileNames(nullptr, "JPEG Image File (*.jpg *.jpeg)");
        // Sorted, because the test does not rely on the order in which the dialog returns the
        // files.
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, QStringList({In("a.jpg"), In("b.jpeg")}));
    }
    {
        // A missing file is not taken: the dialog stays until it is cancelled.
        ModalScript script({Choose(In("absent.css"))});
        // Once its one step has been used, the script rejects the dialog that is still open, so
        // the call returns an empty string instead of hanging.
        EXPECT_EQ(dialogs.GetOpenFileName(nullptr, "Cascading Style Sheets (*.css);;All Files (*)",
                                          ""),
                  QString());
        EXPECT_TRUE(script.Done());
    }
}

TEST_F(FileDialogTest, EachDialogStartsInTheFolderLastChosenInIt)
{
    // A dialog is known by its kind and its filter.
    const QString albums = "Zendrik Files (*.alb)";
    // A second filter, used by one open and one save dialog.
    const QString styles = "Cascading Style Sheets (*.css);;All Files (*)";
    struct Dialog {
        const char* folder;
        const char* file;
        // For a save dialog the file is not made, since saving takes a new name.
        bool exists; // what an open dialog takes
        std::function<QString()> run;
    };
    const Dialog all[] = {
        {"albums", "a.alb", true, [&] { return dialogs.GetOpenFileName(nullptr, albums, "alb"); }},
        {"saved", "b.alb", false,
         [&] { return dialogs.GetSaveFileName(nullptr, albums, "alb", false); }},
        {"photos", "c.jpg", true,
         [&] {
             // The first file chosen, or an empty string when none was.
             return dialogs.GetOpenFileNames(nullptr, "JPEG Image File (*.jpg *.jpeg)").value(0);
         }},
        {"styles", "d.css", true, [&] { return dialogs.GetOpenFileName(nullptr, styles, ""); }},
        {"copies", "e.css", false,
         [&] { return dialogs.GetSaveFileName(nullptr, styles, "", true); }},
    };
    // The file each dialog should return: its file in its own subfolder.
    auto path = [this](const Dialog& d) {
        return QString::fromStdString(dir.File(std::string(d.folder) + "/" + d.file));
    };

    // Used one after the other, each opens where the program was started,
    // not where the one before it was used.
    for (const Dialog& d : all) {
        SCOPED_TRACE(d.folder);
        // Each dialog gets a folder of its own, so that where it opens shows which choice it
        // remembered.
        std::filesystem::create_directory(dir.Path() / d.folder);
        if (d.exists)
            dir.Write(std::string(d.folder) + "/" + d.file, "x");
        QString startedIn;
        ModalScript script({[&](QWidget& modal) {
            // Read before the step changes folder, to see where the dialog opened.
            startedIn = qobject_cast<QFileDialog*>(&modal)->directory().absolutePath();
            // Gone to by the user, as the folder of another dialog would be.
            Choose(d.file, QString::fromStdString(dir.File(d.folder)))(modal);
        }});
        EXPECT_EQ(d.run(), path(d));
        // No dialog opened where the one before it was used.
        EXPECT_EQ(startedIn, QDir::currentPath());
    }

    // Each opens again on what was last chosen in it.
    for (const Dialog& d : all) {
        SCOPED_TRACE(d.folder);
        QString startedIn;
        QStringList selected;
        // Nothing is chosen this time; the dialog is only looked at.
        ModalScript script({LookAndCancel([&](QFileDialog& dialog) {
            startedIn = dialog.directory().absolutePath();
            selected = dialog.selectedFiles();
        })});
        EXPECT_EQ(d.run(), QString());
        // Each dialog reopens in the folder chosen in it in the first pass.
        EXPECT_EQ(startedIn, QString::fromStdString(dir.File(d.folder)));
        // And the file chosen last is already selected.
        EXPECT_EQ(selected, QStringList{path(d)});
    }
}

// ------------------------------------------- opening through the desktop

TEST(OpenOrTell, FilesAndAddressesReachTheShellApartAndFailuresAreToldOverTheOwner)
{
    TempDir work;
    WorkingFolder inWork(work.Path());
    // Read after inWork is made, so it names the temporary working folder.
    const QString cwd = QString::fromStdString(WorkingFolder::Current());
    struct Case {
        const char* name;
        std::function<void(Shell&, Dialogs&, QWidget*)> open;
        FakeShell::Kind kind;
        // Relative paths are expected joined to the working folder, with the double slash after
        // "http:" collapsed, as the last case shows.
        QString target; // as the shell gets it and the notice names it
    };
    const Case cases[] = {
        {"an address",
         [](Shell& shell, Dialogs& dialogs, QWidget* owner) {
             OpenAddressOrTell(shell, dialogs, owner, QUrl("http://www.zendrik.example/"));
         },
         FakeShell::Address, "http://www.zendrik.example/"},
        {"a mailto: address",
         [](Shell& shell, Dialogs& dialogs, QWidget* owner) {
             OpenAddressOrTell(shell, dialogs, owner, QUrl("mailto:authors@zendrik.example"));
         },
         FakeShell::Address, "mailto:authors@zendrik.example"},
        {"an absolute file",
         [](Shell& shell, Dialogs& dialogs, QWidget* owner) {
             OpenFileOrTell(shell, dialogs, owner, "/opt/zendrik/help/index.html");
         },
         FakeShell::File, "/opt/zendrik/help/index.html"},
        // A folder named like an address is still a folder, in the working
        // folder where a run writes a relative output folder.
        {"a relative file named like an address",
         [](Shell& shell, Dialogs& dialogs, QWidget* owner) {
             OpenFileOrTell(shell, dialogs, owner, "http://attacker.example/x/index.html");
         },
         FakeShell::File, cwd + "/http:/attacker.example/x/index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run with a shell that opens the target and with one that fails.
        for (bool fails : {false, true}) {
            FakeShell shell;
            shell.fails = fails;
            FakeDialogs dialogs;
            QWidget owner;
            c.open(shell, dialogs, &owner);
            // In both runs the shell gets exactly one request, of the right kind and with the
            // owner window.
            EXPECT_EQ(shell.opened, QStringList{c.target});
            EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>{c.kind});
            EXPECT_EQ(shell.owners, std::vector<QWidget*>{&owner});
            // A successful open shows no box.
            if (!fails) {
                EXPECT_TRUE(dialogs.shown.empty());
                continue;
            }
            // A failure is told in one information box over the owner, naming the target the way
            // the shell got it.
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, "information");
            EXPECT_EQ(dialogs.shown[0].text,
                      "Zendrik could not open \"" + c.target + "\": no program is set up to open it.");
            EXPECT_EQ(dialogs.shown[0].parent, &owner);
        }
    }
}

TEST(LocalFileUrl, EveryPathBecomesAFileUrlInTheWorkingFolderWhenRelative)
{
    TempDir work;
    WorkingFolder inWork(work.Path());
    const QString cwd = QString::fromStdString(WorkingFolder::Current());
    // Every input is taken as a path, even one that looks like an address: relative paths are
    // joined to the working folder and runs of slashes are collapsed. "#" and "?" stay part of the
    // file name.
    const std::pair<QString, QString> cases[] = {
        {"http://attacker.example/x/Holiday/index.html",
         cwd + "/http:/attacker.example/x/Holiday/index.html"},
        {"mailto:someone@example.org", cwd + "/mailto:someone@example.org"},
        {"file:///etc/passwd", cwd + "/file:/etc/passwd"},
        {"Holiday/index.html", cwd + "/Holiday/index.html"},
        {"/srv/sites//Holiday/index.html", "/srv/sites/Holiday/index.html"},
        {"/srv/a b/#1?.html", "/srv/a b/#1?.html"},
    };
    for (const auto& [path, file] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(AbsoluteFilePath(path), file);
        // The resulting URL is always a local file URL with no host, and it leads back to the same
        // path.
        const QUrl url = LocalFileUrl(path);
        EXPECT_EQ(url.scheme(), "file");
        EXPECT_TRUE(url.host().isEmpty());
        EXPECT_EQ(url.toLocalFile(), file);
    }
    // Blanks, "#" and "?" are percent-encoded, so they cannot be read as a query or fragment.
    EXPECT_EQ(LocalFileUrl("/srv/a b/#1?.html").toString(QUrl::FullyEncoded),
              "file:///srv/a%20b/%231%3F.html");
}

TEST(OpenHelpPage, PagesOpenFromTheHelpFolderBesideTheProgram)
{
    const QString notFound = "The help file for could not be found. Please re-install Zendrik "
                             "to correct this problem.";
    struct Case {
        std::vector<const char*> installed; // pages in help/
        const char* page;
        bool opens;
    };
    // A page opens only when both it and index.html are in the help folder; otherwise the
    // not-found notice is shown and nothing is opened.
    const Case cases[] = {
        {{"index.html", "upload.html"}, "index.html", true},
        {{"index.html", "upload.html"}, "upload.html", true},
        {{"index.html"}, "upload.html", false},
        {{"upload.html"}, "upload.html", false}, // the help is incomplete
        {{}, "index.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A fresh program folder per case, with only the pages that the case installs.
        TempDir programDir;
        std::filesystem::create_directory(programDir.Path() / "help");
        for (const char* page : c.installed)
            programDir.Write(std::string("help/") + page, "<html></html>");
        FakeShell shell;
        FakeDialogs dialogs;
        MemoryRegistryKey registry;
        // The trailing slash matches the program folder form that Services is given elsewhere.
        const Services services{dialogs, shell, registry, programDir.Str() + "/"};
        QWidget owner;

        OpenHelpPage(services, &owner, c.page);
        const QString page = QString::fromStdString(programDir.File(std::string("help/") + c.page));
        if (c.opens) {
            EXPECT_EQ(shell.opened, QStringList{page});
            EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>{FakeShell::File});
            EXPECT_EQ(shell.owners, std::vector<QWidget*>{&owner});
            EXPECT_TRUE(dialogs.shown.empty());
            // The desktop has no program for it.
            shell.fails = true;
            OpenHelpPage(services, &owner, c.page);
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, CannotOpenText(page));
        } else {
            EXPECT_TRUE(shell.opened.isEmpty());
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, "information");
            EXPECT_EQ(dialogs.shown[0].text, notFound);
            EXPECT_EQ(dialogs.shown[0].parent, &owner);
        }
    }
}

// ------------------------------------------------- the default error handler

// The application's error boxes go to a fake that lives as long as the
// application does.
class DefaultErrorHandler : public testing::Test {
protected:
    // A function-local static, so the fake is made on first use and outlives every test, since the
    // application keeps using it after each test ends.
    static FakeDialogs& Errors()
    {
        static FakeDialogs errors;
        return errors;
    }
    void SetUp() override
    {
        // Cleared per test, because the same fake collects boxes for all tests.
        Errors().shown.clear();
        // Installed anew, because a test may have swapped in a different fake.
        App().SetDialogs(Errors());
    }
    static ZendrikApplication& App() { return *static_cast<ZendrikApplication*>(qApp); }
    // The texts of the boxes shown so far; every one of them must be an error box.
    static QStringList ErrorTexts()
    {
        QStringList texts;
        for (const auto& box : Errors().shown) {
            EXPECT_EQ(box.kind, "error");
            texts << box.text;
        }
        return texts;
    }
};

TEST_F(DefaultErrorHandler, AnExceptionInAClickHandlerBecomesOneErrorBoxAndTheProgramGoesOn)
{
    QPushButton button("Go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        // Thrown through Qt's event dispatch to reach the application's default handler.
        throw std::runtime_error("Could not create directory");
    });
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    // The handler shows the message as an error box, with the full stop that ErrorText adds after
    // a letter.
    EXPECT_EQ(ErrorTexts(), QStringList{"Could not create directory."});

    // The button still works and the next failure is reported in its turn.
    QTest::mouseClick(&button, Qt::LeftButton);
    // Both clicks ran, so the first exception did not disable the button or stop the program.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ErrorTexts(),
              QStringList({"Could not create directory.", "Could not create directory."}));
}

TEST_F(DefaultErrorHandler, ATimerStepThatThrowsIsReportedInTheCodePagesText)
{
    bool ran = false;
    // An exception from a queued timer, outside any click.
    QTimer::singleShot(0, [&] {
        ran = true;
        throw std::runtime_error("Caf\xE9 is closed.");
    });
    // QTRY_VERIFY spins the event loop until the timer has run.
    QTRY_VERIFY(ran);
    // The message's code-page byte reaches the box converted to its character.
    EXPECT_EQ(ErrorTexts(), QStringList{QString::fromUtf8("Caf\u00e9 is closed.")});
}

TEST_F(DefaultErrorHandler, SomethingThatIsNoStandardExceptionStillGetsABox)
{
    QPushButton button("Go");
    // A thrown int has no message to show.
    QObject::connect(&button, &QPushButton::clicked, [] { throw 42; });
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(ErrorTexts().size(), 1);
    // A box is still shown, with a message of its own.
    EXPECT_FALSE(ErrorTexts().front().isEmpty());
}

// An error box that raises an error of its own while it is up, as a timer
// firing inside the box's message loop would.
class ThrowingErrorBox : public FakeDialogs {
public:
    // Records the box, raises an error from a click while the box is still being shown, then fails
    // itself.
    void ShowError(QWidget* parent, const QString& text) override
    {
        FakeDialogs::ShowError(parent, text);
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked,
                         [] { throw std::runtime_error("again"); });
        QTest::mouseClick(&button, Qt::LeftButton);
        throw std::runtime_error("the box itself failed");
    }
};

TEST_F(DefaultErrorHandler, AnErrorWhileTheErrorBoxIsUpOpensNoFurtherBox)
{
    // Static, so it outlives this test while the application holds on to it.
    static ThrowingErrorBox box;
    box.shown.clear();
    App().SetDialogs(box);

    QPushButton button("Go");
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("first"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    // Only the first error got a box; neither the nested click's error nor the box's own failure
    // opened another.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown.front().text, "first.");

    // Once the box is gone, the next error is shown again.
    QTest::mouseClick(&button, Qt::LeftButton);
    // A later error is shown again, so the guard lasts only while a box is up.
    EXPECT_EQ(box.shown.size(), 2u);
    // Puts back the shared fake for the tests that follow.
    App().SetDialogs(Errors());
}

} // namespace
