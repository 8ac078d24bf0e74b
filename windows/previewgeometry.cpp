#include "previewgeometry.h"

#include <algorithm>
#include <cmath>

namespace zendrik::preview {

namespace {

// The grid shows at most nine rows and nine columns; the rest is what the
// miniature scroll bars stand for.
constexpr int kMostDrawn = 9;
// A thumbnail side counts with a weight of its size plus 50, up to 200.
constexpr int kWeightBonus = 50, kMostWeight = 200;
// No box side is drawn larger than this.
constexpr int kMostBoxSide = 25;

// Nearest whole number, an exact half going to the even neighbour (the
// default rounding mode), not away from zero as std::round would.
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

int Weight(int thumbSide)
{
    return std::min(thumbSide + kWeightBonus, kMostWeight);
}

// The box takes the proportions of the weights from its smaller first side;
// when both sides are equal the width stays.
void KeepAspect(int weightWidth, int weightHeight, int& width, int& height)
{
    if (height < width)
        width = RoundEven(static_cast<double>(height) / weightHeight * weightWidth);
    else
        height = RoundEven(static_cast<double>(width) / weightWidth * weightHeight);
}

void PlaceBoxes(IndexPreviewLayout& layout)
{
    layout.boxes.reserve(static_cast<size_t>(layout.rowsDrawn * layout.columnsDrawn));
    for (int r = 0; r < layout.rowsDrawn; ++r)
        for (int c = 0; c < layout.columnsDrawn; ++c)
            layout.boxes.push_back(Rect{c * layout.cellWidth + layout.offsetX,
                                        r * layout.cellHeight + layout.offsetY, layout.boxWidth,
                                        layout.boxHeight});
}

} // namespace

IndexPreviewLayout LayoutIndexPreview(int rows, int cols, int thumbWidth, int thumbHeight)
{
    IndexPreviewLayout layout;
    layout.columnsDrawn = std::clamp(cols, 1, kMostDrawn);
    layout.horizontalScrollBar = cols > kMostDrawn;
    layout.rowsDrawn = std::clamp(rows, 1, kMostDrawn);
    layout.verticalScrollBar = rows > kMostDrawn;
    layout.pageLabelShown = !layout.verticalScrollBar;

    layout.cellWidth = kPictureWidth / layout.columnsDrawn;
    layout.cellHeight = kPictureHeight / layout.rowsDrawn;

    const int weightWidth = Weight(thumbWidth);
    const int weightHeight = Weight(thumbHeight);
    int width = RoundEven(layout.cellWidth * (static_cast<double>(weightWidth) / kMostWeight));
    int height = RoundEven(layout.cellHeight * (static_cast<double>(weightHeight) / kMostWeight));
    KeepAspect(weightWidth, weightHeight, width, height);
    layout.boxWidth = std::min(width, kMostBoxSide);
    layout.boxHeight = std::min(height, kMostBoxSide);

    // Integer division truncates toward zero: a box wider than its cell
    // starts left of the cell, by half the excess rounded down.
    layout.offsetX = (layout.cellWidth - layout.boxWidth) / 2;
    layout.offsetY = (layout.cellHeight - layout.boxHeight) / 2;

    PlaceBoxes(layout);
    return layout;
}

PhotoPreviewLayout LayoutPhotoPreview(bool above, bool mainBar, bool thumbBar)
{
    PhotoPreviewLayout layout;
    layout.navLabelsVisible = mainBar;
    if (mainBar)
        layout.navLabelsTop = above ? 38 : 163;

    layout.squaresVisible = thumbBar;
    if (thumbBar) {
        layout.squaresTop = above ? 48 : 145;
        layout.photoTop = above ? 80 : 48;
        layout.titleTop = above ? 72 : 40;
        layout.captionTop = 175;
    } else {
        layout.photoTop = above ? 56 : 48;
        layout.titleTop = above ? 48 : 40;
        layout.captionTop = 159;
        // Below the photo without squares the labels move up into the
        // squares' place, shown or not.
        if (!above)
            layout.navLabelsTop = 142;
    }
    return layout;
}

} // namespace zendrik::preview
