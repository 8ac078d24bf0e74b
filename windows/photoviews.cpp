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

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

namespace zendrik {

namespace {

const QString kDragFormat = QStringLiteral("application/x-zendrik-photo-list");

// Whether the open file starts as a JPEG does.
bool StartsLikeJpeg(int fd)
{
    unsigned char start[2] = {};
    return ::pread(fd, start, sizeof start, 0) == 2 && start[0] == 0xFF && start[1] == 0xD8;
}

// The size of a picture of `full` pixels shown in `area`: its own when it
// fits, else scaled down into it with its aspect ratio kept.
QSize FitInto(QSize full, QSize area)
{
    if (full.isEmpty())
        return full;
    if (full.width() <= area.width() && full.height() <= area.height())
        return full;
    return full.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Makes the view's picture of a JPEG from the rows the program's own decoder
// gives, the decoder the generation run uses, with its bounds on what a file
// may make it read and hold. It asks for the smallest scale at which the
// decoded image still covers the shown size, and scales that to it.
class PreviewSink : public jpeg::RowSink {
public:
    explicit PreviewSink(QSize area) : FArea(area) {}

    int ChooseScale(const jpeg::Header& header) override
    {
        FFullSize = QSize(header.width, header.height);
        FFitted = FitInto(FFullSize, FArea);
        for (int scale = 1; scale < jpeg::kFullScale; scale *= 2)
            if (jpeg::DecodedSide(header.width, scale) >= FFitted.width() &&
                jpeg::DecodedSide(header.height, scale) >= FFitted.height())
                return scale;
        return jpeg::kFullScale;
    }
    void Start(int width, int height) override
    {
        FImage = QImage(width, height, QImage::Format_RGB32);
        if (FImage.isNull())
            throw std::bad_alloc();
    }
    void PushRow(const Color32* row) override
    {
        // Both are 0xAARRGGBB words, the alpha opaque.
        std::memcpy(FImage.scanLine(FRow++), row, static_cast<size_t>(FImage.width()) * sizeof(Color32));
    }

    QSize FullSize() const { return FFullSize; }
    QImage Take()
    {
        if (FImage.size() == FFitted)
            return std::move(FImage);
        return FImage.scaled(FFitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private:
    QSize FArea;
    QSize FFullSize;
    QSize FFitted;
    QImage FImage;
    int FRow = 0;
};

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
        if (Decode())
            update();
    });
}

bool TPhotoPreview::LoadFromFile(const std::string& fileName)
{
    Clear();
    FFileName = fileName;
    if (!Decode()) {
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
    return FitInto(FFullSize, size());
}

// The file is opened without waiting and only as a regular file, so a pipe
// named as a photo cannot hold the window and a device is never read.
bool TPhotoPreview::Decode()
{
    try {
        files::Descriptor fd = files::OpenRegularFile(FFileName);
        if (StartsLikeJpeg(fd.Get()))
            return DecodeJpeg();
        auto file = std::make_unique<QFile>();
        if (!file->open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return false;
        fd.Release(); // the file closes it now
        return DecodeOther(*file);
    } catch (const files::FileError&) {
        return false;
    }
}

bool TPhotoPreview::DecodeJpeg()
{
    PreviewSink sink(size());
    try {
        jpeg::DecodeFileRows(FFileName, sink);
    } catch (const jpeg::JpegError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    FFullSize = sink.FullSize();
    FImage = sink.Take();
    return !FImage.isNull();
}

bool TPhotoPreview::DecodeOther(QFile& file)
{
    if (!FFullSize.isValid()) {
        QImageReader reader(&file);
        if (!reader.canRead())
            return false;
        // A format that cannot tell its size beforehand is decoded whole.
        FFullSize = reader.size();
        if (!file.seek(0))
            return false;
    }
    QImageReader reader(&file);
    // The generated site ignores the camera's orientation tag; so does the view.
    reader.setAutoTransform(false);
    QSize fitted = FittedSize();
    if (fitted.isValid() && fitted != FFullSize)
        reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull())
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
