#include "generate.h"

#include "files.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <filesystem>
#include <stdexcept>
#include <system_error>

// The generation run: Finish checks and prepares, then every tick of the
// timer does one step, in album order: each photo's images, then each
// photo's page, then the stylesheet and the index pages. Between ticks the
// window paints its progress and answers the user, who may close it.

namespace zendrik {

namespace {

const QString kNoPhotos = QStringLiteral("There are no photographs in this album to generate.");
const QString kNoOutputDirectory =
    QStringLiteral("Please choose the folder to generate the album into.");
const QString kCancelling = QStringLiteral("Cancelling...");

QString FolderExistsQuestion(const std::string& folder)
{
    return QStringLiteral("The output folder '") + FromCore(folder)
           + QStringLiteral("' already exists and may have files in it. Would you like to "
                            "continue anyway?");
}

// The folder with every missing parent; false when that fails.
bool ForceDirectories(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(files::ToOsPath(folder), error);
    return !error && files::DirectoryExists(folder);
}

} // namespace

OverwriteAnswer DialogsOverwritePrompt::Ask(const std::string& text)
{
    return FDialogs.AskOverwrite(FParent, FromCore(text));
}

void TfrmGenerate::btnFinishClick()
{
    const int count = FAlbum->GetPhotoCount();
    if (count == 0) {
        FServices.dialogs.ShowInformation(this, kNoPhotos);
        return;
    }
    // The folder tree had no folder to offer: there is nowhere to generate to.
    if (FAlbum->GetOutputDirectory().empty()) {
        FServices.dialogs.ShowInformation(this, kNoOutputDirectory);
        return;
    }
    ApplyToAlbum();
    FAlbum->ResetOverwritePrompts();
    // A link in place of the album folder or its photo folder is refused
    // before the question, so that nothing is written through it; and again
    // after the answer, which may come long after a link took a folder's
    // place. The album copy is then read and written in the folder as it is
    // opened by its own name, never through a link.
    FAlbum->CheckSiteFolders();
    const std::string folder = FAlbum->GetAlbumDirectory();
    if (files::DirectoryExists(folder)) {
        if (!FServices.dialogs.AskYesNo(this, FolderExistsQuestion(folder)))
            return;
        FAlbum->CheckSiteFolders();
    }
    if (!ForceDirectories(folder))
        throw std::runtime_error("Could not create directory");
    // The copy is part of the site; it becomes the album's file all the same,
    // and the main window's later saves of it keep the site's rules.
    FAlbum->SaveToFile(folder + files::PathDelimiter + FAlbum->GetFolderName() + ".alb",
                       files::DocumentKind::Site);

    SetPageIndex(kGeneratingPage);
    EnableControl(btnFinish, false);
    FImageIndex = 0;
    FPageIndex = 0;
    pbImageProgress->setRange(0, count);
    pbImageProgress->setValue(0);
    pbPageProgress->setRange(0, count + 1);
    pbPageProgress->setValue(0);
    FGenerating = true;
    timGenerate->start();
    SetBusyCursor(true);
}

// One step. A step that throws leaves the timer off: the run stops where it
// is, and the error reaches the default handler.
void TfrmGenerate::timGenerateTimer()
{
    timGenerate->stop();
    if (!FGenerating)
        return;
    const int count = FAlbum->GetPhotoCount();
    if (FImageIndex < count) {
        FAlbum->GeneratePhotograph(FImageIndex);
        pbImageProgress->setValue(pbImageProgress->value() + 1);
        ++FImageIndex;
    } else {
        if (FPageIndex == 0)
            FAlbum->BeginPageGeneration();
        if (FPageIndex < count) {
            int indexPage = FPageIndex / (FAlbum->GetIndexRows() * FAlbum->GetIndexCols());
            FAlbum->GeneratePhotoPage(FPageIndex, indexPage);
            pbPageProgress->setValue(pbPageProgress->value() + 1);
            ++FPageIndex;
        } else {
            FAlbum->GenerateIndex(*FSettings);
            FAlbum->RemoveStaleTempFiles();
            pbPageProgress->setValue(pbPageProgress->value() + 1);
            FGenerating = false;
            SetBusyCursor(false);
            SetPageIndex(kDonePage);
            FCompleted = true;
        }
    }
    timGenerate->start();
}

void TfrmGenerate::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    FormClose();
    // Accepting hides the wizard, which ends its modal run. (QDialog's own
    // handler would go through reject(), which comes back here.)
    event->accept();
}

// A running generation stops after the step under way; the label of the
// phase it was in says so.
void TfrmGenerate::FormCloseQuery()
{
    // Photos prepared ahead for a run that ends here are not wanted.
    if (FAlbum)
        FAlbum->StopPreparingPhotographs();
    if (!FGenerating)
        return;
    bool imagesDone = pbImageProgress->value() == pbImageProgress->maximum();
    (imagesDone ? lblGeneratePages : lblGenerateImage)->setText(kCancelling);
    FGenerating = false;
    timGenerate->stop();
}

void TfrmGenerate::FormClose()
{
    SetBusyCursor(false);
    if (FCompleted)
        FAlbum->SetSaved(true);
    else if (FAlbum)
        ApplyToAlbum();
}

// The page is a local file, whatever the output folder's name looks like; a
// relative folder was written into the working folder.
void TfrmGenerate::Button1Click()
{
    OpenFileOrTell(FServices.shell, FServices.dialogs, this,
                   FromCore(FAlbum->GetAlbumDirectory() + "/index.html"));
}

void TfrmGenerate::HyperLabel1Click()
{
    OpenHelpPage(FServices, this, QStringLiteral("upload.html"));
}

// The application's cursor while a run works: busy, but still a pointer
// that can reach Cancel.
void TfrmGenerate::SetBusyCursor(bool busy)
{
    if (busy == FBusyCursor)
        return;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    FBusyCursor = busy;
}

} // namespace zendrik
