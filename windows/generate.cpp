/*
 * Builds the album generation wizard in code and carries the album's settings between the album
 * and its controls. The constructor lays out a banner, six pages stacked in notPages and the
 * bottom buttons, then wires the handlers, runs FormCreate and prepares the first page. LoadAlbum
 * must run before any setting can reach the album: it copies the album into the controls and hands
 * the album the overwrite prompt, and ApplyToAlbum copies the controls back. Page changes go
 * through SetPageIndex, which moves the focus and then lets notPagesPageChanged enable the buttons
 * and repaint the previews in the chosen colours.
 */
#include "generate.h"

#include "HyperLbl.h"
#include "colorbox.h"
#include "colourschemes.h"
#include "combobox.h"
#include "files.h"
#include "foldertree.h"
#include "schemelist.h"
#include "shapes.h"
#include "updown.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QShowEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace zendrik {

namespace {

// Gives a widget its object name and geometry and returns the same pointer with its own type, so
// creating, naming and placing fit in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label of the layout. Labels that are not of fixed size fit their text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  Qt::Alignment alignment = Qt::AlignLeft, bool fixedSize = true)
{
    auto* label = Named(PlainLabel(text, parent), name, geometry);
    label->setAlignment(alignment | Qt::AlignTop);
    // The size hint replaces both the width and the height of the layout's rectangle; only its
    // top-left corner is kept.
    if (!fixedSize)
        label->resize(label->sizeHint());
    return label;
}

// A label of a miniature page: small Tahoma text over the page's colour.
QLabel* MiniLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  int pixelHeight, Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel* label = MakeLabel(parent, name, text, geometry, alignment);
    label->setFont(LayoutFont(QStringLiteral("Tahoma"), pixelHeight));
    return label;
}

TShape* MakeShape(QWidget* parent, const char* name, const QRect& geometry,
                  QColor fill = Qt::white, QColor outline = Qt::black)
{
    return Named(new TShape(parent, fill, outline), name, geometry);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return Named(new QLineEdit(text, parent), name, geometry);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                     bool checked)
{
    auto* check = Named(new QCheckBox(text, parent), name, geometry);
    check->setChecked(checked);
    return check;
}

// A focused button takes Enter itself (Qt's auto-default); otherwise Enter
// goes to the default button, Next.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return Named(new QPushButton(text, parent), name, geometry);
}

// A control whose caption needs more room than the layout gives it grows
// to fit it rather than cut it off.
template <typename Widget>
Widget* WideEnough(Widget* widget)
{
    // The control only grows, and it keeps its height and its left edge, so all the extra width
    // goes to the right.
    if (widget->sizeHint().width() > widget->width())
        widget->resize(widget->sizeHint().width(), widget->height());
    return widget;
}

TColorBox* MakeColorBox(QWidget* parent, const char* name, const QRect& geometry, TColor color)
{
    // Qt's drop-down frames its entry with more room than the layout's
    // colour box did: "Money Green" and "Medium Gray" need a few pixels more
    // than the layout's width in any face. The box grows to the right, where
    // its row is empty.
    auto* box = Named(new TColorBox(parent), name, geometry);
    box->SetSelected(color);
    return WideEnough(box);
}

// A spin control at the right edge of its edit.
TUpDown* MakeUpDown(QWidget* parent, const char* name, QLineEdit* edit, int min, int max,
                    int position)
{
    // For edtRows at 256,24 and 41 wide, right() is 296, so the spin control sits at 297,24 and is
    // 16 by 21.
    QRect beside(edit->geometry().right() + 1, edit->geometry().top(), 16, edit->height());
    return Named(new TUpDown(parent, edit, min, max, position), name, beside);
}

void ChainTabOrder(std::initializer_list<QWidget*> widgets)
{
    // Links each widget to the next: for a, b, c the calls are setTabOrder(a, b) and
    // setTabOrder(b, c), and whatever comes before a is left alone.
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace

// ------------------------------------------------------------------ layout

TfrmGenerate::TfrmGenerate(QWidget* owner, const Services& services, FolderTree* tree)
    : QDialog(owner), FServices(services), FPrompt(services.dialogs, this)
{
    setObjectName(QStringLiteral("frmGenerate"));
    setWindowTitle(QStringLiteral("Album Generation Wizard"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(LayoutFont(QStringLiteral("Tahoma"), 11));
    // The size is fixed, and the hint removes resizing, because every control is placed in pixels.
    setFixedSize(511, 373);

    CreateBanner();
    notPages = Named(new QStackedWidget(this), "notPages", QRect(8, 72, 497, 257));
    // The names are added in order, so each page's position equals its kPage constant; the Create
    // calls below depend on that.
    const char* pageNames[kPageCount] = {"pgAlbumProperties", "pgIndexProperties",
                                         "pgPhotoProperties", "pgFinish", "pgGenerating", "pgDone"};
    for (const char* name : pageNames) {
        auto* page = new QWidget(notPages);
        page->setObjectName(QLatin1String(name));
        notPages->addWidget(page);
    }
    CreateAlbumPage(notPages->widget(kAlbumPage));
    CreateIndexPage(notPages->widget(kIndexPage));
    CreatePhotoPage(notPages->widget(kPhotoPage));
    // A tree handed in is used instead of the file-system one. Either way the tree has no parent
    // here and is placed on the Finish page by CreateFinishPage, so this line must come before
    // that call.
    shlTree = tree ? tree : new TShellTreeView(nullptr);
    CreateFinishPage(notPages->widget(kFinishPage));
    CreateGeneratingPage(notPages->widget(kGeneratingPage));
    CreateDonePage(notPages->widget(kDonePage));
    CreateButtons();

    timGenerate = new QTimer(this);
    timGenerate->setObjectName(QStringLiteral("timGenerate"));
    // Zero: a tick comes as soon as the window has painted and answered
    // whatever the user did; the pause the timer exists for is that.
    timGenerate->setInterval(0);

    // Handlers are connected only once every control exists, and before FormCreate, so any change
    // FormCreate makes already reaches them.
    ConnectHandlers();
    CenterOnDesktop(this);
    FormCreate();
    // notPages starts on the first page added, and this sets the buttons for it, with Previous
    // disabled.
    notPagesPageChanged();
}

TfrmGenerate::~TfrmGenerate()
{
    FormDestroy();
    // The album holds a pointer to FPrompt, which is a member of this dialog, so the pointer is
    // cleared before the dialog goes.
    if (FAlbum)
        FAlbum->SetOverwritePrompt(nullptr);
}

void TfrmGenerate::CreateBanner()
{
    // A white fill with a white outline gives a banner with no visible border.
    Shape1 = MakeShape(this, "Shape1", QRect(0, 0, 513, 65), Qt::white, Qt::white);
    Bevel1 = Named(new TBevel(this, TBevel::Edge::Top), "Bevel1", QRect(0, 64, 513, 9));
    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("This wizard will guide you through customising the look of "
                                      "your photo album. Simply follow the steps below. When you "
                                      "are ready, click Finish to generate your album."),
                       QRect(16, 10, 401, 49));
    Label1->setWordWrap(true);
    Image1 = Named(new TImage(this), "Image1", QRect(432, -6, 78, 70));
    Image1->SetPicture(QIcon(QStringLiteral(":/icons/wizard.svg")).pixmap(78, 79).toImage());
    Bevel2 = Named(new TBevel(this, TBevel::Edge::Bottom), "Bevel2", QRect(8, 328, 497, 10));
}

void TfrmGenerate::CreateAlbumPage(QWidget* page)
{
    // The & marks the mnemonic. With the buddy set below, Alt and the letter move the focus to the
    // edit.
    lblTitle = MakeLabel(page, "lblTitle", QStringLiteral("Album &Title: "), QRect(176, 24, 93, 17));
    lblPageColour = MakeLabel(page, "lblPageColour", QStringLiteral("P&age Colour:"),
                              QRect(176, 104, 89, 17));
    lblTextColour = MakeLabel(page, "lblTextColour", QStringLiteral("T&ext Colour:"),
                              QRect(176, 136, 89, 17));
    lblLinkColour = MakeLabel(page, "lblLinkColour", QStringLiteral("&Link Colour:"),
                              QRect(176, 168, 89, 17));
    lblActiveLinkColour = MakeLabel(page, "lblActiveLinkColour", QStringLiteral("&Hot Link Colour:"),
                                    QRect(176, 200, 89, 17));
    shpColourPreview = MakeShape(page, "shpColourPreview", QRect(8, 24, 145, 193));
    // The sample labels are sized to their text rather than to the layout's rectangle, and they
    // sit over the preview shape made just before them.
    lblSampleText = MakeLabel(page, "lblSampleText", QStringLiteral("Sample Text"),
                              QRect(24, 40, 59, 13), Qt::AlignLeft, false);
    lblSampleLink = MakeLabel(page, "lblSampleLink", QStringLiteral("Sample Link"),
                              QRect(24, 64, 55, 13), Qt::AlignLeft, false);
    lblSampleActiveLink = MakeLabel(page, "lblSampleActiveLink", QStringLiteral("Sample Hot Link"),
                                    QRect(24, 88, 75, 13), Qt::AlignLeft, false);
    lblColourScheme = MakeLabel(page, "lblColourScheme", QStringLiteral("Colour Scheme:"),
                                QRect(176, 72, 75, 13), Qt::AlignLeft, false);
    edtTitle = MakeEdit(page, "edtTitle", QStringLiteral("My Untitled Album"), QRect(272, 24, 217, 21));
    // These starting colours hold until LoadAlbum puts the album's own colours in.
    colPage = MakeColorBox(page, "colPage", QRect(272, 104, 105, 22), 0xFFFFFF);
    colText = MakeColorBox(page, "colText", QRect(272, 136, 105, 22), 0x000000);
    colLink = MakeColorBox(page, "colLink", QRect(272, 168, 105, 22), clBlue);
    colActiveLink = MakeColorBox(page, "colActiveLink", QRect(272, 200, 105, 22), clRed);
    // The list opens as wide as the longest scheme name, while the closed box keeps the layout's
    // 105 pixels.
    cmbSchemes = Named(new TComboBox(page), "cmbSchemes", QRect(272, 72, 105, 21));
    // The box is editable so a name can be typed for Save. NoInsert keeps a typed name out of the
    // list, and with no completer nothing fills a name in.
    cmbSchemes->setEditable(true);
    cmbSchemes->setInsertPolicy(QComboBox::NoInsert);
    cmbSchemes->setCompleter(nullptr);
    // Qt's editable combo box picks the item a typed text names as the edit
    // is left or Enter pressed, as if the user had chosen it. Here a typed
    // name is only a name, for Save and Delete; only a choice from the list
    // selects a scheme.
    QObject::disconnect(cmbSchemes->lineEdit(), &QLineEdit::editingFinished, cmbSchemes, nullptr);
    QObject::disconnect(cmbSchemes->lineEdit(), &QLineEdit::returnPressed, cmbSchemes, nullptr);
    btnSaveScheme = MakeButton(page, "btnSaveScheme", QStringLiteral("Save"), QRect(384, 70, 49, 25));
    btnDelete = MakeButton(page, "btnDelete", QStringLiteral("Delete"), QRect(440, 70, 49, 25));

    lblTitle->setBuddy(edtTitle);
    lblPageColour->setBuddy(colPage);
    lblTextColour->setBuddy(colText);
    lblLinkColour->setBuddy(colLink);
    lblActiveLinkColour->setBuddy(colActiveLink);
    ChainTabOrder({edtTitle, cmbSchemes, btnSaveScheme, btnDelete, colPage, colText, colLink,
                   colActiveLink});
}

void TfrmGenerate::CreateIndexPage(QWidget* page)
{
    shpPreview = MakeShape(page, "shpPreview", QRect(8, 24, 145, 193));
    // Because it is created after the frame, the preview image is painted over it.
    imgPreview = Named(new TImage(page), "imgPreview", QRect(15, 53, 131, 150));
    lblPreviewNavigation = MiniLabel(page, "lblPreviewNavigation", QStringLiteral("Page [1] [2] [3]"),
                                     QRect(16, 204, 129, 13), 4, Qt::AlignRight);
    lblPreviewTitle = MiniLabel(page, "lblPreviewTitle", QStringLiteral("lblPreviewTitle"),
                                QRect(16, 36, 129, 11), 8);
    Label12 = MakeLabel(page, "Label12", QStringLiteral("Index &Rows:"), QRect(160, 24, 89, 13),
                        Qt::AlignRight);
    Label13 = MakeLabel(page, "Label13", QStringLiteral("Index &Columns:"), QRect(328, 24, 89, 13),
                        Qt::AlignRight);
    Label15 = MakeLabel(page, "Label15", QStringLiteral("Thumb &Width:"), QRect(160, 56, 89, 13),
                        Qt::AlignRight);
    Label16 = MakeLabel(page, "Label16", QStringLiteral("Thumb &Height:"), QRect(328, 56, 89, 13),
                        Qt::AlignRight);
    shpVScrollbar1 = MakeShape(page, "shpVScrollbar1", QRect(152, 24, 9, 193));
    // The grey shapes are the thumbs of the miniature's scroll bars, drawn over the white tracks
    // created just before them.
    shpVScrollbar2 = MakeShape(page, "shpVScrollbar2", QRect(152, 64, 9, 113), kGrey);
    shpVScrollbar3 = MakeShape(page, "shpVScrollbar3", QRect(152, 24, 9, 9));
    shpVScrollbar4 = MakeShape(page, "shpVScrollbar4", QRect(152, 208, 9, 9));
    shpHScrollbar1 = MakeShape(page, "shpHScrollbar1", QRect(8, 216, 145, 9));
    shpHScrollbar2 = MakeShape(page, "shpHScrollbar2", QRect(32, 216, 65, 9), kGrey);
    shpHScrollbar4 = MakeShape(page, "shpHScrollbar4", QRect(144, 216, 9, 9));
    shpHScrollbar3 = MakeShape(page, "shpHScrollbar3", QRect(8, 216, 9, 9));
    for (TShape* bar : {shpVScrollbar1, shpVScrollbar2, shpVScrollbar3, shpVScrollbar4,
                        shpHScrollbar1, shpHScrollbar2, shpHScrollbar4, shpHScrollbar3})
        bar->hide();
    Label3 = MakeLabel(page, "Label3",
                       QStringLiteral("Note: Index will be split into multiple pages, if necessary."),
                       QRect(176, 120, 273, 13), Qt::AlignLeft, false);
    lblHomePageURL = MakeLabel(page, "lblHomePageURL", QStringLiteral("&URL:"),
                               QRect(192, 200, 23, 13), Qt::AlignLeft, false);
    // These start disabled to match chkHomeLink starting unchecked. chkHomeLinkClick and showing
    // the Index page enable them along with the box.
    lblHomePageURL->setEnabled(false);
    lblLinkHome = MiniLabel(page, "lblLinkHome", QStringLiteral("Back to Home"),
                            QRect(16, 48, 129, 7), 5, Qt::AlignHCenter);
    QFont underlined = lblLinkHome->font();
    underlined.setUnderline(true);
    lblLinkHome->setFont(underlined);

    edtRows = MakeEdit(page, "edtRows", QStringLiteral("5"), QRect(256, 24, 41, 21));
    // Each spin control is made after its edit, whose geometry places it. Its starting position
    // matches the edit's text, which is 5 here.
    udRows = MakeUpDown(page, "udRows", edtRows, 1, 25, 5);
    edtCols = MakeEdit(page, "edtCols", QStringLiteral("4"), QRect(424, 24, 41, 21));
    udCols = MakeUpDown(page, "udCols", edtCols, 1, 25, 4);
    edtWidth = MakeEdit(page, "edtWidth", QStringLiteral("150"), QRect(256, 56, 41, 21));
    edtHeight = MakeEdit(page, "edtHeight", QStringLiteral("150"), QRect(424, 56, 41, 21));
    // Thumbnail sides run from 10 to 200 pixels and start at 150, as the edits' texts do.
    udWidth = MakeUpDown(page, "udWidth", edtWidth, 10, 200, 150);
    udHeight = MakeUpDown(page, "udHeight", edtHeight, 10, 200, 150);
    chkRatio = MakeCheck(page, "chkRatio", QStringLiteral("&Keep Photograph's Aspect Ratio"),
                         QRect(176, 88, 201, 17), true);
    edtHomepageURL = MakeEdit(page, "edtHomepageURL", QStringLiteral("http://"),
                              QRect(224, 200, 257, 21));
    edtHomepageURL->setEnabled(false);
    chkHomeLink = MakeCheck(page, "chkHomeLink", QStringLiteral("Include &link back to home page"),
                            QRect(176, 176, 185, 17), false);

    Label12->setBuddy(edtRows);
    Label13->setBuddy(edtCols);
    Label15->setBuddy(edtWidth);
    Label16->setBuddy(edtHeight);
    lblHomePageURL->setBuddy(edtHomepageURL);
    // The spin controls take no focus of their own; their edits stand for them.
    ChainTabOrder({edtRows, edtCols, edtWidth, edtHeight, chkRatio, edtHomepageURL, chkHomeLink});
}

void TfrmGenerate::CreatePhotoPage(QWidget* page)
{
    shpPreview2 = MakeShape(page, "shpPreview2", QRect(8, 24, 145, 193));
    // This frame is one pixel up and left of the third thumb (71,47 against 72,48) and two pixels
    // larger (19 against 17). Because the thumb is created after it and painted over it, only a
    // black ring shows around that thumb.
    shpThumbNav6 = MakeShape(page, "shpThumbNav6", QRect(71, 47, 19, 19), kSilver, Qt::black);
    shpPreviewPhoto = MakeShape(page, "shpPreviewPhoto", QRect(32, 80, 97, 89), kSilver, kGrey);
    shpThumbNav4 = MakeShape(page, "shpThumbNav4", QRect(96, 48, 17, 17), kSilver, kGrey);
    shpThumbNav3 = MakeShape(page, "shpThumbNav3", QRect(72, 48, 17, 17), kSilver, kGrey);
    shpThumbNav2 = MakeShape(page, "shpThumbNav2", QRect(48, 48, 17, 17), kSilver, kGrey);
    shpThumbNav1 = MakeShape(page, "shpThumbNav1", QRect(24, 48, 17, 17), kSilver, kGrey);
    shpThumbNav5 = MakeShape(page, "shpThumbNav5", QRect(120, 48, 17, 17), kSilver, kGrey);
    // This is the miniature's navigation text; its colour follows the link colour when the Photo
    // page is shown.
    lblNavPrev = MiniLabel(page, "lblNavPrev", QStringLiteral("<<"), QRect(24, 38, 25, 8), 7);
    lblNavNext = MiniLabel(page, "lblNavNext", QStringLiteral(">>"), QRect(112, 38, 25, 8), 7,
                           Qt::AlignRight);
    lblNavIndex = MiniLabel(page, "lblNavIndex", QStringLiteral("Index"), QRect(48, 38, 65, 8), 7,
                            Qt::AlignHCenter);
    lblPreviewPhotoTitle = MiniLabel(page, "lblPreviewPhotoTitle", QStringLiteral("Picture Title"),
                                     QRect(32, 73, 97, 8), 7, Qt::AlignHCenter);
    lblPreviewCaption = MiniLabel(
        page, "lblPreviewCaption",
        QStringLiteral("Lorem ipsum dolor sit amet, consetetur sadipscing elitr, sed diam nonumy "
                       "eirmod tempor invidunt ut labore et dolore magna aliquyam."),
        QRect(16, 175, 129, 32), 7);
    lblPreviewCaption->setWordWrap(true);
    // The layout's 32 pixels hold the caption's four lines at 8 pixels each.
    // Qt starts every wrapped line on a whole pixel, so a stand-in face whose
    // lines are a fraction above 8 pixels spaces them 9 apart: the caption
    // then grows downwards by what its last line needs rather than cut it.
    lblPreviewCaption->resize(lblPreviewCaption->width(),
                              std::max(lblPreviewCaption->height(),
                                       lblPreviewCaption->heightForWidth(lblPreviewCaption->width())));
    lblPhotoSize = MakeLabel(page, "lblPhotoSize", QStringLiteral("Photo Size:"),
                             QRect(176, 160, 54, 13), Qt::AlignLeft, false);
    chkThumbNavigation = MakeCheck(page, "chkThumbNavigation",
                                   QStringLiteral("Display Thumbnail Navigation Bar"),
                                   QRect(176, 48, 249, 17), true);
    chkMainNavigation = MakeCheck(page, "chkMainNavigation",
                                  QStringLiteral("Display Main Navigation Bar"),
                                  QRect(176, 24, 241, 17), true);
    rdoAbove = Named(new QRadioButton(QStringLiteral("Display Navigation Controls Above Photo"), page),
                     "rdoAbove", QRect(176, 104, 257, 17));
    rdoAbove->setChecked(true);
    // Radio buttons with the same parent exclude each other, so checking one unchecks the other.
    rdoBelow = Named(new QRadioButton(QStringLiteral("Display Navigation Controls Below Photo"), page),
                     "rdoBelow", QRect(176, 128, 273, 17));
    chkNavLoop = MakeCheck(page, "chkNavLoop", QStringLiteral("Navigate in &Loop"),
                           QRect(176, 72, 201, 17), false);
    cmbPhotoSize = Named(new QComboBox(page), "cmbPhotoSize", QRect(176, 176, 169, 21));
    // An item's position is the value written as the album's photo size and read back by
    // LoadAlbum, so the order of these items defines what the stored values mean.
    cmbPhotoSize->addItems({QStringLiteral("320 x 200"), QStringLiteral("640 x 480 (Recommended)"),
                            QStringLiteral("800 x 600"), QStringLiteral("1024 x 768"),
                            QStringLiteral("Original Size")});
    cmbPhotoSize->setCurrentIndex(1);
    chkPreserveRatio = MakeCheck(page, "chkPreserveRatio",
                                 QStringLiteral("Preserve Original Aspect Ratio"),
                                 QRect(176, 200, 217, 17), true);
    chkFastResize = MakeCheck(page, "chkFastResize",
                              QStringLiteral("Quick Resize (faster to generate, but poorer quality)"),
                              QRect(176, 224, 313, 17), false);
    ChainTabOrder({chkMainNavigation, chkThumbNavigation, chkNavLoop, rdoAbove, rdoBelow,
                   cmbPhotoSize, chkPreserveRatio, chkFastResize});
}

void TfrmGenerate::CreateFinishPage(QWidget* page)
{
    Label2 = MakeLabel(page, "Label2",
                       QStringLiteral("Congratulations! You're ready to start generating your album. "
                                      "Please enter the directory where you want the album to be "
                                      "generated, and click Finish to begin the generation process. "),
                       QRect(8, 8, 473, 41));
    Label2->setWordWrap(true);
    // The edit shows its control name until UpdateOutputFolder writes the album folder into it.
    edtOutputDirectory = MakeEdit(page, "edtOutputDirectory", QStringLiteral("edtOutputDirectory"),
                                  QRect(32, 48, 433, 21));
    shlTree->setParent(page);
    // Only the name and geometry are wanted here; the tree itself is already held in shlTree.
    Named(shlTree, "shlTree", QRect(32, 72, 433, 169));
    ChainTabOrder({edtOutputDirectory, shlTree});
}

void TfrmGenerate::CreateGeneratingPage(QWidget* page)
{
    lblGenerateImage = MakeLabel(page, "lblGenerateImage", QStringLiteral("Preparing Images..."),
                                 QRect(40, 40, 96, 13), Qt::AlignLeft, false);
    lblGeneratePages = MakeLabel(page, "lblGeneratePages", QStringLiteral("Creating Pages..."),
                                 QRect(40, 104, 85, 13), Qt::AlignLeft, false);
    pbImageProgress = Named(new QProgressBar(page), "pbImageProgress", QRect(40, 56, 417, 17));
    pbPageProgress = Named(new QProgressBar(page), "pbPageProgress", QRect(40, 120, 417, 17));
    // Both bars start empty and show no percentage text.
    for (QProgressBar* bar : {pbImageProgress, pbPageProgress}) {
        bar->setTextVisible(false);
        bar->setValue(0);
    }
}

void TfrmGenerate::CreateDonePage(QWidget* page)
{
    Label5 = MakeLabel(page, "Label5", QStringLiteral("Zendrik Completed!"), QRect(24, 48, 449, 33),
                       Qt::AlignHCenter);
    QFont bold = LayoutFont(QStringLiteral("Tahoma"), 16);
    bold.setBold(true);
    Label5->setFont(bold);

    // This link is made without the dialogs and is given no URL here, so a release over it opens
    // nothing and only its clicked signal has any effect.
    HyperLabel1 = Named(new THyperLabel(page, FServices.shell), "HyperLabel1",
                        QRect(296, 232, 186, 13));
    HyperLabel1->setText(QStringLiteral("How do I upload my album to the web?"));
    QFont linkFont = LayoutFont(QStringLiteral("MS Shell Dlg 2"), 11);
    linkFont.setUnderline(true);
    // The resting and hover colours are the same blue; only a held button turns the link red.
    HyperLabel1->SetCurrentFont({linkFont, Qt::blue});
    HyperLabel1->SetHyperFont({linkFont, Qt::blue});
    HyperLabel1->SetPressedFont({linkFont, Qt::red});
    // The layout fits the link to its text in Tahoma; the stand-in face is a
    // few pixels wider. The link grows to the left, so that it still ends
    // where the layout ends it.
    const int right = HyperLabel1->geometry().right();
    // With the layout's right edge at 481 and a text needing 190 pixels, the label becomes 190
    // wide at x 292 and still ends at 481.
    WideEnough(HyperLabel1)->move(right + 1 - HyperLabel1->width(), HyperLabel1->y());

    Button1 = MakeButton(page, "Button1", QStringLiteral("View Finished Album"),
                         QRect(168, 104, 169, 25));
    Button2 = MakeButton(page, "Button2", QStringLiteral("Close This Window"),
                         QRect(168, 136, 169, 25));
    ChainTabOrder({Button1, Button2});
}

void TfrmGenerate::CreateButtons()
{
    // Finish, Next and Previous sit right to left along the bottom, and Cancel stands alone at the
    // left.
    btnFinish = MakeButton(this, "btnFinish", QStringLiteral("&Finish"), QRect(424, 344, 81, 25));
    btnNext = MakeButton(this, "btnNext", QStringLiteral("&Next  >>"), QRect(336, 344, 81, 25));
    btnNext->setDefault(true);
    btnPrevious = MakeButton(this, "btnPrevious", QStringLiteral("<< &Previous"),
                             QRect(248, 344, 81, 25));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"), QRect(8, 344, 83, 25));
    ChainTabOrder({notPages, btnPrevious, btnNext, btnFinish, btnCancel});
}

void TfrmGenerate::ConnectHandlers()
{
    connect(btnFinish, &QPushButton::clicked, this, &TfrmGenerate::btnFinishClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmGenerate::btnNextClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmGenerate::btnPreviousClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGenerate::btnCancelClick);
    // Close This Window on the Done page closes the wizard the same way Cancel does.
    connect(Button2, &QPushButton::clicked, this, &TfrmGenerate::btnCancelClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmGenerate::Button1Click);
    connect(HyperLabel1, &THyperLabel::clicked, this, &TfrmGenerate::HyperLabel1Click);
    // Each timer tick runs timGenerateTimer. The timer is only created in the constructor, not
    // started.
    connect(timGenerate, &QTimer::timeout, this, &TfrmGenerate::timGenerateTimer);

    connect(edtTitle, &QLineEdit::textChanged, this, &TfrmGenerate::edtTitleChange);
    // Ticking the home-link box enables the URL controls at once, without waiting for a page
    // change.
    connect(chkHomeLink, &QCheckBox::toggled, this, &TfrmGenerate::chkHomeLinkClick);
    connect(shlTree, &FolderTree::Changed, this, &TfrmGenerate::shlTreeChange);
    // The four spin edits share one change handler, and the filter on each puts the spin control's
    // value back when the edit is left.
    for (QLineEdit* edit : {edtRows, edtCols, edtWidth, edtHeight}) {
        connect(edit, &QLineEdit::textChanged, this, &TfrmGenerate::edtRowsChange);
        edit->installEventFilter(this);
    }
    for (TColorBox* box : {colPage, colText, colLink, colActiveLink})
        connect(box, &TColorBox::Changed, this, &TfrmGenerate::colPageChange);
    // Both navigation boxes and the two radio buttons share one handler.
    for (QCheckBox* box : {chkMainNavigation, chkThumbNavigation})
        connect(box, &QCheckBox::toggled, this, &TfrmGenerate::chkMainNavigationClick);
    // A radio button reports only becoming selected.
    for (QRadioButton* button : {rdoAbove, rdoBelow})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            // The button that loses its check signals too, so handling only the one that gains it
            // runs the handler once per switch.
            if (checked)
                chkMainNavigationClick();
        });
    // activated comes only from a choice in the list, so a typed name or a selection made by code
    // selects no scheme.
    connect(cmbSchemes, &QComboBox::activated, this, &TfrmGenerate::cmbSchemesSelect);
    connect(btnSaveScheme, &QPushButton::clicked, this, &TfrmGenerate::btnSaveSchemeClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmGenerate::btnDeleteClick);
}

// ------------------------------------------------------- settings and pages

void TfrmGenerate::FormCreate()
{
    FGenerating = false;
    FCompleted = false;
    // The selection is silent, so no Changed is emitted and no colour handler runs.
    colText->SelectEntry(TColorBox::kBlackEntry);
    QFont underlined = lblSampleLink->font();
    underlined.setUnderline(true);
    lblSampleLink->setFont(underlined);
    // Both sample links take the same underlined copy of lblSampleLink's font.
    lblSampleActiveLink->setFont(underlined);
    LoadSchemes();
}

void TfrmGenerate::LoadAlbum(TAlbum& Album, const TGlobalSettings& Settings)
{
    FAlbum = &Album;
    FSettings = &Settings;
    // From here on the album holds FPrompt, until the destructor clears it.
    FAlbum->SetOverwritePrompt(&FPrompt);

    // Now that FAlbum is set, a title that differs from the edit's fires edtTitleChange, which
    // writes it back into the album and updates the output folder.
    edtTitle->setText(FromCore(FAlbum->GetTitle()));
    int scheme = FSchemeList->Find(FromCore(FAlbum->GetSchemeName()));
    cmbSchemes->setCurrentIndex(scheme);
    // A scheme name missing from the list leaves no item selected and an empty edit, so
    // ApplyToAlbum would store an empty name unless one is typed.
    if (scheme < 0)
        cmbSchemes->setEditText(QString());
    // SetSelected is silent, so the preview is brought up to date by hand below.
    colPage->SetSelected(FAlbum->GetPageColor());
    colText->SetSelected(FAlbum->GetTextColor());
    colLink->SetSelected(FAlbum->GetLinkColor());
    colActiveLink->SetSelected(FAlbum->GetHotLinkColor());
    UpdateColourPreview();
    udRows->SetPosition(FAlbum->GetIndexRows());
    udCols->SetPosition(FAlbum->GetIndexCols());
    udWidth->SetPosition(FAlbum->GetThumbWidth());
    udHeight->SetPosition(FAlbum->GetThumbHeight());
    chkRatio->setChecked(FAlbum->GetPreserveRatio());
    chkPreserveRatio->setChecked(FAlbum->GetPreserveLargeRatio());
    // A stored size past the last item selects no item rather than a wrong one.
    cmbPhotoSize->setCurrentIndex(FAlbum->GetPhotoSize() < cmbPhotoSize->count()
                                      ? FAlbum->GetPhotoSize() : -1);
    chkFastResize->setChecked(FAlbum->GetFastResize());
    chkMainNavigation->setChecked(FAlbum->GetNavigationBar());
    chkThumbNavigation->setChecked(FAlbum->GetThumbNavigationBar());
    chkNavLoop->setChecked(FAlbum->GetLoopNavigation());
    (FAlbum->GetNavBelowPhoto() ? rdoBelow : rdoAbove)->setChecked(true);
    chkHomeLink->setChecked(FAlbum->GetLinkHome());
    edtHomepageURL->setText(FromCore(FAlbum->GetHomeURL()));
    // Selects the album's output folder in the tree, or adopts the tree's folder when the album
    // has none, and then shows the album folder.
    UpdateOutputFolder();
}

void TfrmGenerate::ApplyToAlbum()
{
    // Reads every control back into the album, the reverse of LoadAlbum, and needs FAlbum to be
    // set.
    FAlbum->SetTitle(ToCore(edtTitle->text()));
    // This is the edit's text, which may be a typed name that matches no list item.
    FAlbum->SetSchemeName(ToCore(cmbSchemes->currentText()));
    FAlbum->SetPageColor(colPage->Selected());
    FAlbum->SetTextColor(colText->Selected());
    FAlbum->SetLinkColor(colLink->Selected());
    FAlbum->SetHotLinkColor(colActiveLink->Selected());
    FAlbum->SetIndexRows(udRows->Position());
    FAlbum->SetIndexCols(udCols->Position());
    FAlbum->SetThumbWidth(udWidth->Position());
    FAlbum->SetThumbHeight(udHeight->Position());
    FAlbum->SetPreserveRatio(chkRatio->isChecked());
    FAlbum->SetNavigationBar(chkMainNavigation->isChecked());
    FAlbum->SetThumbNavigationBar(chkThumbNavigation->isChecked());
    FAlbum->SetLoopNavigation(chkNavLoop->isChecked());
    FAlbum->SetNavBelowPhoto(rdoBelow->isChecked());
    FAlbum->SetPreserveLargeRatio(chkPreserveRatio->isChecked());
    // No selection (-1) is the byte 255, which no photo size has.
    FAlbum->SetPhotoSize(static_cast<uint8_t>(cmbPhotoSize->currentIndex() & 0xFF));
    FAlbum->SetFastResize(chkFastResize->isChecked());
    FAlbum->SetLinkHome(chkHomeLink->isChecked());
    FAlbum->SetHomeURL(ToCore(edtHomepageURL->text()));
}

int TfrmGenerate::PageIndex() const
{
    return notPages->currentIndex();
}

// Like a notebook: another valid page is shown, the focus follows into it
// when it was inside the notebook, and then the page change is handled.
void TfrmGenerate::SetPageIndex(int index)
{
    // A page outside the notebook, or the one already shown, is ignored, so Next past the last
    // page and Previous before the first do nothing.
    if (index < 0 || index >= kPageCount || index == notPages->currentIndex())
        return;
    // The focus is checked before switching, because hiding the old page moves the focus
    // elsewhere.
    QWidget* focus = QApplication::focusWidget();
    bool focusInside = focus && notPages->isAncestorOf(focus);
    notPages->setCurrentIndex(index);
    if (focusInside)
        FocusFirstControl();
    notPagesPageChanged();
}

// The first control of the page takes the focus as Tab gives it. The
// stacked widget has already handed the focus on by then, without a reason
// that selects an edit's text, so an edit is selected here: typing replaces
// its value instead of being added to it.
void TfrmGenerate::FocusFirstControl()
{
    QWidget* page = notPages->currentWidget();
    // The tab order reaches the page's controls somewhere after the page
    // itself, not necessarily right after it.
    QWidget* first = page->nextInFocusChain();
    // Walks the focus chain from the page and stops at the first widget inside it that takes Tab
    // focus and is enabled and visible within the page, or stops back at the page itself.
    while (first != page
           && !(page->isAncestorOf(first) && first->focusPolicy() & Qt::TabFocus
                && first->isEnabled() && first->isVisibleTo(page)))
        first = first->nextInFocusChain();
    // A page with no such control keeps the focus where it was.
    if (first == page)
        return;
    first->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
}

void TfrmGenerate::notPagesPageChanged()
{
    // Both buttons start enabled on every change, and each case disables only what its page
    // forbids.
    EnableControl(btnPrevious, true);
    EnableControl(btnNext, true);
    switch (notPages->currentIndex()) {
    case kAlbumPage:
        EnableControl(btnPrevious, false);
        break;
    case kIndexPage:
        // The Index page miniature is repainted from the colours, title and home-link choice as
        // they stand now.
        shpPreview->SetFill(colPage->SelectedColour());
        DrawIndexPreview();
        // In the miniature, the navigation line takes the link colour and the title takes the text
        // colour.
        SetFontColour(lblPreviewNavigation, colLink->SelectedColour());
        SetFontColour(lblPreviewTitle, colText->SelectedColour());
        lblPreviewTitle->setText(edtTitle->text());
        EnableControl(lblHomePageURL, chkHomeLink->isChecked());
        EnableControl(edtHomepageURL, chkHomeLink->isChecked());
        break;
    case kPhotoPage:
        // On the Photo page, the navigation texts take the link colour and the title and caption
        // take the text colour, all over the page colour.
        for (QLabel* label : {lblNavPrev, lblNavIndex, lblNavNext})
            SetFontColour(label, colLink->SelectedColour());
        for (QLabel* label : {lblPreviewPhotoTitle, lblPreviewCaption})
            SetFontColour(label, colText->SelectedColour());
        shpPreview2->SetFill(colPage->SelectedColour());
        break;
    case kFinishPage:
        EnableControl(btnNext, false);
        break;
    case kGeneratingPage:
        // While generating, neither Previous nor Next may move away from the progress page.
        EnableControl(btnPrevious, false);
        EnableControl(btnNext, false);
        break;
    case kDonePage:
        EnableControl(btnPrevious, false);
        EnableControl(btnNext, false);
        // Reaching the Done page ends the generating state.
        FGenerating = false;
        break;
    }
}

// Opening, the first control of the first page has the focus the same way
// as after a page change; the window system would give it without selecting
// anything.
void TfrmGenerate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Acts only on a show requested by code, not one from the window system, and only while
    // nothing in the window has the focus.
    if (!event->spontaneous() && !focusWidget())
        FocusFirstControl();
}

void TfrmGenerate::btnNextClick()
{
    SetPageIndex(notPages->currentIndex() + 1);
}

void TfrmGenerate::btnPreviousClick()
{
    SetPageIndex(notPages->currentIndex() - 1);
}

// An edit is left when the focus moves to another control of the wizard,
// not when another window or a popup takes it for a while.
bool TfrmGenerate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == edtRows)
            SpinEditExit(edtRows, udRows);
        else if (watched == edtCols)
            SpinEditExit(edtCols, udCols);
        else if (watched == edtWidth)
            SpinEditExit(edtWidth, udWidth);
        else if (watched == edtHeight)
            SpinEditExit(edtHeight, udHeight);
    }
    // The event is passed on and never consumed, so the edit still loses the focus normally.
    return QDialog::eventFilter(watched, event);
}

// Leaving a spin edit puts the spin control's position back into it, so a
// text that is no whole number within the range shows the last valid one.
void TfrmGenerate::SpinEditExit(QLineEdit* edit, TUpDown* spin)
{
    edit->setText(QString::number(spin->Position()));
}

void TfrmGenerate::chkHomeLinkClick()
{
    // The URL label and edit follow the box at once.
    EnableControl(lblHomePageURL, chkHomeLink->isChecked());
    EnableControl(edtHomepageURL, chkHomeLink->isChecked());
    DrawIndexPreview();
}

void TfrmGenerate::edtTitleChange()
{
    // Before LoadAlbum there is no album. The title set while the page was built arrives before
    // any handler is connected anyway.
    if (!FAlbum)
        return;
    FAlbum->SetTitle(ToCore(edtTitle->text()));
    // The shown album folder is read from the album, so it is refreshed after the title is stored.
    UpdateOutputFolder();
}

void TfrmGenerate::UpdateOutputFolder()
{
    // Needs FAlbum; every caller either checks it first or runs after LoadAlbum.
    if (FAlbum->GetOutputDirectory().empty()) {
        shlTree->EnsureFilled();
        // A tree without a selected folder has nothing to adopt.
        if (!shlTree->Path().isEmpty()) {
            // shlTreeChange stores the tree's folder and calls this method again, which then takes
            // the branch below. A folder name the core cannot hold brings up its error instead and
            // leaves the album without an output directory.
            shlTreeChange();
            if (auto path = PathToCore(shlTree->Path()))
                FAlbum->SetOutputDirectory(*path);
        }
    } else if (files::DirectoryExists(FAlbum->GetOutputDirectory())) {
        // Selecting the folder signals Changed, so shlTreeChange runs, finds the folder unchanged
        // and calls back here. SetPath then meets the folder that is already current and returns,
        // which ends the loop. A folder that no longer exists leaves the tree as it is.
        shlTree->SetPath(FromCore(FAlbum->GetOutputDirectory()));
    }
    // An album without an output directory has no album folder to show.
    edtOutputDirectory->setText(FAlbum->GetOutputDirectory().empty()
                                    ? QString()
                                    : FromCore(FAlbum->GetAlbumDirectory()));
}

void TfrmGenerate::shlTreeChange()
{
    // The tree can signal before LoadAlbum, when there is no album to write to.
    if (!FAlbum)
        return;
    std::optional<std::string> path = PathToCore(shlTree->Path());
    if (!path) {
        // A folder whose name this program's character set cannot hold
        // could not be written to under its own name.
        FServices.dialogs.ShowError(this, UnusableFileNameText(shlTree->Path()));
        return;
    }
    // The folder is stored only when it differs, so re-entering from UpdateOutputFolder changes
    // nothing.
    if (FAlbum->GetOutputDirectory() != *path)
        FAlbum->SetOutputDirectory(*path);
    UpdateOutputFolder();
}

void TfrmGenerate::btnCancelClick()
{
    // Uses close() rather than reject(), so Cancel and Close This Window leave the way the title
    // bar's close button does.
    close();
}

void TfrmGenerate::reject()
{
    // Escape, which QDialog routes to reject, closes the wizard through close() just as Cancel
    // does.
    close();
}

} // namespace zendrik
