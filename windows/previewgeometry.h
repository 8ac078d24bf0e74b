#pragma once

#include <optional>
#include <vector>

// Where the wizard's miniature pages put their parts. Pure arithmetic on the
// control values, kept apart from the widgets so that it can be checked
// number by number; the wizard paints what these functions return.

namespace zendrik::preview {

// The picture of the index miniature in which the thumbnail grid is drawn.
inline constexpr int kPictureWidth = 131, kPictureHeight = 150;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct IndexPreviewLayout {
    int columnsDrawn = 0, rowsDrawn = 0;  // at most nine of each
    int cellWidth = 0, cellHeight = 0;    // the picture shared out among them
    int boxWidth = 0, boxHeight = 0;      // one thumbnail box, after aspect and caps
    int offsetX = 0, offsetY = 0;         // the box within its cell; may be negative
    bool horizontalScrollBar = false;     // more columns than are drawn
    bool verticalScrollBar = false;       // more rows than are drawn
    bool pageLabelShown = true;           // the "Page [1] [2] [3]" label
    std::vector<Rect> boxes;              // in picture coordinates, row by row, left to right
};

// rows, cols: thumbnails per index page (1 to 25); thumbWidth, thumbHeight:
// the thumbnail box (10 to 200 pixels). Rows and columns below 1 count as 1.
IndexPreviewLayout LayoutIndexPreview(int rows, int cols, int thumbWidth, int thumbHeight);

struct PhotoPreviewLayout {
    bool navLabelsVisible = true;
    std::optional<int> navLabelsTop;   // nothing: the three labels keep their tops
    bool squaresVisible = true;
    std::optional<int> squaresTop;     // squares 1..5 (the sixth stands one pixel higher); nothing: keep
    int photoTop = 0, titleTop = 0, captionTop = 0;
};

// above: the bars stand above the photo; mainBar, thumbBar: the main and the
// thumbnail navigation bar are shown.
PhotoPreviewLayout LayoutPhotoPreview(bool above, bool mainBar, bool thumbBar);

// The placement buttons and the loop box are enabled exactly when a bar is
// shown; without a bar they mean nothing.
inline bool PlacementEnabled(bool mainBar, bool thumbBar) { return mainBar || thumbBar; }

} // namespace zendrik::preview
