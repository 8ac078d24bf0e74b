#include "qtplatform.h"

#include "codepage.h"
#include "files.h"
#include "inifile.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QShortcutEvent>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <utility>

// The Qt resource file lives in a static library: nothing refers to its
// object file, so the linker would drop it unless it is pulled in by name.
// Q_INIT_RESOURCE must stand outside any namespace.
static void InitZendrikResources()
{
    Q_INIT_RESOURCE(zendrik);
}

namespace zendrik {

namespace {

const QString kCaption = QStringLiteral("Zendrik");
const QString kHelpNotFound = QStringLiteral(
    "The help file for could not be found. Please re-install Zendrik to correct this problem.");

// A message box whose text is shown as given, never guessed to be HTML.
class PlainMessageBox : public QMessageBox {
public:
    PlainMessageBox(Icon icon, const QString& caption, const QString& text,
                    StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, caption, QString(), buttons, parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};

int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                   QMessageBox::StandardButtons buttons)
{
    PlainMessageBox box(icon, kCaption, text, buttons, parent);
    return box.exec();
}

// The overwrite question tells the close box apart from its buttons: the
// generator treats a closed box differently from an answer.
class OverwriteBox : public PlainMessageBox {
public:
    using PlainMessageBox::PlainMessageBox;
    bool ClosedByCloseBox() const { return FClosedByCloseBox; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // QMessageBox turns a close into a click of its escape button; a
        // close that comes before any click is the close box.
        if (clickedButton() == nullptr)
            FClosedByCloseBox = true;
        PlainMessageBox::closeEvent(event);
    }

private:
    bool FClosedByCloseBox = false;
};

struct FileDialogSetup {
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode acceptMode;
    QString filter;
    QString defaultSuffix;
    bool confirmOverwrite;
};

QStringList RunFileDialog(QWidget* parent, const FileDialogSetup& setup, QString& lastChosen)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(setup.mode);
    dialog.setAcceptMode(setup.acceptMode);
    dialog.setNameFilter(setup.filter);
    dialog.setDefaultSuffix(setup.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
    // Qt would open every dialog in the folder that any file dialog was last
    // used in, even by an earlier run; each of ours has its own.
    if (lastChosen.isEmpty()) {
        dialog.setDirectory(QDir::currentPath());
    } else {
        dialog.setDirectory(QFileInfo(lastChosen).absolutePath());
        dialog.selectFile(lastChosen);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        lastChosen = chosen.front();
    return chosen;
}

QString RegistryKeyName(const std::string& subKey, const std::string& name)
{
    if (subKey.empty())
        return FromCore(name);
    return FromCore(subKey) + QLatin1Char('/') + FromCore(name);
}

// A key press that would type the text of an Alt chord. Qt's edits insert
// the letter of Alt+letter when no access key or menu took the chord; on the
// desktop these windows follow, Alt with a letter never types. AltGr does
// type: under X it comes as Qt's group switch, not as Alt, and Windows
// reports it as Ctrl+Alt. An open menu reads the letter of Alt+letter as the
// key of one of its items, so menus keep it.
bool IsAltChordText(const QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->modifiers().testFlag(Qt::AltModifier)
           && !key->modifiers().testFlag(Qt::ControlModifier) && !key->text().isEmpty()
           && !qobject_cast<const QMenu*>(receiver) && !qobject_cast<const QMenuBar*>(receiver);
}

// The same key press without its text: no edit inserts anything, while a
// control that acts on the key itself still sees it.
class KeyWithoutText : public QKeyEvent {
public:
    explicit KeyWithoutText(const QKeyEvent& key) : QKeyEvent(key) { m_text.clear(); }
};

// The access key of a control that takes one: a button's, or that of a
// label which names a focus control; none for any other control.
QKeySequence AccessKeyOf(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->shortcut();
    if (const auto* label = qobject_cast<const QLabel*>(&control); label && label->buddy())
        return QKeySequence::mnemonic(label->text());
    return {};
}

// A control takes its access key while it is shown and enabled; a label
// only while the control it names could take the focus.
bool TakesAccessKey(const QWidget& control)
{
    if (!control.isVisible() || !control.isEnabled())
        return false;
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->buddy() && label->buddy()->isVisible() && label->buddy()->isEnabled();
    return true;
}

// The first control of a window, in control order, that takes the key.
// Control order is the order the controls were made in, each control's own
// controls before the next: a wizard page's controls, inside its notebook,
// come before the wizard's buttons below it.
QWidget* AccessKeyOwner(const QWidget& parent, const QKeySequence& key)
{
    for (QObject* child : parent.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        if (AccessKeyOf(*control) == key && TakesAccessKey(*control))
            return control;
        if (QWidget* owner = AccessKeyOwner(*control, key))
            return owner;
    }
    return nullptr;
}

// What a control does with its access key, as Qt does with a key of its
// own: a label hands the focus to the control it names, a button takes the
// focus where it takes any; either is pressed when it is a button.
void TakeAccessKey(QWidget& owner)
{
    auto* label = qobject_cast<QLabel*>(&owner);
    QWidget* target = label ? label->buddy() : &owner;
    if (target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::ShortcutFocusReason);
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->animateClick();
}

// An access key that more than one control of the window has. Qt hands such
// a key to each of them in turn, and only moves the focus: a second press of
// a label's key would put the focus on a button, which Enter then presses.
// Here the first control in control order takes it, every time, and does
// what it does with a key of its own.
bool GiveSharedAccessKey(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::Shortcut || !receiver->isWidgetType())
        return false;
    const auto* shortcut = static_cast<const QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous())
        return false;
    QWidget* owner = AccessKeyOwner(*static_cast<QWidget*>(receiver)->window(), shortcut->key());
    if (!owner)
        return false;
    TakeAccessKey(*owner);
    return true;
}

} // namespace

// ---------------------------------------------------------------- QtDialogs

bool QtDialogs::AskYesNo(QWidget* parent, const QString& text)
{
    return ShowMessageBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void QtDialogs::ShowInformation(QWidget* parent, const QString& text)
{
    ShowMessageBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void QtDialogs::ShowError(QWidget* parent, const QString& text)
{
    ShowMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

OverwriteAnswer QtDialogs::AskOverwrite(QWidget* parent, const QString& text)
{
    OverwriteBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                     QMessageBox::NoButton, parent);
    // One role for all four keeps them in the order they are added; the
    // standard buttons would be regrouped by role.
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::ActionRole);
    QPushButton* noToAll = box.addButton(QStringLiteral("N&o to All"), QMessageBox::ActionRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("Yes to &All"), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();

    if (box.ClosedByCloseBox())
        return OverwriteAnswer::Closed;
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return OverwriteAnswer::Yes;
    if (clicked == noToAll)
        return OverwriteAnswer::NoToAll;
    if (clicked == yesToAll)
        return OverwriteAnswer::YesToAll;
    if (clicked == no)
        return OverwriteAnswer::No;
    return OverwriteAnswer::Closed;
}

QStringList QtDialogs::GetOpenFileNames(QWidget* parent, const QString& filter)
{
    FileDialogSetup setup{QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, filter, {}, false};
    return RunFileDialog(parent, setup, FLastChosen[QStringLiteral("open-many:") + filter]);
}

QString QtDialogs::GetOpenFileName(QWidget* parent, const QString& filter,
                                   const QString& defaultSuffix)
{
    FileDialogSetup setup{QFileDialog::ExistingFile, QFileDialog::AcceptOpen, filter,
                          defaultSuffix, false};
    const QStringList chosen =
        RunFileDialog(parent, setup, FLastChosen[QStringLiteral("open:") + filter]);
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString QtDialogs::GetSaveFileName(QWidget* parent, const QString& filter,
                                   const QString& defaultSuffix, bool confirmOverwrite)
{
    FileDialogSetup setup{QFileDialog::AnyFile, QFileDialog::AcceptSave, filter, defaultSuffix,
                          confirmOverwrite};
    const QStringList chosen =
        RunFileDialog(parent, setup, FLastChosen[QStringLiteral("save:") + filter]);
    return chosen.isEmpty() ? QString() : chosen.front();
}

// ------------------------------------------------------------- DesktopShell

bool DesktopShell::OpenFile(QWidget*, const QString& path)
{
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

bool DesktopShell::OpenAddress(QWidget*, const QUrl& address)
{
    return QDesktopServices::openUrl(address);
}

QString AbsoluteFilePath(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path)));
}

QUrl LocalFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(AbsoluteFilePath(path));
}

QString CannotOpenText(const QString& target)
{
    return QStringLiteral("Zendrik could not open \"%1\": no program is set up to open it.")
        .arg(target);
}

void OpenFileOrTell(Shell& shell, Dialogs& dialogs, QWidget* owner, const QString& path)
{
    const QString absolute = AbsoluteFilePath(path);
    if (!shell.OpenFile(owner, absolute))
        dialogs.ShowInformation(owner, CannotOpenText(QDir::toNativeSeparators(absolute)));
}

void OpenAddressOrTell(Shell& shell, Dialogs& dialogs, QWidget* owner, const QUrl& address)
{
    if (!shell.OpenAddress(owner, address))
        dialogs.ShowInformation(owner, CannotOpenText(address.toString()));
}

void OpenHelpPage(const Services& services, QWidget* owner, const QString& page)
{
    const std::string folder = services.programDirectory + "help" + files::PathDelimiter;
    const std::string path = folder + ToCore(page);
    if (!files::FileExists(folder + "index.html") || !files::FileExists(path)) {
        services.dialogs.ShowInformation(owner, kHelpNotFound);
        return;
    }
    OpenFileOrTell(services.shell, services.dialogs, owner, FromCore(path));
}

// ----------------------------------------------------- QSettingsRegistryKey

QSettingsRegistryKey::QSettingsRegistryKey()
#ifdef Q_OS_WIN
    // Named by its path: an organisation without an application name would
    // be "Software\Zendrik\OrganizationDefaults", with the machine-wide key
    // behind it.
    : FSettings(std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Zendrik"),
                                            QSettings::NativeFormat))
#else
    // No application name: "Zendrik.conf" in the configuration folder.
    : FSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Zendrik"), QString()))
#endif
{
    // Only the user's own key counts, never system-wide defaults behind it.
    FSettings->setFallbacksEnabled(false);
}

QSettingsRegistryKey::QSettingsRegistryKey(const QString& fileName)
    : FSettings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

std::optional<std::string> QSettingsRegistryKey::ReadValue(const std::string& subKey,
                                                           const std::string& name) const
{
    const QVariant value = FSettings->value(RegistryKeyName(subKey, name));
    // Every value is written as a string; anything else (a list, a number
    // stored by another program) counts as absent.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return ToCore(value.toString());
}

void QSettingsRegistryKey::WriteValue(const std::string& subKey, const std::string& name,
                                      const std::string& value)
{
    FSettings->setValue(RegistryKeyName(subKey, name), FromCore(value));
    FSettings->sync();
}

int ReadRegistryInteger(const RegistryKey& key, const std::string& subKey, const std::string& name,
                        int defaultValue)
{
    const std::optional<std::string> text = key.ReadValue(subKey, name);
    if (!text)
        return defaultValue;
    return ParseInteger(*text, /*allowBareX*/ true).value_or(defaultValue);
}

bool ReadRegistryBool(const RegistryKey& key, const std::string& subKey, const std::string& name,
                      bool defaultValue)
{
    return ReadRegistryInteger(key, subKey, name, defaultValue ? 1 : 0) != 0;
}

// --------------------------------------------------------------------- text

std::string ToCore(const QString& text)
{
    return codepage::FromUtf8(text.toStdString());
}

QString FromCore(const std::string& text)
{
    return QString::fromStdString(codepage::ToUtf8(text));
}

std::optional<std::string> PathToCore(const QString& path)
{
    return codepage::FromUtf8Exact(path.toStdString());
}

QString UnusableFileNameText(const QString& path)
{
    return QStringLiteral("Zendrik cannot use the file \"%1\": its name contains characters "
                          "outside the program's character set.")
        .arg(path);
}

std::optional<std::string> UsableFileName(Dialogs& dialogs, QWidget* parent, const QString& path)
{
    std::optional<std::string> fileName = PathToCore(path);
    if (!fileName)
        dialogs.ShowError(parent, UnusableFileNameText(path));
    return fileName;
}

QString EditorText(const QPlainTextEdit& editor)
{
    QString text = editor.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back().isLetterOrNumber())
        return message + QLatin1Char('.');
    return message;
}

// ------------------------------------------------------------------ windows

QColor ColorFromWindows(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor ColorToWindows(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QFont LayoutFont(const QString& family, int pixelHeight, QFont::StyleHint fallback)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setStyleHint(fallback);
    return font;
}

void SubstituteLayoutFonts()
{
    // Liberation Sans, Arial's metric twin, comes within a few pixels of
    // Tahoma in the layouts' captions, also at the miniature pages' tiny
    // sizes; the default sans-serif face is about a fifth wider. "MS Shell
    // Dlg 2" is Tahoma wherever Tahoma is installed.
    const QString sans = QStringLiteral("Liberation Sans");
    const QString tahoma = QStringLiteral("Tahoma");
    const std::pair<QString, QStringList> substitutes[] = {
        {tahoma, {sans}},
        {QStringLiteral("MS Shell Dlg 2"), {tahoma, sans}},
        {QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")}},
    };
    for (const auto& [family, faces] : substitutes)
        if (!QFontDatabase::hasFamily(family))
            QFont::insertSubstitutions(family, faces);
}

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void CenterOnDesktop(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->move(screen->geometry().center() - window->rect().center());
}

void EnableControl(QWidget* control, bool enabled)
{
    if (!enabled) {
        QWidget* window = control->window();
        QWidget* focus = window->focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus)))
            window->setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(enabled);
}

// ------------------------------------------------------- ZendrikApplication

ZendrikApplication::ZendrikApplication(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), FDialogs(&dialogs)
{
    InitZendrikResources();
    SubstituteLayoutFonts();
    setApplicationName(QStringLiteral("Zendrik"));
    setOrganizationName(QStringLiteral("Zendrik"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/zendrik.svg")));
}

bool ZendrikApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        if (GiveSharedAccessKey(receiver, event))
            return true;
        if (IsAltChordText(receiver, event)) {
            KeyWithoutText key(*static_cast<QKeyEvent*>(event));
            const bool handled = QApplication::notify(receiver, &key);
            event->setAccepted(key.isAccepted());
            return handled;
        }
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // The core's messages are in the code page.
        ReportError(FromCore(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("An unexpected error occurred"));
    }
    // The event counts as handled: it must not travel on to the parent.
    return true;
}

void ZendrikApplication::ReportError(const QString& message)
{
    if (FReporting) {
        qWarning("Zendrik: %s", qUtf8Printable(ErrorText(message)));
        return;
    }
    FReporting = true;
    try {
        FDialogs->ShowError(activeWindow(), ErrorText(message));
    } catch (...) {
        qWarning("Zendrik: the error box failed: %s", qUtf8Printable(ErrorText(message)));
    }
    FReporting = false;
}

} // namespace zendrik
