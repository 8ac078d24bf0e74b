#pragma once

#include "albumclasses.h"
#include "qtplatform.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace zendrik {

class FolderTree;
class TBevel;
class TColorBox;
class SchemeList;
class TColourSchemes;
class THyperLabel;
class TImage;
class TShape;
class TUpDown;

// The album's questions about existing files, asked in the wizard's warning
// box.
class DialogsOverwritePrompt : public OverwritePrompt {
public:
    DialogsOverwritePrompt(Dialogs& dialogs, QWidget* parent) : FDialogs(dialogs), FParent(parent) {}
    OverwriteAnswer Ask(const std::string& text) override;

private:
    Dialogs& FDialogs;
    QWidget* FParent;
};

// The generation wizard: six pages under a banner, four buttons below. The
// user sets the site's look on the first four pages; Finish writes every
// setting into the album and generates the site one step per timer tick,
// showing its progress, then the Done page.
//
// The form is split by concern: generate.cpp lays it out and moves settings
// between controls and album, generaterun.cpp runs the generation and closes
// the window, generatepreviews.cpp draws the miniatures, and
// generateschemes.cpp keeps the colour schemes.
class TfrmGenerate : public QDialog {
    Q_OBJECT

public:
    // The tree stands in for the folder tree on the Finish page; without one
    // the wizard makes the real tree over the file system.
    TfrmGenerate(QWidget* owner, const Services& services, FolderTree* tree = nullptr);
    ~TfrmGenerate() override;

    // Binds the album and the global settings (both borrowed) and fills the
    // controls from the album.
    void LoadAlbum(TAlbum& Album, const TGlobalSettings& Settings);
    void ApplyToAlbum();

    // Esc: a close like any other.
    void reject() override;

    // The notebook's page, by index: 0 "Album Properties" to 5 "Done".
    int PageIndex() const;

    // One step of a run, as the timer calls it; a test may stand in for the
    // timer.
    void timGenerateTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The notebook's pages, by index.
    enum Page {
        kAlbumPage,
        kIndexPage,
        kPhotoPage,
        kFinishPage,
        kGeneratingPage,
        kDonePage,
        kPageCount
    };

    // Layout.
    void CreateBanner();
    void CreateAlbumPage(QWidget* page);
    void CreateIndexPage(QWidget* page);
    void CreatePhotoPage(QWidget* page);
    void CreateFinishPage(QWidget* page);
    void CreateGeneratingPage(QWidget* page);
    void CreateDonePage(QWidget* page);
    void CreateButtons();
    void ConnectHandlers();

    // Settings and pages.
    void FormCreate();
    void SetPageIndex(int index);
    void FocusFirstControl();
    void notPagesPageChanged();
    void btnNextClick();
    void btnPreviousClick();
    void SpinEditExit(QLineEdit* edit, TUpDown* spin);
    void chkHomeLinkClick();
    void edtTitleChange();
    void UpdateOutputFolder();
    void shlTreeChange();
    void btnCancelClick();

    // The run.
    void btnFinishClick();
    void FormCloseQuery();
    void FormClose();
    void Button1Click();
    void HyperLabel1Click();
    void SetBusyCursor(bool busy);

    // Previews.
    void UpdateColourPreview();
    void DrawIndexPreview();
    void LayoutPhotoPreview();
    void edtRowsChange();
    void colPageChange();
    void chkMainNavigationClick();

    // Colour schemes.
    void LoadSchemes();
    void cmbSchemesSelect();
    void btnSaveSchemeClick();
    void btnDeleteClick();
    void FormDestroy();

    const Services& FServices;
    TAlbum* FAlbum = nullptr;
    const TGlobalSettings* FSettings = nullptr;
    std::unique_ptr<TColourSchemes> FSchemes;
    // The items of cmbSchemes, over FSchemes's list; gone before it.
    std::unique_ptr<SchemeList> FSchemeList;
    bool FGenerating = false;
    bool FCompleted = false;
    int FImageIndex = 0;
    int FPageIndex = 0;
    // Whether the wizard has put its busy cursor over the application's.
    bool FBusyCursor = false;
    DialogsOverwritePrompt FPrompt;

public:
    // Window level.
    TShape* Shape1;
    TBevel* Bevel1;
    QLabel* Label1;
    TImage* Image1;
    TBevel* Bevel2;
    QStackedWidget* notPages;
    QPushButton* btnFinish;
    QPushButton* btnNext;
    QPushButton* btnPrevious;
    QPushButton* btnCancel;
    QTimer* timGenerate;

    // Page 0, "Album Properties".
    QLabel* lblTitle;
    QLabel* lblPageColour;
    QLabel* lblTextColour;
    QLabel* lblLinkColour;
    QLabel* lblActiveLinkColour;
    TShape* shpColourPreview;
    QLabel* lblSampleText;
    QLabel* lblSampleLink;
    QLabel* lblSampleActiveLink;
    QLabel* lblColourScheme;
    QLineEdit* edtTitle;
    TColorBox* colPage;
    TColorBox* colText;
    TColorBox* colLink;
    TColorBox* colActiveLink;
    QComboBox* cmbSchemes;
    QPushButton* btnSaveScheme;
    QPushButton* btnDelete;

    // Page 1, "Index Properties".
    TShape* shpPreview;
    TImage* imgPreview;
    QLabel* lblPreviewNavigation;
    QLabel* lblPreviewTitle;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label15;
    QLabel* Label16;
    TShape* shpVScrollbar1;
    TShape* shpVScrollbar2;
    TShape* shpVScrollbar3;
    TShape* shpVScrollbar4;
    TShape* shpHScrollbar1;
    TShape* shpHScrollbar2;
    TShape* shpHScrollbar4;
    TShape* shpHScrollbar3;
    QLabel* Label3;
    QLabel* lblHomePageURL;
    QLabel* lblLinkHome;
    QLineEdit* edtRows;
    TUpDown* udRows;
    QLineEdit* edtCols;
    TUpDown* udCols;
    QLineEdit* edtWidth;
    QLineEdit* edtHeight;
    TUpDown* udWidth;
    TUpDown* udHeight;
    QCheckBox* chkRatio;
    QLineEdit* edtHomepageURL;
    QCheckBox* chkHomeLink;

    // Page 2, "Photo Properties".
    TShape* shpPreview2;
    TShape* shpThumbNav6;
    TShape* shpPreviewPhoto;
    TShape* shpThumbNav4;
    TShape* shpThumbNav3;
    TShape* shpThumbNav2;
    TShape* shpThumbNav1;
    TShape* shpThumbNav5;
    QLabel* lblNavPrev;
    QLabel* lblNavNext;
    QLabel* lblNavIndex;
    QLabel* lblPreviewPhotoTitle;
    QLabel* lblPreviewCaption;
    QLabel* lblPhotoSize;
    QCheckBox* chkThumbNavigation;
    QCheckBox* chkMainNavigation;
    QRadioButton* rdoAbove;
    QRadioButton* rdoBelow;
    QCheckBox* chkNavLoop;
    QComboBox* cmbPhotoSize;
    QCheckBox* chkPreserveRatio;
    QCheckBox* chkFastResize;

    // Page 3, "Finish".
    QLabel* Label2;
    QLineEdit* edtOutputDirectory;
    FolderTree* shlTree;

    // Page 4, "Generating".
    QLabel* lblGenerateImage;
    QLabel* lblGeneratePages;
    QProgressBar* pbImageProgress;
    QProgressBar* pbPageProgress;

    // Page 5, "Done".
    QLabel* Label5;
    THyperLabel* HyperLabel1;
    QPushButton* Button1;
    QPushButton* Button2;
};

} // namespace zendrik
