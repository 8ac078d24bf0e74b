#pragma once

#include "albumclasses.h"
#include "registry.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QUrl;
class QWidget;

// The seams between the windows and the desktop: message boxes, file
// dialogs, the shell, the per-user settings key and the text conversion at
// the boundary to the core. The windows reach the desktop only through
// these, so that a test can answer in the user's place.

namespace zendrik {

// Message boxes and file dialogs. Every message box is captioned "Zendrik"
// except the overwrite question, captioned "Warning". Every box shows its
// text exactly as given: a title or path that looks like HTML stays as typed.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Yes and No with the question icon; true only for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    // OK with the information icon.
    virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
    // OK with the stop icon: how an error reaches the user.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // Yes, No, No to All, Yes to All with the warning icon; Yes is the
    // default button and No the cancel button.
    virtual OverwriteAnswer AskOverwrite(QWidget* parent, const QString& text) = 0;

    // File dialogs; an empty result (or list) means cancelled. `filter` is in
    // Qt's form, "JPEG Image File (*.jpg *.jpeg)". `defaultSuffix` is added to
    // a name typed without an extension.
    virtual QStringList GetOpenFileNames(QWidget* parent, const QString& filter) = 0;
    virtual QString GetOpenFileName(QWidget* parent, const QString& filter,
                                    const QString& defaultSuffix = {}) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const QString& filter,
                                    const QString& defaultSuffix, bool confirmOverwrite) = 0;
};

// Opens a local file or an address with the desktop's handler for it. The two
// never mix: a file is opened as a file whatever its name looks like (an
// output folder typed as "http://host/x" is the folders "http:", "host" and
// "x"), and only the program's own links, built in, are addresses.
class Shell {
public:
    virtual ~Shell() = default;
    // `path` is a local file's absolute path; false when the desktop could
    // not open it.
    virtual bool OpenFile(QWidget* owner, const QString& path) = 0;
    // `address` is one of the program's own web pages or its mailto: link;
    // false when the desktop could not open it.
    virtual bool OpenAddress(QWidget* owner, const QUrl& address) = 0;
};

// What the windows are handed at start.
struct Services {
    Dialogs& dialogs;
    Shell& shell;
    RegistryKey& registry;
    // The program's folder, ending in a path delimiter, in the code page.
    std::string programDirectory;
};

// The real message boxes and dialogs.
class QtDialogs : public Dialogs {
public:
    bool AskYesNo(QWidget* parent, const QString& text) override;
    void ShowInformation(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    OverwriteAnswer AskOverwrite(QWidget* parent, const QString& text) override;
    QStringList GetOpenFileNames(QWidget* parent, const QString& filter) override;
    QString GetOpenFileName(QWidget* parent, const QString& filter,
                            const QString& defaultSuffix) override;
    QString GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                            bool confirmOverwrite) override;

private:
    // Each file dialog opens on what was last chosen in it during the run,
    // in that file's folder; a dialog is known by its kind and its filter.
    // A dialog not used yet opens in the working folder, never in a folder
    // another dialog was last used in.
    std::map<QString, QString> FLastChosen;
};

// The desktop's handler, through QDesktopServices (xdg-open on Linux).
class DesktopShell : public Shell {
public:
    bool OpenFile(QWidget* owner, const QString& path) override;
    bool OpenAddress(QWidget* owner, const QUrl& address) override;
};

// A local path made absolute against the working folder, where a relative
// path was written, with doubled and trailing delimiters removed.
QString AbsoluteFilePath(const QString& path);
// The file URL of a local path, made absolute as above.
QUrl LocalFileUrl(const QString& path);

// Open a local file or one of the program's own addresses through the shell;
// when the desktop cannot open it, tell the user in an information box
// captioned "Zendrik" what could not be opened and why (no program is set up
// to open it). A file is named by its absolute path, in the box as well.
void OpenFileOrTell(Shell& shell, Dialogs& dialogs, QWidget* owner, const QString& path);
void OpenAddressOrTell(Shell& shell, Dialogs& dialogs, QWidget* owner, const QUrl& address);

// The information box's text for a target the desktop could not open.
QString CannotOpenText(const QString& target);

// Opens a page of the help installed beside the program (`page` is a file
// name inside help/, e.g. "index.html" or "upload.html") as a local file;
// when help/index.html or the page is missing, shows the "could not be
// found" notice instead; a failed open is told as OpenFileOrTell does.
void OpenHelpPage(const Services& services, QWidget* owner, const QString& page);

// The per-user key on QSettings in native format: the registry on Windows,
// an INI file in the user's configuration folder elsewhere. Values are
// strings in the code page.
class QSettingsRegistryKey : public RegistryKey {
public:
    QSettingsRegistryKey();
    // A key kept in the given file instead, for tests.
    explicit QSettingsRegistryKey(const QString& fileName);

    std::optional<std::string> ReadValue(const std::string& subKey,
                                         const std::string& name) const override;
    void WriteValue(const std::string& subKey, const std::string& name,
                    const std::string& value) override;

private:
    std::unique_ptr<QSettings> FSettings;
};

// Registry numbers: optional leading blanks and sign, decimal, or
// hexadecimal after "$", "x" or "0x"; anything else gives the default.
int ReadRegistryInteger(const RegistryKey& key, const std::string& subKey, const std::string& name,
                        int defaultValue);
bool ReadRegistryBool(const RegistryKey& key, const std::string& subKey, const std::string& name,
                      bool defaultValue);

// Text crossing into the core: the code page, "?" for what it lacks.
std::string ToCore(const QString& text);
QString FromCore(const std::string& text);
// A file name crossing into the core: nothing when the code page cannot hold
// it (the caller refuses such a file with a clear message).
std::optional<std::string> PathToCore(const QString& path);

// The message for a file whose name the code page cannot hold.
QString UnusableFileNameText(const QString& path);

// A file name the user chose, crossing into the core: nothing after telling
// the user, in an error box, that this program cannot use it.
std::optional<std::string> UsableFileName(Dialogs& dialogs, QWidget* parent, const QString& path);

// The text of a multi-line editor as typed, lines ending in "\n". Its plain
// text form would turn every no-break space into a blank.
QString EditorText(const QPlainTextEdit& editor);

// The error box's text: the message, with a full stop added when it ends in
// a letter or a digit.
QString ErrorText(const QString& message);

// Windows colour values (0x00BBGGRR, the high byte ignored) and QColor.
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
QColor ColorFromWindows(TColor color);
TColor ColorToWindows(const QColor& color);

// A font of a window layout, asked for by name and pixel height. Where the
// system lacks the family, the face SubstituteLayoutFonts names stands in;
// the hint picks the fallback only where that is missing too.
QFont LayoutFont(const QString& family, int pixelHeight,
                 QFont::StyleHint fallback = QFont::SansSerif);

// The layouts are measured in Tahoma ("MS Shell Dlg 2" is the same face) and
// Courier New. Where the system lacks one of them, a face of nearly the same
// widths stands in for it, so that captions fit their controls: Liberation
// Sans for Tahoma, Liberation Mono for Courier New (Debian's
// fonts-liberation2). Run once at start, before any window is made.
void SubstituteLayoutFonts();

// A label that shows its text exactly as given. A plain QLabel guesses rich
// text, and a title such as "Trip <b>2005</b>" would lose its tags.
QLabel* PlainLabel(const QString& text, QWidget* parent);

// Places a window of fixed size in the middle of its screen.
void CenterOnDesktop(QWidget* window);

// Enables or disables a control. Qt hands the focus of a control that is
// disabled to the next control in the tab order, often a button, which
// Enter or Space would then press although the user never chose it. Here
// the window itself takes the focus first: Enter then reaches only the
// default button, and only while that is enabled.
void EnableControl(QWidget* control, bool enabled);

// The application, whose event dispatch is the program's default error
// handler: an exception that an event handler does not catch is shown in the
// error box, and the program goes on. Its dispatch also takes the text out
// of an Alt chord that no access key or menu took, so that Alt with a letter
// never types in any window; AltGr types as usual. An access key that several
// controls of a window have goes to the first of them in control order, each
// time it is pressed.
class ZendrikApplication : public QApplication {
public:
    ZendrikApplication(int& argc, char** argv, Dialogs& dialogs);
    bool notify(QObject* receiver, QEvent* event) override;
    void SetDialogs(Dialogs& dialogs) { FDialogs = &dialogs; }

private:
    void ReportError(const QString& message);

    Dialogs* FDialogs;
    // Set while the error box is up, so that an error raised meanwhile does
    // not open box after box.
    bool FReporting = false;
};

} // namespace zendrik
