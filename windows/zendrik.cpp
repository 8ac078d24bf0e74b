// The program: the application, the desktop's services and the main window,
// which runs until it is closed.

#include "main.h"
#include "qtplatform.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <exception>
#include <memory>
#include <string>

namespace {

// The program's folder, ending in a path delimiter, in the code page. A
// folder whose name the code page cannot hold keeps its characters as "?":
// nothing is then found beside the program, so the built-in stylesheet, no
// tips and no help file are used, and saving the stylesheet template reports
// the folder it cannot write to.
std::string ProgramDirectory()
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return zendrik::PathToCore(folder).value_or(zendrik::ToCore(folder));
}

} // namespace

int main(int argc, char** argv)
{
    // A file size limit then fails the write that meets it with "File too
    // large", which the program reports as it reports a full disk, instead of
    // ending the program without a word. The choice belongs to the program,
    // not to the files layer: a signal's handling is the whole process's,
    // and in-place writes check the limit themselves before they change a
    // byte.
    std::signal(SIGXFSZ, SIG_IGN);
    zendrik::QtDialogs dialogs;
    // Names the application "Zendrik". Qt keeps no help file name of its
    // own: help is opened through the shell.
    zendrik::ZendrikApplication application(argc, argv, dialogs);
    zendrik::DesktopShell shell;
    zendrik::QSettingsRegistryKey registry;
    const zendrik::Services services{dialogs, shell, registry, ProgramDirectory()};

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    std::unique_ptr<zendrik::TfrmZendrik> window;
    try {
        window = std::make_unique<zendrik::TfrmZendrik>(services, arguments);
    } catch (const std::exception& error) {
        // The window cannot run without its global settings: say why they
        // could not be read, and end.
        dialogs.ShowError(nullptr, zendrik::ErrorText(zendrik::FromCore(error.what())));
        return 1;
    }
    window->show();
    return application.exec();
}
