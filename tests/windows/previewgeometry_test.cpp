/*
 * Checks the preview layout functions against tables worked out by hand. LayoutIndexPreview turns
 * an album's rows, columns and thumbnail size into a grid of boxes over the preview picture, plus
 * flags for the scroll bars and the page label. LayoutPhotoPreview places the navigation labels,
 * squares, photo, title and caption from where the thumbnail bar sits and which bars are shown.
 * PlacementEnabled says whether the placement can be chosen at all. Table tests trace many inputs
 * through each function, and the single tests pin whole box lists and edge cases.
 */
#include "previewgeometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace zendrik::preview {

// Declared in the same namespace as Rect so that gtest finds it by argument-dependent lookup and
// prints a failing Rect as "(left, top, width x height)" instead of its raw bytes.
void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height
         << ")";
}

namespace {

// Every row worked out by hand from the steps: cells share out the 131 x 150
// picture, weights are the thumbnail sides plus 50 (at most 200), the first
// box is rounded half to even, takes the weights' proportions from its
// smaller side and is capped at 25 per side.
struct IndexCase {
    // The album's settings as passed in; rows and columns may exceed what can be drawn.
    int rows, cols, thumbWidth, thumbHeight;
    // The expected layout. Offsets centre the box in its cell, e.g. a 26 x 37 cell holding a 20 x
    // 17 box gives (26 - 20) / 2 = 3 and (37 - 17) / 2 = 10.
    int columnsDrawn, rowsDrawn, cellWidth, cellHeight, boxWidth, boxHeight, offsetX, offsetY;
    // Scroll bars appear when the columns or rows exceed the 9 drawn; in every row of the table
    // the page label is shown exactly when there is no vertical bar.
    bool horizontal, vertical, pageLabel;
};

// Cells come from integer division: 131 / 5 = 26 and 150 / 4 = 37 for the defaults, and 131 / 9 =
// 14 and 150 / 9 = 16 once 9 or more are asked for. Halves round toward zero, so a box 17 wide in
// a 14 wide cell starts at (14 - 17) / 2 = -1.
const IndexCase kIndexCases[] = {
    // rows cols  w    h     C  R  CW   CH  BW  BH  OX  OY   hbar   vbar   label
    {4, 5, 100, 75,          5, 4, 26, 37, 20, 17, 3, 10,    false, false, true},  // album defaults
    {9, 9, 100, 75,          9, 9, 14, 16, 10, 8, 2, 4,      false, false, true},
    {10, 9, 100, 75,         9, 9, 14, 16, 10, 8, 2, 4,      false, true, false},
    {9, 10, 100, 75,         9, 9, 14, 16, 10, 8, 2, 4,      true, false, true},
    {25, 25, 10, 10,         9, 9, 14, 16, 4, 4, 5, 6,       true, true, false},
    {4, 6, 50, 50,           6, 4, 21, 37, 10, 10, 5, 13,    false, false, true},   // 10.5 -> 10, 18.5 -> 18
    {1, 1, 100, 75,          1, 1, 131, 150, 25, 25, 53, 62, false, false, true},   // 113 x 94 capped
    {3, 3, 200, 10,          3, 3, 43, 50, 25, 15, 9, 17,    false, false, true},   // 50 x 15 capped
    {9, 9, 150, 10,          9, 9, 14, 16, 17, 5, -1, 5,     false, false, true},   // wider than its cell
    {9, 9, 100, 10,          9, 9, 14, 16, 12, 5, 1, 5,      false, false, true},   // aspect 12.5 -> 12
    {25, 1, 10, 200,         1, 9, 131, 16, 5, 16, 63, 0,    false, true, false},   // 39 x 16 narrowed
};

// Each row is traced under its inputs, so a failure names the row it came from.
TEST(IndexPreview, GridFollowsRowsColumnsAndThumbnailSize)
{
    for (const IndexCase& c : kIndexCases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " rows by columns, "
                                        << c.thumbWidth << " x " << c.thumbHeight);
        auto layout = LayoutIndexPreview(c.rows, c.cols, c.thumbWidth, c.thumbHeight);
        EXPECT_EQ(layout.columnsDrawn, c.columnsDrawn);
        EXPECT_EQ(layout.rowsDrawn, c.rowsDrawn);
        EXPECT_EQ(layout.cellWidth, c.cellWidth);
        EXPECT_EQ(layout.cellHeight, c.cellHeight);
        EXPECT_EQ(layout.boxWidth, c.boxWidth);
        EXPECT_EQ(layout.boxHeight, c.boxHeight);
        EXPECT_EQ(layout.offsetX, c.offsetX);
        EXPECT_EQ(layout.offsetY, c.offsetY);
        EXPECT_EQ(layout.horizontalScrollBar, c.horizontal);
        EXPECT_EQ(layout.verticalScrollBar, c.vertical);
        EXPECT_EQ(layout.pageLabelShown, c.pageLabel);
        // Asserted rather than expected, because the next line reads front(), which needs at least
        // one box.
        ASSERT_EQ(layout.boxes.size(), static_cast<size_t>(c.columnsDrawn * c.rowsDrawn));
        // The first box sits in the top-left cell at the offsets, with the box size the row gives.
        EXPECT_EQ(layout.boxes.front(), (Rect{c.offsetX, c.offsetY, c.boxWidth, c.boxHeight}));
    }
}

// Boxes go left to right, then down: x steps by the 26 wide cell from 3, and y by the 37 high cell
// from 10.
TEST(IndexPreview, TheDefaultAlbumPlacesTwentyBoxesRowByRow)
{
    std::vector<Rect> expected;
    for (int y : {10, 47, 84, 121})
        for (int x : {3, 29, 55, 81, 107})
            expected.push_back(Rect{x, y, 20, 17});
    EXPECT_EQ(LayoutIndexPreview(4, 5, 100, 75).boxes, expected);
}

// With 25 rows and 25 columns only 9 x 9 boxes are drawn, placed by 14 wide and 16 high cells.
TEST(IndexPreview, TheFullestGridPlacesNineByNineBoxes)
{
    auto layout = LayoutIndexPreview(25, 25, 10, 10);
    ASSERT_EQ(layout.boxes.size(), 81u);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(layout.boxes[static_cast<size_t>(r * 9 + c)], (Rect{5 + 14 * c, 6 + 16 * r, 4, 4}))
                << "row " << r << ", column " << c;
}

// A 17 wide box in a 14 wide cell spills over: the first starts at -1 and the second, at 13,
// begins inside the first.
TEST(IndexPreview, BoxesWiderThanTheirCellsOverlapTheirNeighbours)
{
    auto boxes = LayoutIndexPreview(9, 9, 150, 10).boxes;
    EXPECT_EQ(boxes[0], (Rect{-1, 5, 17, 5})) << "one pixel left of the picture";
    EXPECT_EQ(boxes[1], (Rect{13, 5, 17, 5})) << "starts inside the first box";
}

// From a width of 150 the weight is 150 + 50 = 200, the most there is, so every width from 150 to
// 200 gives the same box; a width of 100 weighs 150 and gives a different box.
TEST(IndexPreview, ThumbnailWidthsFrom150OnAllWeigh200)
{
    for (int width = 150; width <= 200; ++width) {
        auto narrow = LayoutIndexPreview(9, 9, width, 10);
        EXPECT_EQ(narrow.boxes.front(), (Rect{-1, 5, 17, 5})) << width;
        auto wide = LayoutIndexPreview(4, 5, width, 75);
        EXPECT_EQ(wide.boxes.front(), (Rect{0, 7, 25, 23})) << width;
    }
    EXPECT_EQ(LayoutIndexPreview(4, 5, 100, 75).boxes.front(), (Rect{3, 10, 20, 17}))
        << "a smaller width does count";
}

// Zero and negative counts act as 1 x 1, giving the same single capped 25 x 25 box centred in the
// 131 x 150 picture as the 1 x 1 row of the table.
TEST(IndexPreview, RowsAndColumnsBelowOneCountAsOne)
{
    auto layout = LayoutIndexPreview(0, -3, 100, 75);
    EXPECT_EQ(layout.boxes, (std::vector<Rect>{{53, 62, 25, 25}}));
    EXPECT_FALSE(layout.horizontalScrollBar);
    EXPECT_TRUE(layout.pageLabelShown);
}

// One row per combination of placement and the two bars. A top of kKeep means the layout gives no
// position for that part.
struct PhotoCase {
    bool above, mainBar, thumbBar;
    bool labelsVisible;
    std::optional<int> labelsTop;
    bool squaresVisible;
    std::optional<int> squaresTop;
    int photo, title, caption;
};

// std::nullopt under a name that lines up in the table.
constexpr std::nullopt_t kKeep = std::nullopt;

// Above the photo, the thumbnail squares push the photo from 56 down to 80; below it, the photo
// stays at 48. The title always sits 8 above the photo, and the caption moves from 159 to 175 when
// the thumbnail bar is shown.
const PhotoCase kPhotoCases[] = {
    // above  main   thumb    labels       squares        photo title caption
    {true, true, true,        true, 38,    true, 48,      80, 72, 175},
    {true, true, false,       true, 38,    false, kKeep,  56, 48, 159},
    {true, false, true,       false, kKeep, true, 48,     80, 72, 175},
    {true, false, false,      false, kKeep, false, kKeep, 56, 48, 159},
    {false, true, true,       true, 163,   true, 145,     48, 40, 175},
    {false, true, false,      true, 142,   false, kKeep,  48, 40, 159},
    {false, false, true,      false, kKeep, true, 145,    48, 40, 175},
    {false, false, false,     false, 142,  false, kKeep,  48, 40, 159},
};

// All eight combinations are covered, each traced by its placement and bars.
TEST(PhotoPreview, PartsMoveWithTheBarsAndTheirPlacement)
{
    for (const PhotoCase& c : kPhotoCases) {
        SCOPED_TRACE(testing::Message() << (c.above ? "above" : "below") << ", main bar "
                                        << c.mainBar << ", thumbnail bar " << c.thumbBar);
        auto layout = LayoutPhotoPreview(c.above, c.mainBar, c.thumbBar);
        EXPECT_EQ(layout.navLabelsVisible, c.labelsVisible);
        EXPECT_EQ(layout.navLabelsTop, c.labelsTop);
        EXPECT_EQ(layout.squaresVisible, c.squaresVisible);
        EXPECT_EQ(layout.squaresTop, c.squaresTop);
        EXPECT_EQ(layout.photoTop, c.photo);
        EXPECT_EQ(layout.titleTop, c.title);
        EXPECT_EQ(layout.captionTop, c.caption);
    }
}

// The choice is refused only when neither the main bar nor the thumbnail bar is shown.
TEST(PhotoPreview, PlacementNeedsABar)
{
    EXPECT_TRUE(PlacementEnabled(true, true));
    EXPECT_TRUE(PlacementEnabled(true, false));
    EXPECT_TRUE(PlacementEnabled(false, true));
    EXPECT_FALSE(PlacementEnabled(false, false));
}

} // namespace
} // namespace zendrik::preview
