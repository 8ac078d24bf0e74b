#pragma once

#include "albumclasses.h"
#include "photoviews.h"
#include "qtplatform.h"
#include "tips.h"

#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;

// The main window: the album's photo list, the photo view with the title and
// caption boxes, the album file commands, the tip of the day and the window's
// remembered state.

namespace zendrik {

class THyperLabel;

class TfrmZendrik : public QMainWindow {
    Q_OBJECT

public:
    // arguments: the command line without the program's name. Runs the
    // start sequence; an error of the global settings propagates.
    TfrmZendrik(const Services& services, const QStringList& arguments,
                QWidget* parent = nullptr);
    // Writes the window state to the registry; never saves the album.
    ~TfrmZendrik() override;

    TAlbum& Album() { return *FAlbum; }
    TGlobalSettings& Settings() { return *FSettings; }
    TPhotograph* CurrentPhoto() const { return FCurrentPhoto; }

    // Album commands.
    void btnNewClick();
    void itmOpenClick();
    void itmSaveClick();
    void itmSaveAsClick();
    void itmExitClick();
    void OpenAlbum(const std::string& FileName);

    // Photo commands.
    void itmAddPhoto();
    // Files dropped from the desktop onto the photo list, in drop order.
    void DropFileTargetDrop(const QStringList& paths);
    void itmRemovePhoto();
    void itmMoveUpClick();
    void itmMoveDownClick();
    void itmNextPhotoClick();
    void itmPrevPhotoClick();
    void itmClearTitlesClick();

    // View, tips and help.
    void itmToolbarClick();
    void tbMainClose();
    void itmTipsClick();
    void lblNextTipClick();
    void btnGenerateClick();
    void itmSettingsClick();
    void btnAboutClick();
    void itmHelpClick();
    void itmWebsiteClick();
    void itmDonationClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Building the window.
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    QWidget* CreateSideBar();
    QWidget* CreatePhotoArea();
    QWidget* CreateEditPanel();
    QWidget* CreateTipsPanel();
    QAction* NewAction(const char* name, const char* caption, void (TfrmZendrik::*handler)());
    void SetButton(QToolBar* bar, QAction* action, const char* name, const char* caption,
                   const char* hint, const char* glyph);

    void FormCreate(const QStringList& arguments);
    void OpenCommandLineAlbum(const QString& argument);
    bool FormCloseQuery();
    void NewAlbum();
    void ShowPhoto();
    // The caption box shows the caption, or says that it is too long for it.
    void ShowCaption(const std::string& caption);
    void ClearPhotoView();
    // Fills the empty list with the album's photos and shows the first.
    void ShowAlbumPhotos();
    void UpdateMoveButtons();
    void ShowEditPanel();
    void EnablePhotoCommands();
    void AddPhotoFollowUp();
    void AddPhoto(const std::string& fileName);
    void AddListItem(TPhotograph* photo);
    void MovePhoto(int from, int to);

    // The photo list.
    int SelectedIndex() const;
    void SelectIndex(int index);
    TPhotograph* PhotoAt(int index) const;
    int IndexOfObject(const TPhotograph* photo) const;
    void lstPhotosClick();
    void lstPhotosDragEnter(QDragEnterEvent* event);
    void lstPhotosDragOver(QDragMoveEvent* event);
    void lstPhotosDragDrop(QDropEvent* event);
    void HighlightDropTarget(int Index);
    void edtTitleExit();
    void mmoCaptionExit();

    // Window state.
    void LoadSettings();
    void SaveSettings();
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);
    QMargins FrameMargins() const;
    QSize KeptSize() const;
    void PlacementChanged();
    void FollowPlacement();
    void ApplyNormalBounds();
    void KeepNormalBoundsOnMaximise();
    bool CoversAvailableScreen() const;

    Services FServices;
    std::unique_ptr<TAlbum> FAlbum;
    int FDropIndex = -1;
    bool FSelecting = false;
    TPhotograph* FCurrentPhoto = nullptr;
    std::unique_ptr<TGlobalSettings> FSettings;
    std::unique_ptr<TTips> FTips;

    // The frame last seen in the normal state, and which outer dimensions
    // came from the registry and must survive the frame's arrival.
    QMargins FFrame;
    bool FKeepOuterWidth = false;
    bool FKeepOuterHeight = false;
    // The bounds of the window in its normal state (neither maximised nor
    // minimised): the frame's top-left corner and the size as KeptSize gives
    // it. The window keeps them itself: a window manager that maximised it
    // before it ever appeared restores it to bounds of its own.
    QRect FNormalBounds;
    // The normal bounds before the ones followed last, since the window last
    // changed its state: a window manager that maximises the window may give
    // it the whole screen before it reports the new state, and bounds that
    // cover the screen, followed then, are taken back when the state arrives.
    QRect FEarlierNormalBounds;
    // A look at the placement is due once the events being handled are done.
    bool FPlacementPending = false;

    QAction* itmNew = nullptr;
    QAction* itmOpen = nullptr;
    QAction* itmSave = nullptr;
    QAction* itmSaveAs = nullptr;
    QAction* itmGenerate = nullptr;
    QAction* itmExit = nullptr;
    QAction* itmAdd = nullptr;
    QAction* itmRemove = nullptr;
    QAction* itmMoveUp = nullptr;
    QAction* itmMoveDown = nullptr;
    QAction* itmNextPhoto = nullptr;
    QAction* itmPrevPhoto = nullptr;
    QAction* itmClearTitles = nullptr;
    QAction* itmToolbar = nullptr;
    QAction* itmTips = nullptr;
    QAction* itmSettings = nullptr;
    QAction* itmHelp = nullptr;
    QAction* itmWebsite = nullptr;
    QAction* itmDonation = nullptr;
    QAction* itmAbout = nullptr;

    QToolBar* tbMain = nullptr;
    QToolBar* tbPhotoTools = nullptr;
    QSplitter* splitMain = nullptr;
    QSplitter* splitTips = nullptr;
    TPhotoListBox* lstPhotos = nullptr;
    TCaptionPanel* pnlPhotoEdit = nullptr;
    TPhotoPreview* imgPhotoPreview = nullptr;
    QWidget* pnlEditInfo = nullptr;
    QLineEdit* edtTitle = nullptr;
    QPlainTextEdit* mmoCaption = nullptr;
    QFrame* pnlTips = nullptr;
    QLabel* lblTip = nullptr;
    THyperLabel* lblHideTips = nullptr;
    THyperLabel* lblNextTip = nullptr;
};

} // namespace zendrik
