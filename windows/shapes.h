#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace zendrik {

// The grey and silver of the wizard's miniature pages.
inline const QColor kGrey(0x80, 0x80, 0x80);
inline const QColor kSilver(0xC0, 0xC0, 0xC0);

// A rectangle filled with one colour and outlined one pixel wide inside its
// bounds: the outline covers the first and last column and row exactly.
class TShape : public QWidget {
    Q_OBJECT

public:
    explicit TShape(QWidget* parent, QColor fill = Qt::white, QColor outline = Qt::black);

    QColor Fill() const { return FFill; }
    void SetFill(const QColor& color);
    QColor Outline() const { return FOutline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FFill;
    QColor FOutline;
};

// A sunken line along the top or the bottom edge of its bounds.
class TBevel : public QWidget {
    Q_OBJECT

public:
    enum class Edge { Top, Bottom };
    TBevel(QWidget* parent, Edge edge);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Edge FEdge;
};

// A picture drawn from the control's top-left corner and clipped to it.
class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent);

    const QImage& Picture() const { return FPicture; }
    void SetPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};

// The colour a label or other control writes its text in.
void SetFontColour(QWidget* widget, const QColor& color);
QColor FontColour(const QWidget* widget);

} // namespace zendrik
