/*
 * Builds the About box in code at fixed pixel positions and fills it in two steps. The constructor
 * creates every control, with plain labels from AddLabel and link labels from AddLink, then
 * centres the box and calls FormCreate. FormCreate writes the texts that come from the core (the
 * e-mail address, the website and the caption) into those controls, sizes them to fit and sets the
 * icon. Both links share the shell and dialogs handed in, so a release over one opens its URL and
 * a failure is told through the dialogs.
 */
#include "about.h"

#include "HyperLbl.h"
#include "globalconstants.h"
#include "qtplatform.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace zendrik {

namespace {

// adjustSize fits the label to the text it has now, so a label made empty stays empty-sized until
// it is given text and sized again, as the title and the donations label are.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* label = PlainLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

THyperLabel* AddLink(QWidget* parent, Shell& shell, Dialogs& dialogs, const char* name, int left,
                     int top)
{
    auto* link = new THyperLabel(parent, shell, dialogs);
    link->setObjectName(QLatin1String(name));
    link->move(left, top);

    QFont font = LayoutFont(QStringLiteral("MS Shell Dlg 2"), 11);
    font.setUnderline(true);
    // The label keeps whatever it shows when the pointer arrives as the look to return to on
    // leaving, so this navy font is its resting look.
    link->SetCurrentFont({font, ColorFromWindows(clNavy)});
    link->SetHyperFont({font, ColorFromWindows(clBlue)});
    link->SetPressedFont({font, ColorFromWindows(clRed)});
    return link;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner, Shell& shell, Dialogs& dialogs) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Zendrik"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(LayoutFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(394, 250);

    // Created in painting order: a later control is drawn over an earlier one.
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(0, 56, 393, 9);
    bevel->setFrameRect(QRect(0, 0, 393, 2)); // the etched line along its top edge

    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Shape1"));
    // The band reaches one pixel past the left, top and right edges, so it shows no side of its
    // own. Because it is created after the bevel, it covers the bevel where the two overlap.
    band->setGeometry(-1, -1, 396, 58);
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);

    imgIcon = PlainLabel(QString(), this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(12, 12, 33, 33);

    lblTitle = AddLabel(this, "lblTitle", QString(), 56, 12);
    lblTitle->setFont(LayoutFont(QStringLiteral("Tahoma"), 21));

    AddLabel(this, "Label2", QStringLiteral("Created by:"), 56, 72);
    AddLabel(this, "Label3", QStringLiteral("Email:"), 56, 88);
    AddLabel(this, "Label4", QStringLiteral("Web Page:"), 56, 104);
    AddLabel(this, "Label5", FromCore(AuthorName()), 136, 72);
    lblEmail = AddLink(this, shell, dialogs, "lblEmail", 136, 88);
    lblWebsite = AddLink(this, shell, dialogs, "lblWebsite", 136, 104);

    // Its text is set only after the bold font, so adjustSize measures bold letters.
    QLabel* donations = AddLabel(this, "Label1", QString(), 56, 128);
    QFont bold = font();
    bold.setBold(true);
    donations->setFont(bold);
    donations->setText(QStringLiteral("Donations are accepted."));
    donations->adjustSize();

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(312, 216, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);

    CenterOnDesktop(this);
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    const QString email = FromCore(AuthorEmail());
    lblEmail->setText(email);
    lblEmail->SetURL(QStringLiteral("mailto:") + email);
    lblEmail->adjustSize();

    const QString website = FromCore(ProductWebsite());
    lblWebsite->setText(website);
    lblWebsite->SetURL(website);
    lblWebsite->adjustSize();

    lblTitle->setText(QString::fromLatin1(kProgramCaption));
    lblTitle->adjustSize();

    imgIcon->setPixmap(QIcon(QStringLiteral(":/icons/zendrik.svg")).pixmap(32, 32));
}

void TfrmAbout::Button1Click()
{
    accept();
}

} // namespace zendrik
