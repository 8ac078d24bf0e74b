#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

namespace zendrik {

// The position of a spin control paired with an edit: a 16-bit signed number
// kept within a range. It follows the edit's text while that text is a whole
// number within the range, and otherwise keeps its last valid value.
class SpinPosition {
public:
    SpinPosition(int min, int max, int position);

    int Min() const { return FMin; }
    int Max() const { return FMax; }

    // The edit's number when the text is a whole number within the range,
    // else the last valid position; a valid text becomes the last valid one.
    int Read(const QString& text);
    // A value taken as 16 bits with its sign, then kept within the range.
    int Set(int value);

private:
    int FMin;
    int FMax;
    int FPosition;
};

// A pair of arrow buttons at the right edge of an edit. The arrows, and the
// up and down arrow keys in the edit, step the position and write it into
// the edit as a decimal number, which counts as a change of the edit's text.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    TUpDown(QWidget* parent, QLineEdit* edit, int min, int max, int position);

    int Position() const;
    // Sets the position (kept within the range) and shows it in the edit.
    void SetPosition(int value);
    void StepBy(int steps);

    QLineEdit* Edit() const { return FEdit; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* FEdit;
    QToolButton* FUp;
    QToolButton* FDown;
    // Reading follows the edit, so the rule's memory changes on a const read.
    mutable SpinPosition FPosition;
};

} // namespace zendrik
