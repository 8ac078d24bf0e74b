#pragma once

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QSize>
#include <QString>
#include <QTimer>

#include <string>

class QMimeData;

// The controls of the main window's photo list and photo view.

namespace zendrik {

// A panel that shows its caption in its middle, behind its child controls.
class TCaptionPanel : public QFrame {
    Q_OBJECT

public:
    explicit TCaptionPanel(QWidget* parent = nullptr);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
};

// The picture of the photo view: centred, scaled down with its aspect ratio
// kept when it is larger than the control, at its own size when smaller.
// Only as many pixels as the control can show are decoded, so a large camera
// photo appears at once; a larger control decodes it again. A JPEG is
// decoded by the program's own decoder, within the generation run's bounds.
class TPhotoPreview : public QWidget {
    Q_OBJECT

public:
    explicit TPhotoPreview(QWidget* parent = nullptr);

    // Loads the picture from the file, a path in the code page; false (and
    // no picture) when it cannot be read or decoded, or is no regular file.
    bool LoadFromFile(const std::string& fileName);
    void Clear();
    bool HasPicture() const { return !FImage.isNull(); }
    // The picture's own size, and the size of the pixels actually held.
    QSize PictureSize() const { return FFullSize; }
    QSize DecodedSize() const { return FImage.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture's size inside the control.
    QSize FittedSize() const;
    // Decodes the file at the size the control shows it.
    bool Decode();
    bool DecodeJpeg();
    bool DecodeOther(QFile& file);

    std::string FFileName;
    QSize FFullSize;
    QImage FImage;
    QTimer FReloadTimer;
};

// The photo list. It drags its selected item with mime data that only this
// list recognises, reports the drags and drops it receives, and draws the
// drop-target rectangle itself. A click on the blank area or with Ctrl never
// leaves it without a selected item.
class TPhotoListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TPhotoListBox(QWidget* parent = nullptr);

    // What a drag started in this list carries.
    QMimeData* DragMimeData() const;
    bool IsOwnDrag(const QMimeData* data) const;

    // The index of the item under a point of the viewport; -1 outside the
    // items, also below the last one.
    int ItemAtPos(const QPoint& point) const;

    // The item marked as drop target, -1 for none.
    int DropHighlight() const { return FDropHighlight; }
    void SetDropHighlight(int index);

signals:
    void dragEntered(QDragEnterEvent* event);
    void dragOver(QDragMoveEvent* event);
    void dragDropped(QDropEvent* event);
    void dragLeft();
    // A drag started in this list has ended, dropped or not.
    void dragFinished();
    void mouseDown();
    void mouseUp();
    void keyDown();
    void keyUp();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    QString FDragToken;
    int FDropHighlight = -1;
};

} // namespace zendrik
