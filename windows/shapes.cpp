#include "shapes.h"

#include <QPainter>

namespace zendrik {

TShape::TShape(QWidget* parent, QColor fill, QColor outline)
    : QWidget(parent), FFill(fill), FOutline(outline)
{
}

void TShape::SetFill(const QColor& color)
{
    if (color == FFill)
        return;
    FFill = color;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FFill);
    // A one-pixel cosmetic pen lies on the pixel row and column right of and
    // below the line it is given, so the outline of a w x h shape is the
    // rectangle from (0, 0) to (w - 1, h - 1).
    painter.setPen(QPen(FOutline, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

TBevel::TBevel(QWidget* parent, Edge edge) : QWidget(parent), FEdge(edge) {}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int shadow = FEdge == Edge::Top ? 0 : height() - 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, shadow, width() - 1, shadow);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, shadow + 1, width() - 1, shadow + 1);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(QImage picture)
{
    FPicture = std::move(picture);
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void SetFontColour(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QColor FontColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

} // namespace zendrik
