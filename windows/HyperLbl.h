#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

class QEnterEvent;
class QMouseEvent;

namespace zendrik {

class Dialogs;
class Shell;

// A text label that behaves like a link on a web page: a hand pointer, one
// font while the pointer is over it, another while a button is held on it,
// and its URL opened through the shell when a button is released over it.
// The URL is always an address the program sets (its web page, its mailto:
// link), never text from a file.
// When the desktop cannot open the URL, the label tells the user in an
// information box; a label made without the dialogs only has its click.
class THyperLabel : public QLabel {
    Q_OBJECT

public:
    // A font together with its colour, which a QFont does not carry.
    struct LinkFont {
        QFont font;
        QColor color;
    };

    THyperLabel(QWidget* parent, Shell& shell, Dialogs& dialogs);
    THyperLabel(QWidget* parent, Shell& shell);

    // The font and colour the label shows now.
    LinkFont CurrentFont() const;
    void SetCurrentFont(const LinkFont& font);

    LinkFont HyperFont() const { return FHyperFont; }
    void SetHyperFont(const LinkFont& font) { FHyperFont = font; }
    LinkFont PressedFont() const { return FPressedFont; }
    void SetPressedFont(const LinkFont& font) { FPressedFont = font; }
    QString URL() const { return FURL; }
    void SetURL(const QString& url) { FURL = url; }

signals:
    // The left button pressed on the label and released over it: the
    // label's click.
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PointerEntered();
    void PointerLeft();
    // While a button is held Qt sends every mouse event to the label and no
    // enter or leave, so the pointer's position decides instead.
    void FollowPointer(const QPointF& position);

    void OpenURL();

    Shell& FShell;
    Dialogs* FDialogs = nullptr;
    LinkFont FNormalFont;
    LinkFont FHyperFont;
    LinkFont FPressedFont;
    QString FURL;
    bool FPressed = false;
    bool FMouseInside = false;
    // A left-button press on the label that a release may turn into a click.
    bool FLeftPressed = false;
};

} // namespace zendrik
