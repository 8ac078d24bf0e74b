#include "bitmap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace zendrik;

namespace {

constexpr Color32 kBlack = 0xFF000000;
constexpr Color32 kWhite = 0xFFFFFFFF;

int Red(Color32 c) { return static_cast<int>(c >> 16 & 0xFF); }
int Green(Color32 c) { return static_cast<int>(c >> 8 & 0xFF); }
int Channel(Color32 c, int index) { return static_cast<int>(c >> (8 * index) & 0xFF); }

Color32 Rgb(int r, int g, int b)
{
    return kBlack | static_cast<Color32>(r) << 16 | static_cast<Color32>(g) << 8 | static_cast<Color32>(b);
}

Bitmap32 Filled(int width, int height, Color32 color)
{
    Bitmap32 image(width, height);
    std::fill_n(image.Bits(), static_cast<size_t>(width) * static_cast<size_t>(height), color);
    return image;
}

Bitmap32 Noise(int width, int height, unsigned seed)
{
    Bitmap32 image(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, static_cast<Color32>(random()));
    return image;
}

bool SamePixels(const Bitmap32& a, const Bitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + static_cast<size_t>(a.Width()) * static_cast<size_t>(a.Height()),
                      b.Bits());
}

std::string FilterName(StretchFilter filter)
{
    return filter == StretchFilter::Nearest ? "Nearest" : "Linear";
}

struct SizePair {
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
};

std::string Describe(const SizePair& s)
{
    return std::to_string(s.sourceWidth) + "x" + std::to_string(s.sourceHeight) + "to" +
           std::to_string(s.targetWidth) + "x" + std::to_string(s.targetHeight);
}

// Every kind of size change: both smaller, both larger, one of each, one
// direction only, extreme ratios.
const SizePair kSizePairs[] = {
    {12, 9, 4, 3},   {7, 5, 3, 2},    {203, 157, 37, 29}, {600, 400, 64, 43}, // smaller
    {3, 2, 7, 5},    {1, 1, 5, 4},    {50, 40, 123, 97},                      // larger
    {8, 2, 3, 6},    {2, 8, 6, 3},                                            // one of each
    {10, 4, 3, 4},   {4, 10, 4, 3},   {5, 5, 9, 5},       {5, 5, 5, 9},       // one direction
    {100, 1, 1, 1},  {1, 100, 1, 1},  {301, 211, 1, 1},   {1, 1, 300, 2},     // extremes
};

} // namespace

// ---- The bitmap ------------------------------------------------------------

TEST(Bitmap32, NewBitmapIsBlackAndOpaque)
{
    const Bitmap32 image(5, 3);
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 3);
    EXPECT_FALSE(image.Empty());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.Pixel(x, y), kBlack) << x << "," << y;
}

TEST(Bitmap32, SizesWithoutPixelsGiveNoPixels)
{
    const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {5, 0}, {-1, 3}, {3, -2}, {-4, -4}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Bitmap32 made(width, height);
        EXPECT_TRUE(made.Empty());
        EXPECT_EQ(made.Width(), 0);
        EXPECT_EQ(made.Height(), 0);

        Bitmap32 resized(4, 4);
        resized.SetSize(width, height);
        EXPECT_TRUE(resized.Empty());
        EXPECT_EQ(resized.Width(), 0);
        EXPECT_EQ(resized.Height(), 0);
    }
    EXPECT_TRUE(Bitmap32().Empty());
}

TEST(Bitmap32, SetSizeMakesEveryPixelBlackAgain)
{
    Bitmap32 image = Noise(4, 4, 1);
    image.SetSize(4, 4);
    EXPECT_TRUE(SamePixels(image, Bitmap32(4, 4)));
    image = Noise(3, 5, 2);
    image.SetSize(6, 2);
    EXPECT_TRUE(SamePixels(image, Bitmap32(6, 2)));
}

// ---- Both filters ------------------------------------------------------------

class StretchBothFilters : public testing::TestWithParam<std::tuple<StretchFilter, SizePair>> {
protected:
    StretchFilter Filter() const { return std::get<0>(GetParam()); }
    const SizePair& Sizes() const { return std::get<1>(GetParam()); }
};

// Catches weights that do not add up to exactly one and pixels left unwritten
// (the target starts black; no test colour is black in every channel).
TEST_P(StretchBothFilters, UniformColourStaysExact)
{
    const SizePair& s = Sizes();
    for (Color32 color : {kWhite, 0xFF123456u, 0x80C0407Fu, 0x01FEFD02u}) {
        const Bitmap32 source = Filled(s.sourceWidth, s.sourceHeight, color);
        Bitmap32 target(s.targetWidth, s.targetHeight);
        StretchDraw(source, target, Filter());
        EXPECT_TRUE(SamePixels(target, Filled(s.targetWidth, s.targetHeight, color))) << std::hex << color;
    }
}

// Red rises to the right, green downwards; neither may ever fall back.
TEST_P(StretchBothFilters, GradientsStayMonotone)
{
    const SizePair& s = Sizes();
    Bitmap32 source(s.sourceWidth, s.sourceHeight);
    for (int y = 0; y < s.sourceHeight; ++y)
        for (int x = 0; x < s.sourceWidth; ++x)
            source.SetPixel(x, y, Rgb(s.sourceWidth > 1 ? x * 255 / (s.sourceWidth - 1) : 0,
                                      s.sourceHeight > 1 ? y * 255 / (s.sourceHeight - 1) : 0, 0));
    Bitmap32 target(s.targetWidth, s.targetHeight);
    StretchDraw(source, target, Filter());
    for (int y = 0; y < s.targetHeight; ++y)
        for (int x = 1; x < s.targetWidth; ++x)
            ASSERT_LE(Red(target.Pixel(x - 1, y)), Red(target.Pixel(x, y))) << x << "," << y;
    for (int y = 1; y < s.targetHeight; ++y)
        for (int x = 0; x < s.targetWidth; ++x)
            ASSERT_LE(Green(target.Pixel(x, y - 1)), Green(target.Pixel(x, y))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(SizePairs, StretchBothFilters,
                         testing::Combine(testing::Values(StretchFilter::Nearest, StretchFilter::Linear),
                                          testing::ValuesIn(kSizePairs)),
                         [](const auto& info) {
                             return FilterName(std::get<0>(info.param)) + "_" + Describe(std::get<1>(info.param));
                         });

TEST(StretchDraw, SameSizeIsAnExactCopy)
{
    for (StretchFilter filter : {StretchFilter::Nearest, StretchFilter::Linear}) {
        for (auto [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 65}}) {
            const Bitmap32 source = Noise(width, height, 7);
            Bitmap32 target(width, height);
            StretchDraw(source, target, filter);
            EXPECT_TRUE(SamePixels(target, source)) << FilterName(filter) << " " << width << "x" << height;
        }
    }
}

TEST(StretchDraw, EmptySourceOrTargetDrawsNothing)
{
    for (StretchFilter filter : {StretchFilter::Nearest, StretchFilter::Linear}) {
        SCOPED_TRACE(FilterName(filter));
        const Bitmap32 before = Noise(4, 3, 3);
        Bitmap32 target = before;
        StretchDraw(Bitmap32(), target, filter);
        StretchDraw(Bitmap32(0, 5), target, filter);
        EXPECT_TRUE(SamePixels(target, before));

        Bitmap32 empty;
        StretchDraw(Noise(4, 3, 4), empty, filter);
        EXPECT_TRUE(empty.Empty());
    }
}

// ---- Nearest -----------------------------------------------------------------

struct NearestCase {
    int sourceSize, targetSize;
    std::vector<int> expected; // the source index each target index takes
};

// The source pixel whose centre is nearest the target pixel's centre; exact
// ties (2 -> 5: target 2's centre falls on the border of source 0 and 1) go to
// the higher index.
TEST(StretchDrawNearest, PicksTheSourcePixelUnderTheTargetCentre)
{
    const NearestCase cases[] = {
        {4, 2, {1, 3}}, {5, 2, {1, 3}}, {3, 2, {0, 2}},          {6, 4, {0, 2, 3, 5}},
        {2, 5, {0, 0, 1, 1, 1}},        {3, 4, {0, 1, 1, 2}},    {1, 3, {0, 0, 0}},
        {10, 1, {5}},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceSize) + " to " + std::to_string(c.targetSize));
        // Each source pixel says where it is: red = column, green = row.
        Bitmap32 source(c.sourceSize, c.sourceSize);
        for (int y = 0; y < c.sourceSize; ++y)
            for (int x = 0; x < c.sourceSize; ++x)
                source.SetPixel(x, y, Rgb(x, y, 0));
        Bitmap32 target(c.targetSize, c.targetSize);
        StretchDraw(source, target, StretchFilter::Nearest);
        for (int y = 0; y < c.targetSize; ++y) {
            for (int x = 0; x < c.targetSize; ++x) {
                EXPECT_EQ(Red(target.Pixel(x, y)), c.expected[static_cast<size_t>(x)]) << x << "," << y;
                EXPECT_EQ(Green(target.Pixel(x, y)), c.expected[static_cast<size_t>(y)]) << x << "," << y;
            }
        }
    }
}

TEST(StretchDrawNearest, CopiesWholePixelsIncludingAlpha)
{
    const Bitmap32 source = Noise(9, 7, 11);
    Bitmap32 target(4, 13);
    StretchDraw(source, target, StretchFilter::Nearest);
    const Color32* begin = source.Bits();
    const Color32* end = begin + 9 * 7;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NE(std::find(begin, end, target.Pixel(x, y)), end) << x << "," << y;
}

// ---- Linear ------------------------------------------------------------------

// Reducing by a whole factor n turns a pattern that repeats every n pixels
// into its mean: away from the edges, the widened tents of neighbouring target
// pixels add up to one over every source pixel.
TEST(StretchDrawLinear, ReducingAveragesRepeatingPatterns)
{
    struct Case {
        std::vector<int> period;
        int mean; // rounded
    };
    const Case cases[] = {{{255, 0}, 128}, {{255, 0, 0}, 85}, {{255, 0, 0, 0}, 64}, {{10, 20, 30, 40, 50}, 30}};
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.period.size());
        const int size = 8 * n;
        SCOPED_TRACE("period " + std::to_string(n));
        Bitmap32 columns(size, 3), rows(3, size);
        for (int i = 0; i < size; ++i) {
            const int v = c.period[static_cast<size_t>(i % n)];
            for (int j = 0; j < 3; ++j) {
                columns.SetPixel(i, j, Rgb(v, v, v));
                rows.SetPixel(j, i, Rgb(v, v, v));
            }
        }
        Bitmap32 narrow(8, 3), low(3, 8);
        StretchDraw(columns, narrow, StretchFilter::Linear);
        StretchDraw(rows, low, StretchFilter::Linear);
        // The outermost target pixels see the edge pixel repeated instead of
        // the pattern continuing.
        for (int i = 1; i < 7; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(Red(narrow.Pixel(i, j)), c.mean, 1) << i << "," << j;
                EXPECT_NEAR(Red(low.Pixel(j, i)), c.mean, 1) << j << "," << i;
            }
        }
    }
}

// Nearest would drop most of these pixels; the widened tent must not drop any.
TEST(StretchDrawLinear, EverySourcePixelContributesWhenReducing)
{
    const SizePair sizes[] = {{12, 12, 4, 4}, {9, 7, 2, 3}, {10, 10, 3, 3}, {17, 5, 3, 5}, {5, 17, 5, 4}};
    for (const SizePair& s : sizes) {
        SCOPED_TRACE(Describe(s));
        for (int y = 0; y < s.sourceHeight; ++y) {
            for (int x = 0; x < s.sourceWidth; ++x) {
                Bitmap32 source(s.sourceWidth, s.sourceHeight);
                source.SetPixel(x, y, kWhite);
                Bitmap32 target(s.targetWidth, s.targetHeight);
                StretchDraw(source, target, StretchFilter::Linear);
                // The target pixel whose area holds the source pixel's centre.
                const int tx = (2 * x + 1) * s.targetWidth / (2 * s.sourceWidth);
                const int ty = (2 * y + 1) * s.targetHeight / (2 * s.sourceHeight);
                EXPECT_GT(Red(target.Pixel(tx, ty)), 0) << "source pixel " << x << "," << y;
            }
        }
    }
}

// Pixel centres aligned, edges clamped: 0 and 255 two pixels wide become
// 0, 64, 191, 255 at twice the size (source positions -0.25 -> clamped to 0,
// 0.25, 0.75, 1.25 -> clamped to 1).
TEST(StretchDrawLinear, EnlargingInterpolatesBetweenPixelCentres)
{
    Bitmap32 source(2, 2);
    source.SetPixel(0, 0, Rgb(0, 0, 0));
    source.SetPixel(1, 0, Rgb(255, 0, 0));
    source.SetPixel(0, 1, Rgb(0, 255, 0));
    source.SetPixel(1, 1, Rgb(255, 255, 0));
    Bitmap32 target(4, 4);
    StretchDraw(source, target, StretchFilter::Linear);
    const int expected[] = {0, 64, 191, 255};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Red(target.Pixel(x, y)), expected[x]) << x << "," << y;
            EXPECT_EQ(Green(target.Pixel(x, y)), expected[y]) << x << "," << y;
        }
    }
}

TEST(StretchDrawLinear, EnlargingKeepsTheCornerPixels)
{
    const SizePair sizes[] = {{2, 2, 4, 4}, {3, 2, 7, 5}, {5, 4, 6, 9}, {31, 17, 640, 427}};
    for (const SizePair& s : sizes) {
        SCOPED_TRACE(Describe(s));
        const Bitmap32 source = Noise(s.sourceWidth, s.sourceHeight, 5);
        Bitmap32 target(s.targetWidth, s.targetHeight);
        StretchDraw(source, target, StretchFilter::Linear);
        const int sr = s.sourceWidth - 1, sb = s.sourceHeight - 1;
        const int tr = s.targetWidth - 1, tb = s.targetHeight - 1;
        EXPECT_EQ(target.Pixel(0, 0), source.Pixel(0, 0));
        EXPECT_EQ(target.Pixel(tr, 0), source.Pixel(sr, 0));
        EXPECT_EQ(target.Pixel(0, tb), source.Pixel(0, sb));
        EXPECT_EQ(target.Pixel(tr, tb), source.Pixel(sr, sb));
    }
}

namespace {

// The filter evaluated directly in floating point: along each direction, a
// tent centred on the target pixel's centre in source coordinates, of radius
// S / T where the target is smaller and 1 otherwise, taps beyond the edge
// counted on the edge pixel, weights divided by their sum.
std::vector<std::vector<double>> ReferenceWeights(int sourceSize, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double radius = std::max(scale, 1.0);
    std::vector<std::vector<double>> weights(static_cast<size_t>(targetSize),
                                             std::vector<double>(static_cast<size_t>(sourceSize)));
    for (int t = 0; t < targetSize; ++t) {
        const double centre = (t + 0.5) * scale - 0.5;
        auto& w = weights[static_cast<size_t>(t)];
        for (int i = static_cast<int>(centre - radius) - 2; i <= static_cast<int>(centre + radius) + 2; ++i)
            w[static_cast<size_t>(std::clamp(i, 0, sourceSize - 1))] +=
                std::max(0.0, 1 - std::abs(i - centre) / radius);
        double total = 0;
        for (double v : w)
            total += v;
        for (double& v : w)
            v /= total;
    }
    return weights;
}

Bitmap32 ReferenceLinear(const Bitmap32& source, int width, int height)
{
    const auto wx = ReferenceWeights(source.Width(), width);
    const auto wy = ReferenceWeights(source.Height(), height);
    Bitmap32 target(width, height);
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            double sums[4] = {};
            for (int sy = 0; sy < source.Height(); ++sy) {
                const double ky = wy[static_cast<size_t>(ty)][static_cast<size_t>(sy)];
                if (ky == 0)
                    continue;
                for (int sx = 0; sx < source.Width(); ++sx)
                    for (int c = 0; c < 4; ++c)
                        sums[c] += ky * wx[static_cast<size_t>(tx)][static_cast<size_t>(sx)] *
                                   Channel(source.Pixel(sx, sy), c);
            }
            Color32 pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= static_cast<Color32>(std::lround(sums[c])) << (8 * c);
            target.SetPixel(tx, ty, pixel);
        }
    }
    return target;
}

} // namespace

// The fast fixed-point passes (blocks of sixteen bytes, pairs of taps, and the
// leftovers of both) against the plain formula, on odd sizes and every channel
// including alpha. Fixed-point rounding may differ by one level.
TEST(StretchDrawLinear, AgreesWithTheFilterComputedDirectly)
{
    const SizePair sizes[] = {{203, 157, 37, 29}, {61, 23, 7, 5}, {45, 37, 123, 97},
                              {33, 40, 101, 13},  {97, 3, 5, 11}, {7, 60, 9, 8}};
    for (const SizePair& s : sizes) {
        SCOPED_TRACE(Describe(s));
        const Bitmap32 source = Noise(s.sourceWidth, s.sourceHeight, 13);
        Bitmap32 target(s.targetWidth, s.targetHeight);
        StretchDraw(source, target, StretchFilter::Linear);
        const Bitmap32 expected = ReferenceLinear(source, s.targetWidth, s.targetHeight);
        int worst = 0;
        for (int y = 0; y < s.targetHeight; ++y)
            for (int x = 0; x < s.targetWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(Channel(target.Pixel(x, y), c) -
                                                     Channel(expected.Pixel(x, y), c)));
        EXPECT_LE(worst, 1);
    }
}
