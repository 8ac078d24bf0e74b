#include "photoviews.h"

#include "files.h"
#include "jpeg.h"

#include <QDrag>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <unistd.h>

namespace zendrik {

// A file that reads as ending after `limit` bytes. Qt's JPEG reader, like
// libjpeg's own, reads on through whatever follows a marker until it finds
// the next one, so a file that starts like a JPEG and then holds gigabytes
// of nothing would hold the window for minutes.
class BoundedFile : public QIODevice {
public:
    BoundedFile(std::unique_ptr<QFile> file, qint64 limit) : FFile(std::move(file)), FLimit(limit)
    {
        // Unbuffered, so that the file's position is always this device's.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return std::min(FFile->size(), FLimit); }
    bool seek(qint64 position) override { return QIODevice::seek(position) && FFile->seek(position); }

    // Whether a read was cut at the limit with more of the file to come:
    // the picture then needed more than its image could, and is unreadable.
    bool Overrun() const { return FOverrun; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 left = FLimit - FFile->pos();
        if (maxSize > left && FFile->size() > FLimit)
            FOverrun = true;
        return left <= 0 ? 0 : FFile->read(data, std::min(maxSize, left));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QFile> FFile;
    qint64 FLimit;
    bool FOverrun = false;
};

namespace {

const QString kDragFormat = QStringLiteral("application/x-zendrik-photo-list");

// How much of an open picture file may be read: for a JPEG, what its header
// says its image could need (reading the header is bounded the same way);
// any other format is left to its reader, whole.
qint64 ReadableBytes(int fd)
{
    unsigned char start[2] = {};
    if (::pread(fd, start, sizeof start, 0) != 2 || start[0] != 0xFF || start[1] != 0xD8)
        return std::numeric_limits<qint64>::max();
    const uint64_t bytes = jpeg::MaxSourceBytes(jpeg::ReadFileHeader(fd));
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw files::FileError("Cannot read file. " + std::string(std::strerror(errno)));
    return static_cast<qint64>(std::min<uint64_t>(bytes, std::numeric_limits<qint64>::max()));
}

// The picture's file opened for reading, or nothing when it is no regular
// file, cannot be opened, or is a JPEG whose header cannot be read. The type
// is checked on the open file itself and opening never waits, so a pipe
// named as a photo cannot hold the window and a device is never read.
std::unique_ptr<BoundedFile> OpenPicture(const std::string& fileName)
{
    try {
        files::Descriptor fd = files::OpenRegularFile(fileName);
        const qint64 limit = ReadableBytes(fd.Get());
        auto file = std::make_unique<QFile>();
        if (!file->open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return nullptr;
        fd.Release(); // the file closes it now
        return std::make_unique<BoundedFile>(std::move(file), limit);
    } catch (const files::FileError&) {
        return nullptr;
    } catch (const jpeg::JpegError&) {
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------- TCaptionPanel

TCaptionPanel::TCaptionPanel(QWidget* parent) : QFrame(parent) {}

void TCaptionPanel::SetCaption(const QString& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TCaptionPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (FCaption.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

// ---------------------------------------------------------- TPhotoPreview

TPhotoPreview::TPhotoPreview(QWidget* parent) : QWidget(parent)
{
    // A resize decodes again only once the size has settled.
    FReloadTimer.setSingleShot(true);
    FReloadTimer.setInterval(60);
    connect(&FReloadTimer, &QTimer::timeout, this, [this] {
        std::unique_ptr<BoundedFile> file = OpenPicture(FFileName);
        if (file && Decode(*file))
            update();
    });
}

bool TPhotoPreview::LoadFromFile(const std::string& fileName)
{
    Clear();
    std::unique_ptr<BoundedFile> file = OpenPicture(fileName);
    if (!file)
        return false;
    {
        QImageReader reader(file.get());
        if (!reader.canRead())
            return false;
        // A format that cannot tell its size beforehand is decoded whole.
        FFullSize = reader.size();
    }
    FFileName = fileName;
    if (!file->seek(0) || !Decode(*file)) {
        Clear();
        return false;
    }
    update();
    return true;
}

void TPhotoPreview::Clear()
{
    FReloadTimer.stop();
    FFileName.clear();
    FFullSize = QSize();
    FImage = QImage();
    update();
}

QSize TPhotoPreview::FittedSize() const
{
    if (FFullSize.isEmpty())
        return FFullSize;
    if (FFullSize.width() <= width() && FFullSize.height() <= height())
        return FFullSize;
    QSize fitted = FFullSize.scaled(size(), Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

bool TPhotoPreview::Decode(BoundedFile& file)
{
    QImageReader reader(&file);
    // The generated site ignores the camera's orientation tag; so does the view.
    reader.setAutoTransform(false);
    QSize fitted = FittedSize();
    // JPEG then decodes at 1/2, 1/4 or 1/8 of its size where that suffices.
    if (fitted.isValid() && fitted != FFullSize)
        reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull() || file.Overrun())
        return false;
    if (!FFullSize.isValid())
        FFullSize = image.size();
    FImage = std::move(image);
    return true;
}

void TPhotoPreview::paintEvent(QPaintEvent*)
{
    // Without a picture nothing is painted, so the panel's caption shows.
    if (FImage.isNull())
        return;
    QSize fitted = FittedSize();
    QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, FImage);
}

void TPhotoPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FImage.isNull())
        return;
    QSize fitted = FittedSize();
    if (fitted.width() > FImage.width() || fitted.height() > FImage.height())
        FReloadTimer.start();
}

// ---------------------------------------------------------- TPhotoListBox

TPhotoListBox::TPhotoListBox(QWidget* parent)
    : QListWidget(parent),
      FDragToken(QStringLiteral("%1:%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(reinterpret_cast<quintptr>(this)))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

QMimeData* TPhotoListBox::DragMimeData() const
{
    auto* data = new QMimeData;
    data->setData(kDragFormat, FDragToken.toUtf8());
    return data;
}

bool TPhotoListBox::IsOwnDrag(const QMimeData* data) const
{
    return data && data->hasFormat(kDragFormat) && data->data(kDragFormat) == FDragToken.toUtf8();
}

int TPhotoListBox::ItemAtPos(const QPoint& point) const
{
    QListWidgetItem* found = itemAt(point);
    return found ? row(found) : -1;
}

void TPhotoListBox::SetDropHighlight(int index)
{
    if (index == FDropHighlight)
        return;
    FDropHighlight = index;
    viewport()->update();
}

void TPhotoListBox::startDrag(Qt::DropActions)
{
    if (currentRow() < 0)
        return;
    // Our own drag: the view's would remove the item from the list when the
    // drop reports a move. The drop handler moves the photo itself.
    auto* drag = new QDrag(this);
    drag->setMimeData(DragMimeData());
    drag->exec(Qt::MoveAction);
    emit dragFinished();
}

void TPhotoListBox::dragEnterEvent(QDragEnterEvent* event)
{
    emit dragEntered(event);
}

void TPhotoListBox::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragOver(event);
}

void TPhotoListBox::dragLeaveEvent(QDragLeaveEvent*)
{
    emit dragLeft();
}

void TPhotoListBox::dropEvent(QDropEvent* event)
{
    emit dragDropped(event);
}

void TPhotoListBox::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown();
    QListWidget::mousePressEvent(event);
}

void TPhotoListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    emit mouseUp();
}

void TPhotoListBox::keyPressEvent(QKeyEvent* event)
{
    emit keyDown();
    QListWidget::keyPressEvent(event);
}

void TPhotoListBox::keyReleaseEvent(QKeyEvent* event)
{
    QListWidget::keyReleaseEvent(event);
    emit keyUp();
}

void TPhotoListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    QListWidgetItem* target = item(FDropHighlight);
    if (!target)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(visualItemRect(target).adjusted(0, 0, -1, -1));
}

QItemSelectionModel::SelectionFlags TPhotoListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    // The list always keeps one item selected: no click deselects it.
    if (!index.isValid() || (flags & QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

} // namespace zendrik
