#pragma once

#include <QString>
#include <QWidget>

class QFileSystemModel;
class QTreeView;

namespace zendrik {

// A tree of the file system's folders, as the wizard sees it: the selected
// folder's path, setting that path, and a signal after every change of the
// selection, also one made by setting the path.
class FolderTree : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The selected folder's full path; empty when none is selected.
    virtual QString Path() const = 0;
    // Selects the folder at an existing path, opening the tree down to it.
    // The folder already selected changes nothing and signals nothing.
    virtual void SetPath(const QString& path) = 0;
    // Fills the tree when it is not filled yet; a tree filled now has its
    // starting folder selected.
    virtual void EnsureFilled() = 0;

signals:
    void Changed();
};

// The real tree over the file system, rooted at "/", showing folders only.
// It is filled as it is made, with the user's home folder selected.
class TShellTreeView : public FolderTree {
    Q_OBJECT

public:
    explicit TShellTreeView(QWidget* parent);

    QString Path() const override;
    void SetPath(const QString& path) override;
    void EnsureFilled() override;

    QTreeView* View() const { return FView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();

    QFileSystemModel* FModel = nullptr;
    QTreeView* FView;
};

} // namespace zendrik
