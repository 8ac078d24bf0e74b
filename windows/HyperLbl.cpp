#include "HyperLbl.h"

#include "qtplatform.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

namespace zendrik {

THyperLabel::THyperLabel(QWidget* parent, Shell& shell, Dialogs& dialogs)
    : THyperLabel(parent, shell)
{
    FDialogs = &dialogs;
}

THyperLabel::THyperLabel(QWidget* parent, Shell& shell) : QLabel(parent), FShell(shell)
{
    // Addresses and captions are shown as given, never guessed to be HTML.
    setTextFormat(Qt::PlainText);
    // Whatever font the label starts with, as an underlined link.
    LinkFont scratch{font(), ColorFromWindows(clNavy)};
    scratch.font.setBold(false);
    scratch.font.setItalic(false);
    scratch.font.setStrikeOut(false);
    scratch.font.setUnderline(true);

    SetCurrentFont(scratch);
    FNormalFont = scratch;
    scratch.color = ColorFromWindows(clBlue);
    FHyperFont = scratch;
    scratch.color = ColorFromWindows(clRed);
    FPressedFont = scratch;

    setCursor(Qt::PointingHandCursor);
    // The link's colours live in WindowText; keep painting with that role
    // whatever background the parent gives its children.
    setForegroundRole(QPalette::WindowText);
}

THyperLabel::LinkFont THyperLabel::CurrentFont() const
{
    return {font(), palette().color(QPalette::WindowText)};
}

void THyperLabel::SetCurrentFont(const LinkFont& linkFont)
{
    setFont(linkFont.font);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, linkFont.color);
    setPalette(colors);
}

void THyperLabel::PointerEntered()
{
    // Whatever the label shows on arrival is what it returns to on leaving.
    FNormalFont = CurrentFont();
    SetCurrentFont(FPressed ? FPressedFont : FHyperFont);
    FMouseInside = true;
}

void THyperLabel::PointerLeft()
{
    SetCurrentFont(FNormalFont);
    FMouseInside = false;
}

void THyperLabel::FollowPointer(const QPointF& position)
{
    const bool inside = rect().contains(position.toPoint());
    if (inside && !FMouseInside)
        PointerEntered();
    else if (!inside && FMouseInside)
        PointerLeft();
}

void THyperLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    // An entry already seen through the pointer's moves must not take the
    // hover font for the normal one.
    if (!FMouseInside)
        PointerEntered();
}

void THyperLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    PointerLeft();
}

void THyperLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    FollowPointer(event->position());
    SetCurrentFont(FPressedFont);
    FPressed = true;
    if (event->button() == Qt::LeftButton)
        FLeftPressed = true;
    event->accept();
}

void THyperLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        FollowPointer(event->position());
}

void THyperLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    FollowPointer(event->position());
    SetCurrentFont(FMouseInside ? FHyperFont : FNormalFont);
    FPressed = false;
    const bool click = event->button() == Qt::LeftButton && FLeftPressed && FMouseInside;
    if (event->button() == Qt::LeftButton)
        FLeftPressed = false;
    event->accept();

    // The shell and the click handler may run message loops of their own, in
    // which the label can be destroyed.
    QPointer<THyperLabel> self(this);
    if (FMouseInside && !FURL.isEmpty())
        OpenURL();
    if (self && click)
        emit clicked();
}

void THyperLabel::OpenURL()
{
    const QUrl address(FURL);
    if (FDialogs)
        OpenAddressOrTell(FShell, *FDialogs, window(), address);
    else if (!FShell.OpenAddress(window(), address))
        qWarning("Zendrik: no program is set up to open %s", qUtf8Printable(FURL));
}

} // namespace zendrik
