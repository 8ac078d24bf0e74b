#include "combobox.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace zendrik {

int TComboBox::ListWidth() const
{
    const QAbstractItemView* list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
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
