/*
 * Puts a QFileSystemModel of drives and folders into a child QTreeView that fills the widget and
 * shows only the name column. Fill, run by the constructor, builds the model, turns each change of
 * the view's current index into Changed and selects the home folder. Paths go in and out with
 * native separators. A filter on the view's viewport makes a right click select like a left one.
 */
#include "foldertree.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

namespace zendrik {

namespace {

constexpr int kIndentation = 19;

} // namespace

TShellTreeView::TShellTreeView(QWidget* parent) : FolderTree(parent), FView(new QTreeView(this))
{
    FView->setHeaderHidden(true);
    FView->setIndentation(kIndentation);
    FView->setRootIsDecorated(false);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    // Mouse presses go to the viewport, not to the view, so the filter sits there.
    FView->viewport()->installEventFilter(this);
    setFocusProxy(FView);
    Fill();
}

void TShellTreeView::Fill()
{
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setRootPath(QDir::rootPath());
    FView->setModel(FModel);
    for (int column = 1; column < FModel->columnCount(); ++column)
        FView->hideColumn(column);
    // This is connected after setModel, because setting the model gives the view a new selection
    // model.
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit Changed(); });
    SetPath(QDir::homePath());
}

// The tree is filled as it is made.
void TShellTreeView::EnsureFilled() {}

QString TShellTreeView::Path() const
{
    QModelIndex current = FView->currentIndex();
    return current.isValid() ? QDir::toNativeSeparators(FModel->filePath(current)) : QString();
}

void TShellTreeView::SetPath(const QString& path)
{
    QModelIndex index = FModel->index(QDir::fromNativeSeparators(path));
    if (!index.isValid() || index == FView->currentIndex())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        FView->expand(parent);
    FView->setCurrentIndex(index);
    FView->scrollTo(index);
}

void TShellTreeView::resizeEvent(QResizeEvent*)
{
    FView->setGeometry(rect());
}

// A right click selects the folder under the pointer, as a left one does.
bool TShellTreeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FView->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            QModelIndex index = FView->indexAt(mouse->position().toPoint());
            if (index.isValid())
                FView->setCurrentIndex(index);
            // Every right press is consumed, including one over empty space, so the view never
            // sees it.
            return true;
        }
    }
    return FolderTree::eventFilter(watched, event);
}

} // namespace zendrik
