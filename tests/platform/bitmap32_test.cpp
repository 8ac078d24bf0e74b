#include "bitmap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- Streaming ---------------------------------------------------------------

// The whole-image resampler as it was before images were resampled while
// being decoded, kept verbatim (SSE2 kernels included) as the reference the
// streaming resampler must match pixel for pixel.
namespace {
namespace previous {

// The resamplers work on the four bytes of a pixel as four independent
// channels, so they neither know nor care which byte is which colour.
constexpr int kChannels = 4;

const uint8_t* Bytes(const Color32* pixels)
{
    return reinterpret_cast<const uint8_t*>(pixels);
}

uint8_t* Bytes(Color32* pixels)
{
    return reinterpret_cast<uint8_t*>(pixels);
}

// ---- Nearest -------------------------------------------------------------

// For each target index, the source index whose pixel centre is nearest to the
// target pixel's centre: floor((t + 0.5) * S / T) = floor((2t + 1) * S / 2T),
// done in integers so that exact ties land the same way on every machine.
std::vector<int> NearestIndices(int sourceSize, int targetSize)
{
    std::vector<int> indices(static_cast<size_t>(targetSize));
    const int64_t denominator = int64_t{2} * targetSize;
    for (int t = 0; t < targetSize; ++t) {
        const int64_t s = (int64_t{2} * t + 1) * sourceSize / denominator;
        indices[static_cast<size_t>(t)] = static_cast<int>(std::min<int64_t>(s, sourceSize - 1));
    }
    return indices;
}

void DrawNearest(const Bitmap32& source, Bitmap32& target)
{
    const std::vector<int> columns = NearestIndices(source.Width(), target.Width());
    const std::vector<int> rows = NearestIndices(source.Height(), target.Height());
    const size_t width = static_cast<size_t>(target.Width());
    for (int y = 0; y < target.Height(); ++y) {
        Color32* out = target.Row(y);
        // Enlarging repeats source rows; copying the finished row is cheaper.
        if (y > 0 && rows[static_cast<size_t>(y)] == rows[static_cast<size_t>(y) - 1]) {
            std::memcpy(out, target.Row(y - 1), width * sizeof(Color32));
            continue;
        }
        const Color32* in = source.Row(rows[static_cast<size_t>(y)]);
        for (size_t x = 0; x < width; ++x)
            out[x] = in[columns[x]];
    }
}

// ---- Linear --------------------------------------------------------------
//
// Separable, one target row at a time: a vertical pass blends the row's tap
// rows of the source into one intermediate line as wide as the source, then a
// horizontal pass blends that line into the target row. Along a direction in
// which the target is not smaller the kernel is a tent of radius one, so when
// the target is larger both ways the result is bilinear interpolation.
//
// Vertical first because in the usual large reduction (24 megapixels to a
// few hundred pixels wide) the first pass touches every source byte about
// twice, and vertically each tap is one weight for a whole row, which vector
// code does best; the horizontal pass then only works on the few target
// pixels. Horizontal first, on every source row into a buffer, measured
// slower (6000x4000 to 640x427 or to 100x67: about 30 ms against 20) and
// needs that buffer; this way the only buffer is one line.
//
// Weights are 14-bit fixed point summing exactly to kWeightOne for every
// target index, so a flat image stays exactly flat. The intermediate line
// keeps kLineBits fractional bits below the 8-bit value: at most
// 255 << 7 = 32640, it fits a signed 16-bit lane, and a weight times it,
// summed over any tap list, stays below 2^30.

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;
constexpr int kLineBits = 7;
constexpr int kVerticalShift = kWeightBits - kLineBits;
constexpr int kHorizontalShift = kWeightBits + kLineBits;

// The source indices and weights that make up each target index, along one
// direction. Target t blends source indices first[t] .. first[t] + n - 1 with
// weights[begin[t] .. begin[t + 1]), n = begin[t + 1] - begin[t].
struct Taps {
    std::vector<int> first;
    std::vector<size_t> begin;
    std::vector<int16_t> weights;

    size_t Count(size_t t) const { return begin[t + 1] - begin[t]; }
    size_t MaxCount() const
    {
        size_t most = 0;
        for (size_t t = 0; t + 1 < begin.size(); ++t)
            most = std::max(most, Count(t));
        return most;
    }
    const int16_t* Weights(size_t t) const { return weights.data() + begin[t]; }
};

// Turns real weights into integers summing exactly to kWeightOne: each one is
// the step between the rounded running totals, so none is off by a whole unit
// and rounding errors never pile up.
void Quantise(const std::vector<double>& real, size_t count, std::vector<int16_t>& out)
{
    double total = 0;
    for (size_t k = 0; k < count; ++k)
        total += real[k];
    double running = 0;
    int32_t previous = 0;
    for (size_t k = 0; k < count; ++k) {
        running += real[k];
        const int32_t rounded = k + 1 == count
            ? kWeightOne
            : static_cast<int32_t>(std::lround(running / total * kWeightOne));
        out.push_back(static_cast<int16_t>(rounded - previous));
        previous = rounded;
    }
}

// The tent kernel along one direction. Pixel centres are aligned: target t's
// centre lies at source coordinate (t + 0.5) * S / T - 0.5. When the target is
// smaller the tent is widened to a radius of S / T source pixels so that every
// source pixel contributes; otherwise its radius is one pixel, which is plain
// linear interpolation. Taps beyond the edge fall on the edge pixel.
Taps TentTaps(int sourceSize, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double radius = std::max(scale, 1.0);
    const int last = sourceSize - 1;

    Taps taps;
    taps.first.reserve(static_cast<size_t>(targetSize));
    taps.begin.reserve(static_cast<size_t>(targetSize) + 1);
    taps.weights.reserve(static_cast<size_t>(targetSize) * static_cast<size_t>(2 * radius + 3));
    std::vector<double> real(static_cast<size_t>(std::min(2 * radius + 3, static_cast<double>(sourceSize))));
    std::vector<int16_t> quantised;
    quantised.reserve(real.size());

    taps.begin.push_back(0);
    for (int t = 0; t < targetSize; ++t) {
        const double centre = (t + 0.5) * scale - 0.5;
        const int low = static_cast<int>(std::floor(centre - radius)) + 1;
        const int high = static_cast<int>(std::ceil(centre + radius)) - 1;
        const int first = std::clamp(low, 0, last);
        const size_t count = static_cast<size_t>(std::clamp(high, 0, last) - first + 1);
        std::fill_n(real.begin(), count, 0.0);
        for (int i = low; i <= high; ++i)
            real[static_cast<size_t>(std::clamp(i, 0, last) - first)] +=
                std::max(0.0, 1 - std::abs(i - centre) / radius);

        quantised.clear();
        Quantise(real, count, quantised);
        // Taps that rounded to nothing only cost time.
        auto nonzero = [](int16_t w) { return w != 0; };
        const auto from = std::find_if(quantised.begin(), quantised.end(), nonzero);
        const auto to = std::find_if(quantised.rbegin(), quantised.rend(), nonzero).base();
        taps.first.push_back(first + static_cast<int>(from - quantised.begin()));
        taps.weights.insert(taps.weights.end(), from, to);
        taps.begin.push_back(taps.weights.size());
    }
    return taps;
}

// ---- Kernels -------------------------------------------------------------
//
// The two inner loops do nearly all the work of a reduction; on x86 they use
// SSE2 (always there on x86-64), which multiplies two taps' 16-bit values by
// their weights and adds the pair in one instruction. The plain loops give the
// same integers, handle the columns left over after the vector ones, and
// serve other processors.

#if defined(__SSE2__)
// Two 16-bit weights side by side in every 32-bit lane, the first in the low
// half, matching the (first, second) value pairs _mm_madd_epi16 multiplies.
__m128i PairWeights(int16_t first, int16_t second)
{
    const auto low = static_cast<uint32_t>(static_cast<uint16_t>(first));
    const auto high = static_cast<uint32_t>(static_cast<uint16_t>(second));
    return _mm_set1_epi32(static_cast<int32_t>(low | high << 16));
}

// sums[0..3] (16 channels) += a * wa + b * wb, with a and b 16 bytes each of
// two tap rows.
void AddRowPair(__m128i* sums, __m128i a, __m128i b, __m128i weights)
{
    const __m128i zero = _mm_setzero_si128();
    // Interleaved a0 b0 a1 b1 ..., then widened to 16 bits.
    const __m128i low = _mm_unpacklo_epi8(a, b);
    const __m128i high = _mm_unpackhi_epi8(a, b);
    sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights));
    sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights));
    sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights));
    sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights));
}

__m128i Load16(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
#endif

// The vertical pass for one target row: line[i] is the weighted sum of byte i
// of the tap rows. Sixteen bytes at a time, all taps summed in registers.
void BlendRows(const uint8_t* const* tapRows, const int16_t* weights, size_t count, int16_t* line,
               size_t length)
{
    constexpr int32_t kBias = int32_t{1} << (kVerticalShift - 1);
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= length; i += 16) {
        __m128i sums[4];
        std::fill_n(sums, 4, _mm_set1_epi32(kBias));
        size_t k = 0;
        for (; k + 2 <= count; k += 2)
            AddRowPair(sums, Load16(tapRows[k] + i), Load16(tapRows[k + 1] + i),
                       PairWeights(weights[k], weights[k + 1]));
        if (k < count)
            AddRowPair(sums, Load16(tapRows[k] + i), _mm_setzero_si128(), PairWeights(weights[k], 0));
        // At most 255 << kLineBits: the signed saturating pack never saturates.
        const __m128i low = _mm_packs_epi32(_mm_srai_epi32(sums[0], kVerticalShift),
                                            _mm_srai_epi32(sums[1], kVerticalShift));
        const __m128i high = _mm_packs_epi32(_mm_srai_epi32(sums[2], kVerticalShift),
                                             _mm_srai_epi32(sums[3], kVerticalShift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i + 8), high);
    }
#endif
    for (; i < length; ++i) {
        int32_t sum = kBias;
        for (size_t k = 0; k < count; ++k)
            sum += weights[k] * tapRows[k][i];
        line[i] = static_cast<int16_t>(sum >> kVerticalShift);
    }
}

// One target pixel of the horizontal pass: its taps' pixels from the
// intermediate line, weighted, rounded back to bytes.
void BlendPixel(const int16_t* in, const int16_t* weights, size_t count, uint8_t* out)
{
    constexpr int32_t kBias = int32_t{1} << (kHorizontalShift - 1);
    size_t k = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_set1_epi32(kBias);
    for (; k + 2 <= count; k += 2) {
        // Two pixels p, q as p0 p1 p2 p3 q0 q1 q2 q3, reordered to p0 q0 p1 q1
        // ... so that each 32-bit lane sums one channel of both taps.
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * kChannels));
        const __m128i lanes = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
        sums = _mm_add_epi32(sums, _mm_madd_epi16(lanes, PairWeights(weights[k], weights[k + 1])));
    }
    if (k < count) {
        const __m128i pixel = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k * kChannels));
        const __m128i lanes = _mm_unpacklo_epi16(pixel, _mm_setzero_si128());
        sums = _mm_add_epi32(sums, _mm_madd_epi16(lanes, PairWeights(weights[k], 0)));
    }
    // The saturating packs clamp to 0..255.
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sums, kHorizontalShift), _mm_setzero_si128());
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out, &bytes, kChannels);
#else
    int32_t sums[kChannels];
    std::fill_n(sums, kChannels, kBias);
    for (; k < count; ++k)
        for (int c = 0; c < kChannels; ++c)
            sums[c] += weights[k] * in[k * kChannels + c];
    for (int c = 0; c < kChannels; ++c)
        out[c] = static_cast<uint8_t>(std::clamp(sums[c] >> kHorizontalShift, 0, 255));
#endif
}

// One target row from the intermediate line.
void BlendColumns(const std::vector<int16_t>& line, const Taps& columns, Color32* row, size_t width)
{
    uint8_t* out = Bytes(row);
    for (size_t t = 0; t < width; ++t)
        BlendPixel(line.data() + static_cast<size_t>(columns.first[t]) * kChannels, columns.Weights(t),
                   columns.Count(t), out + t * kChannels);
}

void DrawLinear(const Bitmap32& source, Bitmap32& target)
{
    const Taps columns = TentTaps(source.Width(), target.Width());
    const Taps rows = TentTaps(source.Height(), target.Height());
    const size_t width = static_cast<size_t>(target.Width());
    std::vector<int16_t> line(static_cast<size_t>(source.Width()) * kChannels);
    std::vector<const uint8_t*> tapRows(rows.MaxCount());
    for (size_t y = 0; y < static_cast<size_t>(target.Height()); ++y) {
        const size_t count = rows.Count(y);
        for (size_t k = 0; k < count; ++k)
            tapRows[k] = Bytes(source.Row(rows.first[y] + static_cast<int>(k)));
        BlendRows(tapRows.data(), rows.Weights(y), count, line.data(), line.size());
        BlendColumns(line, columns, target.Row(static_cast<int>(y)), width);
    }
}

void StretchDraw(const Bitmap32& source, Bitmap32& target, StretchFilter filter)
{
    if (source.Empty() || target.Empty() || &source == &target)
        return;
    if (source.Width() == target.Width() && source.Height() == target.Height()) {
        std::copy_n(source.Bits(), static_cast<size_t>(source.Width()) * static_cast<size_t>(source.Height()),
                    target.Bits());
        return;
    }
    if (filter == StretchFilter::Nearest)
        DrawNearest(source, target);
    else
        DrawLinear(source, target);
}

} // namespace previous
} // namespace

namespace {

// Streams the source through one scratch row that is scribbled over after
// every push, as a decoder reusing its buffer would; a stream that kept the
// caller's pointer instead of the pixels draws the scribble.
void PushThroughScratch(const Bitmap32& source, StretchStream& stream)
{
    std::vector<Color32> scratch(static_cast<size_t>(source.Width()));
    for (int y = 0; y < source.Height(); ++y) {
        std::copy_n(source.Row(y), scratch.size(), scratch.begin());
        stream.PushRow(scratch.data());
        std::fill(scratch.begin(), scratch.end(), 0x5A5A5A5Au);
    }
}

// Reductions by small and large factors (the thumbnail's tap lists are long),
// enlargements, mixed directions, one-pixel sides, and widths that leave
// columns over after the 32-byte and the sixteen-byte blocks (900, 37, 13).
const SizePair kStreamSizes[] = {
    {1200, 900, 100, 75}, {900, 1200, 56, 75},  {1203, 801, 640, 427}, {641, 480, 640, 479},
    {640, 480, 641, 481}, {37, 29, 203, 157},   {203, 157, 37, 29},    {13, 900, 7, 4},
    {900, 3, 5, 11},      {5, 300, 300, 2},     {1, 300, 1, 7},        {300, 1, 7, 1},
    {1, 1, 9, 9},         {7, 7, 7, 7},         {2, 3, 3, 2},          {1000, 1000, 1, 1},
};

} // namespace

class StretchStreamSizes : public testing::TestWithParam<std::tuple<StretchFilter, SizePair>> {};

// The streaming resampler against the whole-image one it replaced: the same
// pixels, bit for bit, whatever the sizes and filter. The target starts as
// noise, as the old resampler overwrote every pixel.
TEST_P(StretchStreamSizes, DrawsWhatThePreviousResamplerDrew)
{
    const StretchFilter filter = std::get<0>(GetParam());
    const SizePair& s = std::get<1>(GetParam());
    const Bitmap32 source = Noise(s.sourceWidth, s.sourceHeight, 21);
    Bitmap32 expected = Noise(s.targetWidth, s.targetHeight, 22);
    previous::StretchDraw(source, expected, filter);

    Bitmap32 streamed = Noise(s.targetWidth, s.targetHeight, 22);
    StretchStream stream(s.sourceWidth, s.sourceHeight, streamed, filter);
    PushThroughScratch(source, stream);
    EXPECT_TRUE(SamePixels(streamed, expected)) << "streamed";

    Bitmap32 drawn = Noise(s.targetWidth, s.targetHeight, 22);
    StretchDraw(source, drawn, filter);
    EXPECT_TRUE(SamePixels(drawn, expected)) << "StretchDraw";
}

INSTANTIATE_TEST_SUITE_P(SizePairs, StretchStreamSizes,
                         testing::Combine(testing::Values(StretchFilter::Nearest, StretchFilter::Linear),
                                          testing::ValuesIn(kStreamSizes)),
                         [](const auto& info) {
                             return FilterName(std::get<0>(info.param)) + "_" + Describe(std::get<1>(info.param));
                         });

// The size pairs of the other stretch tests too.
TEST(StretchStream, AgreesWithThePreviousResamplerOnEveryOtherSizePair)
{
    for (StretchFilter filter : {StretchFilter::Nearest, StretchFilter::Linear}) {
        for (const SizePair& s : kSizePairs) {
            SCOPED_TRACE(FilterName(filter) + " " + Describe(s));
            const Bitmap32 source = Noise(s.sourceWidth, s.sourceHeight, 23);
            Bitmap32 expected(s.targetWidth, s.targetHeight), streamed(s.targetWidth, s.targetHeight);
            previous::StretchDraw(source, expected, filter);
            StretchStream stream(s.sourceWidth, s.sourceHeight, streamed, filter);
            PushThroughScratch(source, stream);
            EXPECT_TRUE(SamePixels(streamed, expected));
        }
    }
}

// A target row appears once the source rows under it are in, long before the
// whole source is; rows past the source's height change nothing.
TEST(StretchStream, DrawsTargetRowsAsTheirSourceRowsArrive)
{
    for (StretchFilter filter : {StretchFilter::Nearest, StretchFilter::Linear}) {
        SCOPED_TRACE(FilterName(filter));
        const Bitmap32 source = Noise(90, 60, 24);
        Bitmap32 expected(9, 6);
        previous::StretchDraw(source, expected, filter);

        Bitmap32 target(9, 6);
        StretchStream stream(90, 60, target, filter);
        // Target row 0 covers source rows 0..9 and its tent reaches at most
        // to row 19; with half the source in, the top half is final.
        for (int y = 0; y < 30; ++y)
            stream.PushRow(source.Row(y));
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(target.Pixel(x, 0), expected.Pixel(x, 0)) << x;
        EXPECT_EQ(target.Pixel(0, 5), kBlack) << "the bottom row is not drawn yet";

        for (int y = 30; y < 60; ++y)
            stream.PushRow(source.Row(y));
        const Bitmap32 finished = target;
        const Bitmap32 extra = Noise(90, 1, 25);
        stream.PushRow(extra.Row(0));
        EXPECT_TRUE(SamePixels(target, expected));
        EXPECT_TRUE(SamePixels(target, finished));
    }
}

TEST(StretchStream, EmptySourceOrTargetDrawsNothing)
{
    for (StretchFilter filter : {StretchFilter::Nearest, StretchFilter::Linear}) {
        SCOPED_TRACE(FilterName(filter));
        const Bitmap32 row = Noise(4, 1, 26);
        const Bitmap32 before = Noise(4, 3, 27);
        for (auto [width, height] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 3}, std::pair{-1, 3}}) {
            Bitmap32 target = before;
            StretchStream stream(width, height, target, filter);
            stream.PushRow(row.Row(0));
            EXPECT_TRUE(SamePixels(target, before)) << width << "x" << height;
        }
        Bitmap32 empty;
        StretchStream stream(4, 1, empty, filter);
        stream.PushRow(row.Row(0));
        EXPECT_TRUE(empty.Empty());
    }
}
