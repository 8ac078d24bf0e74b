/*
 * Pairs a line edit with two auto-repeating arrow buttons that step a position kept within a
 * range. SpinPosition holds the range rule and the last valid value, while TUpDown reads the
 * edit's text through it, steps, and writes the result back; arrow keys in the edit reach it
 * through an event filter.
 */
#include "updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace zendrik {

SpinPosition::SpinPosition(int min, int max, int position) : FMin(min), FMax(max), FPosition(min)
{
    Set(position);
}

int SpinPosition::Read(const QString& text)
{
    bool whole = false;
    // Text such as "12a" leaves whole false, so the last valid position stays.
    int value = text.trimmed().toInt(&whole);
    if (whole && value >= FMin && value <= FMax)
        FPosition = value;
    return FPosition;
}

int SpinPosition::Set(int value)
{
    // The value is cut to 16 bits first, so 70000 becomes 4464 and -40000 becomes 25536, before
    // clamping into min..max.
    FPosition = std::clamp(static_cast<int>(static_cast<int16_t>(value)), FMin, FMax);
    return FPosition;
}

TUpDown::TUpDown(QWidget* parent, QLineEdit* edit, int min, int max, int position)
    : QWidget(parent), FEdit(edit), FPosition(min, max, position)
{
    FUp = new QToolButton(this);
    FUp->setArrowType(Qt::UpArrow);
    FDown = new QToolButton(this);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        button->setAutoRepeat(true);
        // Without focus, clicking an arrow leaves the keyboard focus in the edit.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { StepBy(-1); });
    FEdit->installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    SetPosition(position);
}

int TUpDown::Position() const
{
    return FPosition.Read(FEdit->text());
}

void TUpDown::SetPosition(int value)
{
    FEdit->setText(QString::number(FPosition.Set(value)));
}

void TUpDown::StepBy(int steps)
{
    // Steps from the edit's current text; with range 0..10 and text "10", up gives 11, which is
    // clamped back to 10.
    SetPosition(Position() + steps);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit && event->type() == QEvent::KeyPress && isEnabled()) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            // Consuming the key keeps the edit from handling it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    // On an odd height such as 21, the up button gets 10 pixels and the down button 11.
    int upper = height() / 2;
    FUp->setGeometry(0, 0, width(), upper);
    FDown->setGeometry(0, upper, width(), height() - upper);
}

} // namespace zendrik
