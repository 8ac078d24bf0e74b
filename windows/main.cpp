#include "main.h"

#include "HyperLbl.h"
#include "about.h"
#include "files.h"
#include "generate.h"
#include "globalconstants.h"
#include "inifile.h"
#include "memotext.h"
#include "settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zendrik {

namespace {

const QString kErrorLoadingTips = QString::fromLatin1(kDefaultTipText);
const QString kAlbumFilter = QStringLiteral("Zendrik Files (*.alb)");
const QString kAlbumSuffix = QStringLiteral("alb");
const QString kNewQuestion = QStringLiteral(
    "The current album has not been saved. Are you sure you want to create a new one?");
const QString kOpenQuestion = QStringLiteral(
    "The current album has not been saved. Are you sure you want to open a new one?");
const QString kQuitQuestion =
    QStringLiteral("The current album has not been saved. Are you sure you want to quit?");

const char* const kTipsFileName = "tips.ini";
const QString kHelpContents = QStringLiteral("index.html");

// The layout's sizes in pixels.
constexpr int kClientWidth = 613;
constexpr int kClientHeight = 499;
constexpr int kSideBarWidth = 160;
constexpr int kSplitterWidth = 5;
constexpr int kTipsHeight = 75;
// Where the tip's text and the tips panel's links stand, from the panel's
// top, at the layout's height.
constexpr int kTipTop = 24;
constexpr int kTipLinksTop = 55;
// Neither splitter closes a pane: the photo area keeps at least this much
// of the title and caption boxes' width.
constexpr int kMinEditBoxWidth = 100;
constexpr int kEditInfoHeight = 138;
constexpr int kFontHeight = 11;

// Keeps child controls at fixed distances from chosen edges of their
// parent's inside, as the layout places them at the parent's design size.
class EdgeAnchors : public QObject {
public:
    EdgeAnchors(QFrame* parent, QSize designSize)
        : QObject(parent), FParent(parent), FDesignSize(designSize)
    {
        parent->installEventFilter(this);
    }

    void Place(QWidget* child, QRect designRect, Qt::Edges edges)
    {
        FItems.push_back({child, designRect, edges});
        Apply(FItems.back());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FParent && event->type() == QEvent::Resize)
            for (const Item& item : FItems)
                Apply(item);
        return false;
    }

private:
    struct Item {
        QWidget* child;
        QRect rect;
        Qt::Edges edges;
    };

    // One axis: the offset and length for a parent that grew by `growth`.
    static std::pair<int, int> Span(int offset, int length, int growth, bool nearEdge,
                                    bool farEdge)
    {
        if (farEdge && nearEdge)
            return {offset, std::max(0, length + growth)};
        if (farEdge)
            return {offset + growth, length};
        return {offset, length};
    }

    void Apply(const Item& item) const
    {
        QRect inside = FParent->contentsRect();
        auto [x, width] = Span(item.rect.x(), item.rect.width(),
                               inside.width() - FDesignSize.width(),
                               item.edges & Qt::LeftEdge, item.edges & Qt::RightEdge);
        auto [y, height] = Span(item.rect.y(), item.rect.height(),
                                inside.height() - FDesignSize.height(),
                                item.edges & Qt::TopEdge, item.edges & Qt::BottomEdge);
        item.child->setGeometry(inside.x() + x, inside.y() + y, width, height);
    }

    QFrame* FParent;
    QSize FDesignSize;
    std::vector<Item> FItems;
};

QIcon Glyph(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
}

QFont LinkLabelFont()
{
    QFont font = LayoutFont(QStringLiteral("MS Shell Dlg 2"), kFontHeight);
    font.setUnderline(true);
    return font;
}

// A whole number from the registry, or nothing when the value is missing or
// no whole number; the reading rule is the one of ReadRegistryInteger.
std::optional<int> StoredNumber(const RegistryKey& key, const std::string& subKey,
                                const std::string& name)
{
    std::optional<std::string> text = key.ReadValue(subKey, name);
    if (!text)
        return std::nullopt;
    return ParseInteger(*text, /*allowBareX*/ true);
}

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

} // namespace

// ------------------------------------------------------------ TfrmZendrik

TfrmZendrik::TfrmZendrik(const Services& services, const QStringList& arguments,
                         QWidget* parent)
    : QMainWindow(parent), FServices(services)
{
    setObjectName(QStringLiteral("frmZendrik"));
    setFont(LayoutFont(QStringLiteral("Tahoma"), kFontHeight));
    setWindowIcon(Glyph(QStringLiteral("zendrik")));

    CreateActions();
    CreateMenus();
    CreateToolBar();

    splitMain = new QSplitter(Qt::Horizontal);
    splitMain->setObjectName(QStringLiteral("splitMain"));
    splitMain->setHandleWidth(kSplitterWidth);
    splitMain->setChildrenCollapsible(false);
    splitMain->setOpaqueResize(true);
    splitMain->addWidget(CreateSideBar());
    splitMain->addWidget(CreatePhotoArea());
    splitMain->setStretchFactor(1, 1);

    // The tips panel's splitter: hidden with the panel, since a splitter
    // hides the handle of a hidden widget.
    splitTips = new QSplitter(Qt::Vertical, this);
    splitTips->setObjectName(QStringLiteral("splitTips"));
    splitTips->setHandleWidth(kSplitterWidth);
    splitTips->setChildrenCollapsible(false);
    splitTips->setOpaqueResize(true);
    splitTips->addWidget(splitMain);
    splitTips->addWidget(CreateTipsPanel());
    splitTips->setStretchFactor(0, 1);
    setCentralWidget(splitTips);

    resize(kClientWidth, kClientHeight);
    splitMain->setSizes({kSideBarWidth, kClientWidth - kSideBarWidth - kSplitterWidth});
    splitTips->setSizes({kClientHeight, kTipsHeight});

    FormCreate(arguments);
}

TfrmZendrik::~TfrmZendrik()
{
    // The controls and the window system's side of the window outlive this
    // object's members while the base class destroys them: none of their
    // signals may reach it any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    if (QWindow* handle = windowHandle())
        handle->disconnect(this);

    try {
        SaveSettings();
    } catch (const std::exception& error) {
        FServices.dialogs.ShowError(nullptr, ErrorText(FromCore(error.what())));
    }
    // The members go in the stop sequence's order: tips, settings, album.
}

QAction* TfrmZendrik::NewAction(const char* name, const char* caption,
                                void (TfrmZendrik::*handler)())
{
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QLatin1String(name));
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void TfrmZendrik::CreateActions()
{
    itmNew = NewAction("itmNew", "&New Album", &TfrmZendrik::btnNewClick);
    itmOpen = NewAction("itmOpen", "&Open Album...", &TfrmZendrik::itmOpenClick);
    itmSave = NewAction("itmSave", "&Save Album", &TfrmZendrik::itmSaveClick);
    itmSaveAs = NewAction("itmSaveAs", "Save Album &As...", &TfrmZendrik::itmSaveAsClick);
    itmGenerate = NewAction("itmGenerate", "&Generate Album...", &TfrmZendrik::btnGenerateClick);
    itmExit = NewAction("itmExit", "E&xit", &TfrmZendrik::itmExitClick);

    itmAdd = NewAction("itmAdd", "&Add Photo", &TfrmZendrik::itmAddPhoto);
    itmRemove = NewAction("itmRemove", "&Remove Photo", &TfrmZendrik::itmRemovePhoto);
    itmMoveUp = NewAction("itmMoveUp", "Move Photo &Up", &TfrmZendrik::itmMoveUpClick);
    itmMoveDown = NewAction("itmMoveDown", "Move Photo &Down", &TfrmZendrik::itmMoveDownClick);
    itmNextPhoto = NewAction("itmNextPhoto", "&Next Photo", &TfrmZendrik::itmNextPhotoClick);
    itmNextPhoto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    itmPrevPhoto = NewAction("itmPrevPhoto", "&Previous Photo", &TfrmZendrik::itmPrevPhotoClick);
    itmPrevPhoto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    itmClearTitles = NewAction("itmClearTitles", "&Clear Photo Titles",
                               &TfrmZendrik::itmClearTitlesClick);

    // A checkable QAction ticks itself when triggered; here the handlers own
    // the tick, so the self-tick is undone before they run.
    itmToolbar = NewAction("itmToolbar", "&Toolbar", nullptr);
    itmTips = NewAction("itmTips", "Tip of the &Day", nullptr);
    for (auto [action, handler] : {std::pair{itmToolbar, &TfrmZendrik::itmToolbarClick},
                                   std::pair{itmTips, &TfrmZendrik::itmTipsClick}}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            action->setChecked(!checked);
            (this->*handler)();
        });
    }
    itmSettings = NewAction("itmSettings", "&Stylesheet Template", &TfrmZendrik::itmSettingsClick);

    itmHelp = NewAction("itmHelp", "&Help Contents", &TfrmZendrik::itmHelpClick);
    itmWebsite = NewAction("itmWebsite", "&Visit Product Website", &TfrmZendrik::itmWebsiteClick);
    itmDonation = NewAction("itmDonation", "Make a &Donation", &TfrmZendrik::itmDonationClick);
    itmAbout = NewAction("itmAbout", "&About", &TfrmZendrik::btnAboutClick);
}

void TfrmZendrik::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("tbMenu"));

    auto addMenu = [bar](const char* name, const QString& caption,
                         std::initializer_list<QAction*> items) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        for (QAction* item : items) {
            if (item)
                menu->addAction(item);
            else
                menu->addSeparator();
        }
    };
    addMenu("mnuFile", QStringLiteral("&File"),
            {itmNew, itmOpen, itmSave, itmSaveAs, nullptr, itmGenerate, nullptr, itmExit});
    addMenu("TBXSubmenuItem1", QStringLiteral("&Photos"),
            {itmAdd, itmRemove, nullptr, itmMoveUp, itmMoveDown, nullptr, itmNextPhoto,
             itmPrevPhoto, nullptr, itmClearTitles});
    addMenu("mnuView", QStringLiteral("&View"), {itmToolbar, itmTips, nullptr, itmSettings});
    addMenu("mnuHelp", QStringLiteral("&Help"),
            {itmHelp, itmWebsite, itmDonation, nullptr, itmAbout});
}

void TfrmZendrik::SetButton(QToolBar* bar, QAction* action, const char* name, const char* caption,
                            const char* hint, const char* glyph)
{
    // The action serves the menu item too: its text stays the menu's
    // caption, while the button shows the glyph with the hint as tooltip.
    action->setIconText(QString::fromLatin1(caption));
    action->setToolTip(QString::fromLatin1(hint));
    action->setIcon(Glyph(QString::fromLatin1(glyph)));
    bar->addAction(action);
    bar->widgetForAction(action)->setObjectName(QLatin1String(name));
}

void TfrmZendrik::CreateToolBar()
{
    tbMain = addToolBar(QStringLiteral("Tool Bar"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(true);
    tbMain->setFloatable(true);
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMain->setIconSize(QSize(16, 16));

    SetButton(tbMain, itmNew, "btnNew", "New", "Create a new album", "toolbar/new");
    SetButton(tbMain, itmOpen, "btnOpen", "Open", "Open an existing album", "toolbar/open");
    SetButton(tbMain, itmSave, "btnSave", "Save", "Save the current album", "toolbar/save");
    tbMain->addSeparator();
    SetButton(tbMain, itmGenerate, "btnGenerate", "Generate", "Generate the current album",
              "toolbar/generate");
    tbMain->addSeparator();
    SetButton(tbMain, itmHelp, "btnHelp", "Help", "Display Help Contents", "toolbar/help");
    SetButton(tbMain, itmAbout, "btnAbout", "About", "Display information about this program",
              "toolbar/about");

    // A Qt tool bar has no close button of its own: one at its far end,
    // docked or floating.
    auto* spacer = new QWidget(tbMain);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbMain->addWidget(spacer);
    auto* close = new QToolButton(tbMain);
    close->setObjectName(QStringLiteral("btnCloseToolbar"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // Like the tool bar's other buttons it takes no keyboard focus: in the
    // Tab chain, Space would hide the tool bar from under the user.
    close->setFocusPolicy(Qt::NoFocus);
    tbMain->addWidget(close);
    connect(close, &QToolButton::clicked, this, [this] {
        tbMain->hide();
        tbMainClose();
    });

    // However the tool bar is hidden or shown (also from the main window's
    // own tool bar menu), the View menu's tick follows it.
    connect(tbMain, &QToolBar::visibilityChanged, this,
            [this] { itmToolbar->setChecked(!tbMain->isHidden()); });
}

QWidget* TfrmZendrik::CreateSideBar()
{
    auto* pnlSideBar = new QFrame;
    pnlSideBar->setObjectName(QStringLiteral("pnlSideBar"));
    auto* layout = new QVBoxLayout(pnlSideBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* pnlHeader = new TCaptionPanel;
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlHeader->setFixedHeight(17);
    pnlHeader->SetCaption(QStringLiteral("My Photographs"));
    layout->addWidget(pnlHeader);

    lstPhotos = new TPhotoListBox;
    lstPhotos->setObjectName(QStringLiteral("lstPhotos"));
    layout->addWidget(lstPhotos, 1);
    connect(lstPhotos, &QListWidget::currentRowChanged, this, &TfrmZendrik::lstPhotosClick);
    connect(lstPhotos, &TPhotoListBox::mouseDown, this, [this] { FSelecting = true; });
    connect(lstPhotos, &TPhotoListBox::keyDown, this, [this] { FSelecting = true; });
    connect(lstPhotos, &TPhotoListBox::mouseUp, this, [this] { FSelecting = false; });
    connect(lstPhotos, &TPhotoListBox::keyUp, this, [this] { FSelecting = false; });
    connect(lstPhotos, &TPhotoListBox::dragEntered, this, &TfrmZendrik::lstPhotosDragEnter);
    connect(lstPhotos, &TPhotoListBox::dragOver, this, &TfrmZendrik::lstPhotosDragOver);
    connect(lstPhotos, &TPhotoListBox::dragDropped, this, &TfrmZendrik::lstPhotosDragDrop);
    connect(lstPhotos, &TPhotoListBox::dragLeft, this, [this] { HighlightDropTarget(-1); });
    connect(lstPhotos, &TPhotoListBox::dragFinished, this, [this] {
        // The drag swallowed the button's release.
        FSelecting = false;
        HighlightDropTarget(-1);
    });

    tbPhotoTools = new QToolBar;
    tbPhotoTools->setObjectName(QStringLiteral("tbPhotoTools"));
    tbPhotoTools->setMovable(false);
    tbPhotoTools->setFloatable(false);
    tbPhotoTools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbPhotoTools->setIconSize(QSize(16, 16));
    tbPhotoTools->setFixedHeight(26);
    SetButton(tbPhotoTools, itmAdd, "btnAddPhoto", "Add Photo", "Add a new photograph",
              "photo/add");
    SetButton(tbPhotoTools, itmRemove, "btnRemovePhoto", "Remove Photo",
              "Remove the selected photograph", "photo/remove");
    tbPhotoTools->addSeparator();
    SetButton(tbPhotoTools, itmMoveUp, "btnMovePhotoUp", "Move Up",
              "Move the selected photograph up", "photo/moveup");
    SetButton(tbPhotoTools, itmMoveDown, "btnMovePhotoDown", "Move Down",
              "Move the selected photograph down", "photo/movedown");
    layout->addWidget(tbPhotoTools);
    // The splitter may narrow the side bar only while every photo button
    // still shows.
    pnlSideBar->setMinimumWidth(tbPhotoTools->sizeHint().width());
    return pnlSideBar;
}

QWidget* TfrmZendrik::CreatePhotoArea()
{
    pnlPhotoEdit = new TCaptionPanel;
    pnlPhotoEdit->setObjectName(QStringLiteral("pnlPhotoEdit"));
    pnlPhotoEdit->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnlPhotoEdit->setBackgroundRole(QPalette::Dark);
    pnlPhotoEdit->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pnlPhotoEdit);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The margins keep the picture off the panel's edges and off the edit
    // panel below it.
    auto* margins = new QVBoxLayout;
    margins->setContentsMargins(9, 9, 9, 10);
    imgPhotoPreview = new TPhotoPreview;
    imgPhotoPreview->setObjectName(QStringLiteral("imgPhotoPreview"));
    imgPhotoPreview->setMinimumSize(1, 1);
    margins->addWidget(imgPhotoPreview);
    layout->addLayout(margins, 1);
    layout->addWidget(CreateEditPanel());
    return pnlPhotoEdit;
}

QWidget* TfrmZendrik::CreateEditPanel()
{
    auto* panel = new QFrame;
    pnlEditInfo = panel;
    panel->setObjectName(QStringLiteral("pnlEditInfo"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setBackgroundRole(QPalette::Window);
    panel->setAutoFillBackground(true);
    panel->setFixedHeight(kEditInfoHeight);
    panel->hide();

    auto* lblTitle = PlainLabel(QStringLiteral("Photo Title:"), panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignRight | Qt::AlignTop);
    edtTitle = new QLineEdit(panel);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    auto* lblCaption = PlainLabel(QStringLiteral("Photo Caption:"), panel);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    mmoCaption = new QPlainTextEdit(panel);
    mmoCaption->setObjectName(QStringLiteral("mmoCaption"));
    mmoCaption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next control, as in any memo that takes no tabs.
    mmoCaption->setTabChangesFocus(true);
    KeepMemoWrapLinear(*mmoCaption);
    setTabOrder(edtTitle, mmoCaption);

    // The photo area is 448 pixels wide in the layout: the window less the
    // side bar and its splitter, inside a border of one pixel.
    constexpr int kDesignWidth = 446;
    auto* anchors = new EdgeAnchors(panel, QSize(kDesignWidth, kEditInfoHeight - 2));
    const Qt::Edges topLeft = Qt::TopEdge | Qt::LeftEdge;
    const Qt::Edges widening = topLeft | Qt::RightEdge;
    anchors->Place(lblTitle, QRect(8, 9, 105, 13), topLeft);
    anchors->Place(edtTitle, QRect(120, 9, 294, 21), widening);
    anchors->Place(lblCaption, QRect(8, 41, 105, 13), topLeft);
    anchors->Place(mmoCaption, QRect(120, 41, 294, 89), widening);
    const int frames = 2 * (panel->frameWidth() + pnlPhotoEdit->frameWidth());
    pnlPhotoEdit->setMinimumWidth(kDesignWidth - (294 - kMinEditBoxWidth) + frames);

    connect(edtTitle, &QLineEdit::textChanged, this, &TfrmZendrik::edtTitleExit);
    connect(mmoCaption, &QPlainTextEdit::textChanged, this, &TfrmZendrik::mmoCaptionExit);
    edtTitle->installEventFilter(this);
    mmoCaption->installEventFilter(this);
    return panel;
}

QWidget* TfrmZendrik::CreateTipsPanel()
{
    pnlTips = new QFrame;
    pnlTips->setObjectName(QStringLiteral("pnlTips"));
    pnlTips->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The window colour as the panel's own background colour: a background
    // role of Base would turn its labels' text colour into Text, and the
    // links would lose their colours.
    QPalette colors = pnlTips->palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::Base));
    pnlTips->setPalette(colors);
    pnlTips->setAutoFillBackground(true);

    auto* imgTip = PlainLabel(QString(), pnlTips);
    imgTip->setObjectName(QStringLiteral("imgTip"));
    imgTip->setPixmap(Glyph(QStringLiteral("tip")).pixmap(16, 16));
    auto* lblTipOfTheDay = PlainLabel(QStringLiteral("Tip of the Day:"), pnlTips);
    lblTipOfTheDay->setObjectName(QStringLiteral("lblTipOfTheDay"));
    QFont bold = lblTipOfTheDay->font();
    bold.setBold(true);
    lblTipOfTheDay->setFont(bold);
    lblTip = PlainLabel(kErrorLoadingTips, pnlTips);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto makeLink = [this](const char* name, const QString& caption) {
        auto* link = new THyperLabel(pnlTips, FServices.shell, FServices.dialogs);
        link->setObjectName(QLatin1String(name));
        link->setText(caption);
        const QFont font = LinkLabelFont();
        link->SetCurrentFont({font, ColorFromWindows(clBlue)});
        link->SetHyperFont({font, ColorFromWindows(clRed)});
        link->SetPressedFont({font, ColorFromWindows(clNavy)});
        link->adjustSize();
        return link;
    };
    lblHideTips = makeLink("lblHideTips", QStringLiteral("Hide Tips"));
    lblNextTip = makeLink("lblNextTip", QStringLiteral("Next Tip >>"));
    connect(lblHideTips, &THyperLabel::clicked, this, &TfrmZendrik::itmTipsClick);
    connect(lblNextTip, &THyperLabel::clicked, this, &TfrmZendrik::lblNextTipClick);

    // The panel spans the window's 613 pixels inside a border of one.
    auto* anchors = new EdgeAnchors(pnlTips, QSize(kClientWidth - 2, kTipsHeight - 2));
    const Qt::Edges topLeft = Qt::TopEdge | Qt::LeftEdge;
    const Qt::Edges bottomRight = Qt::BottomEdge | Qt::RightEdge;
    anchors->Place(imgTip, QRect(8, 8, 17, 17), topLeft);
    anchors->Place(lblTipOfTheDay, QRect(QPoint(32, 8), lblTipOfTheDay->sizeHint()), topLeft);
    anchors->Place(lblTip, QRect(32, kTipTop, 566, 51), topLeft | bottomRight);
    anchors->Place(lblHideTips, QRect(QPoint(487, kTipLinksTop), lblHideTips->size()),
                   bottomRight);
    anchors->Place(lblNextTip, QRect(QPoint(543, kTipLinksTop), lblNextTip->size()), bottomRight);

    // The splitter may make the panel lower, down to where its links would
    // run into the first line of the tip, but never shut it.
    const int firstLineBottom = kTipTop + lblTip->fontMetrics().lineSpacing();
    pnlTips->setMinimumHeight(kTipsHeight - (kTipLinksTop - firstLineBottom));
    return pnlTips;
}

// ---------------------------------------------------------- start and stop

void TfrmZendrik::FormCreate(const QStringList& arguments)
{
    setWindowTitle(QLatin1String(kProgramCaption));
    FSettings = std::make_unique<TGlobalSettings>(FServices.programDirectory);
    LoadSettings();
    btnNewClick();
    if (!arguments.isEmpty())
        OpenCommandLineAlbum(arguments.front());
}

void TfrmZendrik::OpenCommandLineAlbum(const QString& argument)
{
    std::optional<std::string> fileName = PathToCore(argument);
    if (!fileName) {
        // Only a file that exists is worth a word.
        if (QFileInfo(argument).isFile())
            FServices.dialogs.ShowError(this, UnusableFileNameText(argument));
        return;
    }
    if (!files::FileExists(*fileName))
        return;
    // No event loop runs yet to show the error, so it is shown here; the
    // window starts with the empty album all the same.
    try {
        OpenAlbum(*fileName);
    } catch (const std::exception& error) {
        FServices.dialogs.ShowError(this, ErrorText(FromCore(error.what())));
    }
}

void TfrmZendrik::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmZendrik::FormCloseQuery()
{
    return FAlbum->GetSaved() || FServices.dialogs.AskYesNo(this, kQuitQuestion);
}

// ---------------------------------------------------------- album commands

void TfrmZendrik::btnNewClick()
{
    if (FAlbum && !FAlbum->GetSaved() && !FServices.dialogs.AskYesNo(this, kNewQuestion))
        return;
    NewAlbum();
}

void TfrmZendrik::NewAlbum()
{
    {
        QSignalBlocker blocker(lstPhotos);
        lstPhotos->clear();
    }
    ClearPhotoView();
    FAlbum.reset();
    FAlbum = std::make_unique<TAlbum>(FServices.registry);
}

void TfrmZendrik::itmOpenClick()
{
    if (!FAlbum->GetSaved() && !FServices.dialogs.AskYesNo(this, kOpenQuestion))
        return;
    QString chosen = FServices.dialogs.GetOpenFileName(this, kAlbumFilter, kAlbumSuffix);
    if (chosen.isEmpty())
        return;
    if (std::optional<std::string> fileName = UsableFileName(FServices.dialogs, this, chosen))
        OpenAlbum(*fileName);
}

void TfrmZendrik::OpenAlbum(const std::string& FileName)
{
    {
        QSignalBlocker blocker(lstPhotos);
        lstPhotos->clear();
    }
    ClearPhotoView();

    // A file that cannot be read leaves the album as it was, under its old
    // name, and the list shows it again.
    const std::string previousFileName = FAlbum->GetFileName();
    const files::DocumentKind previousKind = FAlbum->GetFileKind();
    FAlbum->SetFileName(FileName);
    try {
        FAlbum->Load();
    } catch (...) {
        FAlbum->SetFileName(previousFileName, previousKind);
        ShowAlbumPhotos();
        throw;
    }
    ShowAlbumPhotos();
    FAlbum->SetSaved(true);
}

void TfrmZendrik::ShowAlbumPhotos()
{
    const TPhotoList& photos = FAlbum->GetPhotographs();
    for (int i = 0; i < photos.Count(); ++i)
        AddListItem(photos[i]);

    if (lstPhotos->count() > 0) {
        SelectIndex(0);
        ShowPhoto();
        ShowEditPanel();
        EnablePhotoCommands();
    }
}

void TfrmZendrik::itmSaveClick()
{
    // An album opened from a photo or any other file that is no album file
    // must never be written over it: such a file is saved under a new name.
    // The site's copy is the program's own, and nothing that stands at its
    // name is read here: the save replaces it as the run would.
    const std::string fileName = FAlbum->GetFileName();
    if (IsBlank(fileName)
        || (FAlbum->GetFileKind() == files::DocumentKind::User && IsOtherThanAlbumFile(fileName)))
        itmSaveAsClick();
    else
        FAlbum->Save();
}

void TfrmZendrik::itmSaveAsClick()
{
    QString chosen = FServices.dialogs.GetSaveFileName(this, kAlbumFilter, kAlbumSuffix,
                                                       /*confirmOverwrite*/ false);
    if (chosen.isEmpty())
        return;
    if (std::optional<std::string> fileName = UsableFileName(FServices.dialogs, this, chosen))
        FAlbum->SaveToFile(*fileName);
}

void TfrmZendrik::itmExitClick()
{
    close();
}

// ------------------------------------------------------- tool bar and tips

void TfrmZendrik::itmToolbarClick()
{
    tbMain->setHidden(!tbMain->isHidden());
    itmToolbar->setChecked(!tbMain->isHidden());
}

void TfrmZendrik::tbMainClose()
{
    itmToolbar->setChecked(false);
}

void TfrmZendrik::itmTipsClick()
{
    itmTips->setChecked(!itmTips->isChecked());
    bool shown = itmTips->isChecked();
    if (shown && lblTip->text() == kErrorLoadingTips)
        lblNextTipClick();
    pnlTips->setVisible(shown);
}

void TfrmZendrik::lblNextTipClick()
{
    // Before the tips source exists (tips turned off while starting) there
    // is nothing to fetch.
    if (FTips)
        lblTip->setText(FromCore(FTips->NextTip()));
}

// ------------------------------------------------- dialogs, help and links

// The wizard is released once the events already queued for it are
// handled, not in the middle of them.
void TfrmZendrik::btnGenerateClick()
{
    auto* wizard = new TfrmGenerate(this, FServices);
    wizard->LoadAlbum(*FAlbum, *FSettings);
    wizard->exec();
    wizard->deleteLater();
}

void TfrmZendrik::itmSettingsClick()
{
    TfrmSettings dialog(this, *FSettings, FServices.dialogs);
    dialog.exec();
}

void TfrmZendrik::btnAboutClick()
{
    TfrmAbout dialog(this, FServices.shell, FServices.dialogs);
    dialog.exec();
}

void TfrmZendrik::itmHelpClick()
{
    OpenHelpPage(FServices, this, kHelpContents);
}

void TfrmZendrik::itmWebsiteClick()
{
    OpenAddressOrTell(FServices.shell, FServices.dialogs, this, QUrl(FromCore(ProductWebsite())));
}

void TfrmZendrik::itmDonationClick()
{
    OpenAddressOrTell(FServices.shell, FServices.dialogs, this, QUrl(FromCore(DonationPage())));
}

// ------------------------------------------------------------ window state

void TfrmZendrik::LoadSettings()
{
    const RegistryKey& registry = FServices.registry;
    int currentTip = ReadRegistryInteger(registry, "Settings", "CurrentTip", -1);
    if (!ReadRegistryBool(registry, "Settings", "ShowTips", true))
        itmTipsClick();
    if (!ReadRegistryBool(registry, "Settings", "ShowToolbar", true))
        itmToolbarClick();

    // Centred on the primary screen unless the registry says otherwise; the
    // frame is not known before the window is shown, so the layout's size
    // stands for the window's.
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect screen = primary ? primary->geometry() : QRect();
    int top = ReadRegistryInteger(registry, "WindowPos", "Top",
                                  screen.y() + (screen.height() - frameGeometry().height()) / 2);
    move(x(), top);
    int left = ReadRegistryInteger(registry, "WindowPos", "Left",
                                   screen.x() + (screen.width() - frameGeometry().width()) / 2);
    move(left, y());
    // Without a stored size the layout's client size stands; a stored size
    // is the outer one and is kept when the frame appears.
    if (std::optional<int> width = StoredNumber(registry, "WindowPos", "Width"))
        SetOuterWidth(*width);
    if (std::optional<int> height = StoredNumber(registry, "WindowPos", "Height"))
        SetOuterHeight(*height);
    // Shown maximised; the bounds just set are its normal bounds.
    FNormalBounds = QRect(pos(), KeptSize());
    FEarlierNormalBounds = FNormalBounds;
    if (ReadRegistryBool(registry, "Settings", "Maximized", false))
        setWindowState(windowState() | Qt::WindowMaximized);

    FTips = std::make_unique<TTips>(FServices.programDirectory + kTipsFileName, currentTip);
    if (itmTips->isChecked())
        lblNextTipClick();
}

void TfrmZendrik::SaveSettings()
{
    RegistryKey& registry = FServices.registry;
    registry.WriteValue("Settings", "CurrentTip", std::to_string(FTips->GetCurrentTip()));
    registry.WriteValue("Settings", "ShowTips", Flag(itmTips->isChecked()));
    registry.WriteValue("Settings", "ShowToolbar", Flag(itmToolbar->isChecked()));
    bool maximized = isMaximized();
    registry.WriteValue("Settings", "Maximized", Flag(maximized));
    // A maximised window keeps the normal placement an earlier run stored.
    if (maximized)
        return;
    QRect outer = frameGeometry();
    registry.WriteValue("WindowPos", "Top", std::to_string(outer.y()));
    registry.WriteValue("WindowPos", "Left", std::to_string(outer.x()));
    registry.WriteValue("WindowPos", "Width", std::to_string(outer.width()));
    registry.WriteValue("WindowPos", "Height", std::to_string(outer.height()));
}

void TfrmZendrik::SetOuterWidth(int width)
{
    resize(width - (frameGeometry().width() - this->width()), height());
    FKeepOuterWidth = true;
}

void TfrmZendrik::SetOuterHeight(int height)
{
    resize(width(), height - (frameGeometry().height() - this->height()));
    FKeepOuterHeight = true;
}

QMargins TfrmZendrik::FrameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

// The size as the normal bounds keep it: the outer size in a dimension read
// from the registry, the client's in one that the layout gave.
QSize TfrmZendrik::KeptSize() const
{
    const QSize outer = frameGeometry().size();
    return {FKeepOuterWidth ? outer.width() : width(),
            FKeepOuterHeight ? outer.height() : height()};
}

// Where the window stands in its normal state becomes its normal bounds.
// The frame becomes known only after the window is shown, a window manager
// may report it later still, and it changes with the state: when it
// changes, the normal bounds stand as they were, so that saving and loading
// again never grows the window by its frame. Bounds as large as the screen
// are normal bounds like any others; a maximisation is told by the state
// it reports (see changeEvent).
void TfrmZendrik::FollowPlacement()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    if (FrameMargins() != FFrame) {
        FFrame = FrameMargins();
        ApplyNormalBounds();
        return;
    }
    const QRect bounds(pos(), KeptSize());
    if (bounds == FNormalBounds)
        return;
    FEarlierNormalBounds = FNormalBounds;
    FNormalBounds = bounds;
}

// The normal bounds in one request: a move and a resize would each be
// reported, and the moved but not yet resized window taken for them.
void TfrmZendrik::ApplyNormalBounds()
{
    const QRect bounds = FNormalBounds;
    const int frameWidth = FFrame.left() + FFrame.right();
    const int frameHeight = FFrame.top() + FFrame.bottom();
    setGeometry(QRect(bounds.topLeft() + QPoint(FFrame.left(), FFrame.top()),
                      QSize(bounds.width() - (FKeepOuterWidth ? frameWidth : 0),
                            bounds.height() - (FKeepOuterHeight ? frameHeight : 0))));
}

void TfrmZendrik::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates wide = Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool wasWide = change->oldState() & wide;
    const bool isWide = windowState() & wide;
    if (!wasWide && isWide)
        KeepNormalBoundsOnMaximise();
    // Restored from maximised: a window manager puts the window where it
    // last saw it in the normal state, which for a window that started
    // maximised is no place the user chose. Where it already restored the
    // normal bounds, asking for them again changes nothing.
    if (wasWide && !(windowState() & (wide | Qt::WindowMinimized))) {
        FFrame = FrameMargins();
        ApplyNormalBounds();
    }
    FEarlierNormalBounds = FNormalBounds;
}

// The window has just been reported maximised. Most window managers, and
// the program's own request, report the state before the new geometry: the
// window then still stands where the user left it, and those are the normal
// bounds, even where that placement has not been followed yet. Some give
// the window the whole screen first and report the state after it: bounds
// that cover the available screen then are no place the user chose, and
// where they were already followed, the bounds before them stand.
void TfrmZendrik::KeepNormalBoundsOnMaximise()
{
    const QRect bounds(pos(), KeptSize());
    if (CoversAvailableScreen()) {
        if (bounds == FNormalBounds)
            FNormalBounds = FEarlierNormalBounds;
        return;
    }
    // A frame that changed with the state gives no normal bounds.
    if (FrameMargins() == FFrame)
        FNormalBounds = bounds;
}

// Whether the window's outer frame covers the whole available area of its
// screen, as a maximised window's does.
bool TfrmZendrik::CoversAvailableScreen() const
{
    const QScreen* screen = this->screen();
    return screen && frameGeometry().contains(screen->availableGeometry());
}

// The window system reports a new geometry as a resize and a move, each
// seen on its own, and a new frame with neither when the window itself
// stays in place; the placement is followed once the whole report has been
// handled.
void TfrmZendrik::PlacementChanged()
{
    if (FPlacementPending)
        return;
    FPlacementPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FPlacementPending = false;
            FollowPlacement();
        },
        Qt::QueuedConnection);
}

void TfrmZendrik::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (QWindow* window = windowHandle()) {
        for (auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged,
                             &QWindow::heightChanged})
            connect(window, changed, this, &TfrmZendrik::PlacementChanged, Qt::UniqueConnection);
    }
    PlacementChanged();
}

void TfrmZendrik::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    PlacementChanged();
}

void TfrmZendrik::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlacementChanged();
}

} // namespace zendrik
