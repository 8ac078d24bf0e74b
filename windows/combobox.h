#pragma once

#include <QComboBox>

namespace zendrik {

// A drop-down whose open list is as wide as its longest item, while the
// closed box keeps its own size: a name that the box must cut shows whole in
// the list, where names alike in their ends are told apart. The list is
// never wider than the screen.
class TComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

private:
    // The width the open list needs to show every item whole.
    int ListWidth() const;
    int ItemWidthBound() const;
};

} // namespace zendrik
