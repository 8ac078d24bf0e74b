#include "combobox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace zendrik {

namespace {

// Up to this many items are measured one by one; laying out the text of
// each of millions would keep the list from opening for many seconds.
constexpr int kItemsMeasured = 1000;

} // namespace

// At least as wide as any item: the font's widest letter times the most
// letters an item has, with the room the list gives an item beside its text.
int TComboBox::ItemWidthBound() const
{
    qsizetype letters = 0;
    for (int i = 0; i < count(); ++i)
        letters = std::max(letters, itemText(i).size());
    const QAbstractItemView* list = view();
    const QFontMetrics metrics(list->font());
    const int beside = list->sizeHintForIndex(model()->index(0, modelColumn(), rootModelIndex())).width() -
                       metrics.horizontalAdvance(itemText(0));
    return std::max(0, beside) + metrics.maxWidth() * static_cast<int>(letters);
}

int TComboBox::ListWidth() const
{
    const QAbstractItemView* list = view();
    const int items = count() <= kItemsMeasured ? list->sizeHintForColumn(0) : ItemWidthBound();
    int width = items + 2 * list->frameWidth();
    // More items than the list shows at once bring a scroll bar beside them,
    // unless the style opens the list as a menu, which shows every item.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const bool menu = style()->styleHint(QStyle::SH_ComboBox_Popup, &option, this);
    if (!menu && count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    return width;
}

void TComboBox::showPopup()
{
    // Qt opens the list at the closed box's width or at its window's minimum
    // width, whichever is wider, and moves it left where it would leave the
    // screen; the list's own minimum width sets that window's. Only a list
    // wider than the screen must be held to it here.
    QWidget* popup = view()->window();
    view()->setMinimumWidth(ListWidth());
    if (QLayout* layout = popup->layout()) {
        layout->activate();
        const int screenWidth = screen()->availableGeometry().width();
        if (popup->minimumWidth() > screenWidth)
            view()->setMinimumWidth(view()->minimumWidth() - (popup->minimumWidth() - screenWidth));
    }
    QComboBox::showPopup();
}

} // namespace zendrik
