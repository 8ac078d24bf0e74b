#include "main.h"

#include "files.h"
#include "memotext.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QUrl>

// The main window's photo list and photo view: adding, removing, moving and
// browsing photos, their titles and captions, and files dropped from the
// desktop. The window itself, its commands and its state are in main.cpp.

namespace zendrik {

namespace {

// The photo list keeps a pointer to the album's photo in each item.
constexpr int kPhotoRole = Qt::UserRole;

const QString kNoPhotos = QStringLiteral("There are currently no photos in this album.");

const QString kPhotoError = QStringLiteral("Error displaying photo.");

const QString kPhotoFilter = QStringLiteral("JPEG Image File (*.jpg *.jpeg)");

const QString kClearTitlesQuestion = QStringLiteral(
    "This will remove the titles for all the photos in the album. Are you sure you want to do "
    "this?");

// The text of a photo's list item: its title untrimmed, or the bare file
// name when the title is blank.
QString ListText(const TPhotograph& photo)
{
    std::string title = photo.GetTitle();
    if (IsBlank(title))
        return FromCore(files::ExtractFileName(photo.GetFileName()));
    return FromCore(title);
}

// Captions keep their line breaks as CR LF; the memo works with LF and shows
// a lone CR or LF as a line break too.
QString MemoText(const std::string& caption)
{
    QString text = FromCore(caption);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string CoreCaption(QString memoText)
{
    memoText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToCore(memoText);
}

// True for names ending ".jpg" or ".jpeg" in any letter case: the text from
// the last dot, when no path delimiter follows it.
bool IsJpegName(const QString& path)
{
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QString extension = path.mid(dot);
    for (QChar& c : extension) {
        if (c.unicode() < 128 && files::IsDelimiter(static_cast<char>(c.unicode())))
            return false;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
}

// The local files a drop carries, in drop order.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile());
    return paths;
}

// Files from the desktop are taken as a copy, or as a link when the source
// offers nothing else; never as a move, which would let the source delete
// them.
bool AcceptAsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

} // namespace

// ---------------------------------------------------------- the photo view

void TfrmZendrik::ShowPhoto()
{
    TPhotograph* photo = PhotoAt(SelectedIndex());
    if (!photo || photo == FCurrentPhoto)
        return;
    FCurrentPhoto = photo;

    pnlPhotoEdit->SetCaption(QString());
    if (!imgPhotoPreview->LoadFromFile(photo->GetFileName()))
        pnlPhotoEdit->SetCaption(kPhotoError);

    // Filling the boxes runs their change handlers, which store the same
    // texts back and mark the album changed; showing a photo is no change.
    bool saved = FAlbum->GetSaved();
    edtTitle->setText(FromCore(photo->GetTitle()));
    ShowCaption(photo->GetCaption());
    FAlbum->SetSaved(saved);

    UpdateMoveButtons();
}

void TfrmZendrik::ShowCaption(const std::string& caption)
{
    const MemoTextSize size = CaptionTextSize(caption);
    if (!FitsMemo(size)) {
        ShowInMemoInstead(*mmoCaption, TooLongText(QStringLiteral("caption"), size));
        return;
    }
    MakeMemoEditable(*mmoCaption);
    QString text = MemoText(caption);
    if (EditorText(*mmoCaption) != text)
        SetMemoText(*mmoCaption, text);
}

void TfrmZendrik::ClearPhotoView()
{
    pnlEditInfo->hide();
    imgPhotoPreview->Clear();
    pnlPhotoEdit->SetCaption(kNoPhotos);
    for (QAction* action : {itmRemove, itmMoveUp, itmMoveDown, itmNextPhoto, itmPrevPhoto})
        action->setEnabled(false);
    FCurrentPhoto = nullptr;
}

void TfrmZendrik::UpdateMoveButtons()
{
    int selected = SelectedIndex();
    itmMoveDown->setEnabled(selected != lstPhotos->count() - 1);
    itmMoveUp->setEnabled(selected != 0);
}

void TfrmZendrik::ShowEditPanel()
{
    pnlEditInfo->show();
}

void TfrmZendrik::EnablePhotoCommands()
{
    for (QAction* action : {itmRemove, itmNextPhoto, itmPrevPhoto})
        action->setEnabled(true);
}

// ------------------------------------------------------------ photo list

int TfrmZendrik::SelectedIndex() const
{
    return lstPhotos->currentRow();
}

void TfrmZendrik::SelectIndex(int index)
{
    // A selection set by the program is no user's click.
    QSignalBlocker blocker(lstPhotos);
    lstPhotos->setCurrentRow(index);
}

TPhotograph* TfrmZendrik::PhotoAt(int index) const
{
    QListWidgetItem* item = lstPhotos->item(index);
    return item ? static_cast<TPhotograph*>(item->data(kPhotoRole).value<void*>()) : nullptr;
}

int TfrmZendrik::IndexOfObject(const TPhotograph* photo) const
{
    for (int i = 0; i < lstPhotos->count(); ++i)
        if (photo && PhotoAt(i) == photo)
            return i;
    return -1;
}

void TfrmZendrik::AddListItem(TPhotograph* photo)
{
    auto* item = new QListWidgetItem(ListText(*photo));
    item->setData(kPhotoRole, QVariant::fromValue(static_cast<void*>(photo)));
    QSignalBlocker blocker(lstPhotos);
    lstPhotos->addItem(item);
}

void TfrmZendrik::AddPhoto(const std::string& fileName)
{
    auto photo = std::make_unique<TPhotograph>();
    photo->SetFileName(fileName);
    AddListItem(FAlbum->GetPhotographs().Add(std::move(photo)));
}

void TfrmZendrik::AddPhotoFollowUp()
{
    EnablePhotoCommands();
    pnlPhotoEdit->SetCaption(QString());
    ShowEditPanel();
    SelectIndex(lstPhotos->count() - 1);
    ShowPhoto();
    FAlbum->SetSaved(false);
}

void TfrmZendrik::MovePhoto(int from, int to)
{
    FAlbum->GetPhotographs().Move(from, to);
    QSignalBlocker blocker(lstPhotos);
    // The list takes the item back at once.
    QListWidgetItem* item = lstPhotos->takeItem(from);
    lstPhotos->insertItem(to, item);
}

void TfrmZendrik::itmAddPhoto()
{
    QStringList chosen = FServices.dialogs.GetOpenFileNames(this, kPhotoFilter);
    if (chosen.isEmpty())
        return;
    for (const QString& path : chosen)
        if (std::optional<std::string> fileName = UsableFileName(FServices.dialogs, this, path))
            AddPhoto(*fileName);
    // Every chosen name may have been refused: an empty list shows nothing.
    if (lstPhotos->count() > 0)
        AddPhotoFollowUp();
}

void TfrmZendrik::DropFileTargetDrop(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!IsJpegName(path))
            continue;
        if (std::optional<std::string> fileName = UsableFileName(FServices.dialogs, this, path))
            AddPhoto(*fileName);
    }
    if (lstPhotos->count() == 0)
        return;
    AddPhotoFollowUp();
}

void TfrmZendrik::itmRemovePhoto()
{
    int index = SelectedIndex();
    if (index < 0)
        return;
    TPhotograph* photo = PhotoAt(index);
    FAlbum->GetPhotographs().Delete(FAlbum->GetPhotographs().IndexOf(photo));
    if (FCurrentPhoto == photo)
        FCurrentPhoto = nullptr;
    {
        QSignalBlocker blocker(lstPhotos);
        std::unique_ptr<QListWidgetItem> item(lstPhotos->takeItem(index));
    }
    FAlbum->SetSaved(false);

    if (lstPhotos->count() == 0) {
        ClearPhotoView();
        return;
    }
    SelectIndex(std::min(index, lstPhotos->count() - 1));
    ShowPhoto();
}

void TfrmZendrik::itmMoveUpClick()
{
    int index = SelectedIndex();
    if (index <= 0)
        return;
    MovePhoto(index, index - 1);
    SelectIndex(index - 1);
    UpdateMoveButtons();
    FAlbum->SetSaved(false);
}

void TfrmZendrik::itmMoveDownClick()
{
    int index = SelectedIndex();
    if (index < 0 || index >= lstPhotos->count() - 1)
        return;
    MovePhoto(index, index + 1);
    SelectIndex(index + 1);
    UpdateMoveButtons();
    FAlbum->SetSaved(false);
}

void TfrmZendrik::itmNextPhotoClick()
{
    int count = lstPhotos->count();
    if (count == 0)
        return;
    int index = SelectedIndex();
    SelectIndex(index < count - 1 ? index + 1 : 0);
    ShowPhoto();
}

void TfrmZendrik::itmPrevPhotoClick()
{
    int count = lstPhotos->count();
    if (count == 0)
        return;
    int index = SelectedIndex();
    SelectIndex(index <= 0 ? count - 1 : index - 1);
    ShowPhoto();
}

void TfrmZendrik::lstPhotosClick()
{
    // Only the user's own mouse or key shows another photo; any other
    // change of the selection is undone.
    if (FSelecting)
        ShowPhoto();
    SelectIndex(IndexOfObject(FCurrentPhoto));
}

void TfrmZendrik::lstPhotosDragEnter(QDragEnterEvent* event)
{
    lstPhotosDragOver(event);
    // Refusing the entry would keep every later move and the drop away from
    // the list, and a drag in the list always enters over the dragged item,
    // where it may not be dropped. The moves that follow decide.
    if (lstPhotos->IsOwnDrag(event->mimeData()) || !LocalFiles(event->mimeData()).isEmpty())
        event->accept();
}

void TfrmZendrik::lstPhotosDragOver(QDragMoveEvent* event)
{
    if (!lstPhotos->IsOwnDrag(event->mimeData())) {
        // Files from the desktop may land anywhere on the list.
        if (LocalFiles(event->mimeData()).isEmpty())
            event->ignore();
        else
            AcceptAsCopy(event);
        return;
    }
    int target = lstPhotos->ItemAtPos(event->position().toPoint());
    HighlightDropTarget(target);
    if (target != -1 && target != SelectedIndex()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmZendrik::lstPhotosDragDrop(QDropEvent* event)
{
    if (!lstPhotos->IsOwnDrag(event->mimeData())) {
        QStringList paths = LocalFiles(event->mimeData());
        if (paths.isEmpty()) {
            event->ignore();
            return;
        }
        if (AcceptAsCopy(event))
            DropFileTargetDrop(paths);
        return;
    }

    int target = lstPhotos->ItemAtPos(event->position().toPoint());
    int source = SelectedIndex();
    if (target == -1 || target == source || source == -1) {
        // The same places the drag refuses.
        event->ignore();
        HighlightDropTarget(-1);
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    MovePhoto(source, target);
    SelectIndex(target);
    HighlightDropTarget(-1);
    FAlbum->SetSaved(false);
    UpdateMoveButtons();
}

void TfrmZendrik::HighlightDropTarget(int Index)
{
    if (Index == FDropIndex)
        return;
    FDropIndex = Index;
    lstPhotos->SetDropHighlight(Index);
}

void TfrmZendrik::edtTitleExit()
{
    TPhotograph* photo = PhotoAt(SelectedIndex());
    if (!photo)
        return;
    photo->SetTitle(ToCore(edtTitle->text()));
    lstPhotos->item(SelectedIndex())->setText(ListText(*photo));
    FAlbum->SetSaved(false);
}

void TfrmZendrik::mmoCaptionExit()
{
    TPhotograph* photo = PhotoAt(SelectedIndex());
    // A read-only box says the caption is too long for it; the caption stays.
    if (!photo || mmoCaption->isReadOnly())
        return;
    // While the memo shows the stored caption, the caption keeps its own
    // line breaks, which the memo cannot tell apart.
    QString text = EditorText(*mmoCaption);
    if (text != MemoText(photo->GetCaption()))
        photo->SetCaption(CoreCaption(text));
    FAlbum->SetSaved(false);
}

void TfrmZendrik::itmClearTitlesClick()
{
    if (!FServices.dialogs.AskYesNo(this, kClearTitlesQuestion))
        return;
    for (int i = 0; i < lstPhotos->count(); ++i) {
        TPhotograph* photo = PhotoAt(i);
        photo->SetTitle(std::string());
        lstPhotos->item(i)->setText(ListText(*photo));
        edtTitle->setText(QString());
        FAlbum->SetSaved(false);
    }
}

bool TfrmZendrik::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edtTitle && watched != mmoCaption)
        return QMainWindow::eventFilter(watched, event);

    if (event->type() == QEvent::ShortcutOverride) {
        // The boxes claim Ctrl+Right and Ctrl+Left for moving by words; the
        // Next and Previous Photo shortcuts win while they are enabled.
        QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : {itmNextPhoto, itmPrevPhoto}) {
            if (action->isEnabled() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    if (watched == mmoCaption && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter makes no line break in the caption; Ctrl+Enter does, as
            // in the memo controls whose behaviour users know, and so does
            // Shift+Enter, as in most editors.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((modifiers == Qt::ControlModifier || modifiers == Qt::ShiftModifier)
                && !mmoCaption->isReadOnly())
                mmoCaption->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zendrik
