#include "bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 for the vertical pass where the processor has it, chosen at run time.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZENDRIK_AVX2_ROWS 1
#include <immintrin.h>
#endif

namespace zendrik {

namespace {

constexpr Color32 kBlack = 0xFF000000;

} // namespace

Bitmap32::Bitmap32(int width, int height)
{
    SetSize(width, height);
}

void Bitmap32::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        width = 0;
        height = 0;
    }
    // Allocate first, so that a failure cannot leave a size without its pixels.
    FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kBlack);
    FWidth = width;
    FHeight = height;
}

namespace {

// The resamplers work on the four bytes of a pixel as four independent
// channels, so they neither know nor care which byte is which colour.
constexpr int kChannels = 4;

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

// Each target row takes one source row, and the indices never decrease, so a
// source row is used the moment it arrives and none is kept.
class NearestRows {
public:
    NearestRows(int sourceWidth, int sourceHeight, Bitmap32& target)
        : FTarget(target),
          FColumns(NearestIndices(sourceWidth, target.Width())),
          FRows(NearestIndices(sourceHeight, target.Height()))
    {
    }

    void Push(const Color32* in, int index)
    {
        const size_t width = FColumns.size();
        for (; FNext < FRows.size() && FRows[FNext] == index; ++FNext) {
            Color32* out = FTarget.Row(static_cast<int>(FNext));
            // Enlarging repeats source rows; copying the finished row is cheaper.
            if (FNext > 0 && FRows[FNext - 1] == index) {
                std::memcpy(out, FTarget.Row(static_cast<int>(FNext) - 1), width * sizeof(Color32));
                continue;
            }
            for (size_t x = 0; x < width; ++x)
                out[x] = in[FColumns[x]];
        }
    }

private:
    Bitmap32& FTarget;
    std::vector<int> FColumns;
    std::vector<int> FRows;
    size_t FNext = 0; // the next target row to draw
};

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
// needs that buffer; this way the only buffers are one line and the few
// source rows the coming target rows still need.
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

// The tent's radius in source pixels: the reduction, or one when enlarging.
double TentRadius(int sourceSize, int targetSize)
{
    return std::max(static_cast<double>(sourceSize) / targetSize, 1.0);
}

// The weights a target index is given room for: what the tent reaches, with
// room to spare. The memory budget counts the same room.
size_t ReservedTaps(int sourceSize, int targetSize)
{
    return static_cast<size_t>(std::ceil(2 * TentRadius(sourceSize, targetSize) + 3));
}

// The tent kernel along one direction. Pixel centres are aligned: target t's
// centre lies at source coordinate (t + 0.5) * S / T - 0.5. When the target is
// smaller the tent is widened to a radius of S / T source pixels so that every
// source pixel contributes; otherwise its radius is one pixel, which is plain
// linear interpolation. Taps beyond the edge fall on the edge pixel.
Taps TentTaps(int sourceSize, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double radius = TentRadius(sourceSize, targetSize);
    const int last = sourceSize - 1;

    Taps taps;
    taps.first.reserve(static_cast<size_t>(targetSize));
    taps.begin.reserve(static_cast<size_t>(targetSize) + 1);
    taps.weights.reserve(static_cast<size_t>(targetSize) * ReservedTaps(sourceSize, targetSize));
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
// Two 16-bit weights side by side in a 32-bit lane, the first in the low
// half, matching the (first, second) value pairs _mm_madd_epi16 multiplies.
int32_t WeightPair(int16_t first, int16_t second)
{
    const auto low = static_cast<uint32_t>(static_cast<uint16_t>(first));
    const auto high = static_cast<uint32_t>(static_cast<uint16_t>(second));
    return static_cast<int32_t>(low | high << 16);
}

// The pair in every lane.
__m128i PairWeights(int16_t first, int16_t second)
{
    return _mm_set1_epi32(WeightPair(first, second));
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

#if defined(ZENDRIK_AVX2_ROWS)
#define ZENDRIK_AVX2 __attribute__((target("avx2")))

ZENDRIK_AVX2 __m256i PairWeights256(int16_t first, int16_t second)
{
    return _mm256_set1_epi32(WeightPair(first, second));
}

// AddRowPair on 32 bytes. AVX2 unpacks within each 16-byte half, so each
// sum holds the same channels of both halves.
ZENDRIK_AVX2 void AddRowPair256(__m256i* sums, __m256i a, __m256i b, __m256i weights)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_unpacklo_epi8(a, b);
    const __m256i high = _mm256_unpackhi_epi8(a, b);
    sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), weights));
    sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), weights));
    sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), weights));
    sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), weights));
}

ZENDRIK_AVX2 __m256i Load32(const uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// BlendRows 32 bytes at a time, giving the same integers as its 16-byte
// loop; how many bytes it did.
ZENDRIK_AVX2 size_t BlendRowsAvx2(const uint8_t* const* tapRows, const int16_t* weights, size_t count,
                                  int16_t* line, size_t length)
{
    constexpr int32_t kBias = int32_t{1} << (kVerticalShift - 1);
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        __m256i sums[4];
        std::fill_n(sums, 4, _mm256_set1_epi32(kBias));
        size_t k = 0;
        for (; k + 2 <= count; k += 2)
            AddRowPair256(sums, Load32(tapRows[k] + i), Load32(tapRows[k + 1] + i),
                          PairWeights256(weights[k], weights[k + 1]));
        if (k < count)
            AddRowPair256(sums, Load32(tapRows[k] + i), _mm256_setzero_si256(), PairWeights256(weights[k], 0));
        // Each half holds bytes 0-7 of that half, then 8-15: the low halves
        // are bytes 0-15, the high ones 16-31.
        const __m256i low = _mm256_packs_epi32(_mm256_srai_epi32(sums[0], kVerticalShift),
                                               _mm256_srai_epi32(sums[1], kVerticalShift));
        const __m256i high = _mm256_packs_epi32(_mm256_srai_epi32(sums[2], kVerticalShift),
                                                _mm256_srai_epi32(sums[3], kVerticalShift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return i;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The vertical pass for one target row: line[i] is the weighted sum of byte i
// of the tap rows. Sixteen bytes at a time (32 with AVX2), all taps summed in
// registers.
void BlendRows(const uint8_t* const* tapRows, const int16_t* weights, size_t count, int16_t* line,
               size_t length)
{
    constexpr int32_t kBias = int32_t{1} << (kVerticalShift - 1);
    size_t i = 0;
#if defined(ZENDRIK_AVX2_ROWS)
    if (HasAvx2())
        i = BlendRowsAvx2(tapRows, weights, count, line, length);
#endif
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

// How many of the latest source rows must be kept. Target row t is drawn when
// the last source row that it or an earlier target row needs has arrived, and
// it reaches back to its own first tap row; a row kept this long is never
// overwritten while a target row still needs it.
size_t KeptRows(const Taps& rows)
{
    int arrived = 0;
    size_t most = 1;
    for (size_t t = 0; t < rows.first.size(); ++t) {
        arrived = std::max(arrived, rows.first[t] + static_cast<int>(rows.Count(t)) - 1);
        most = std::max(most, static_cast<size_t>(arrived - rows.first[t] + 1));
    }
    return most;
}

// The largest number of taps of any target index along a direction: a tent
// of radius r reaches at most 2r + 1 source indices; one more for rounding.
uint64_t MostTaps(int sourceSize, int targetSize)
{
    return static_cast<uint64_t>(std::ceil(2 * TentRadius(sourceSize, targetSize))) + 2;
}

// What TentTaps holds for one direction, with the room it reserves.
uint64_t TapsBytes(int sourceSize, int targetSize)
{
    const auto targets = static_cast<uint64_t>(targetSize);
    const uint64_t reserved = ReservedTaps(sourceSize, targetSize);
    return targets * (sizeof(int) + sizeof(size_t) + reserved * sizeof(int16_t)) + sizeof(size_t);
}

// The source rows arrive into a ring of the latest KeptRows rows; a target
// row is blended from the ring as soon as its last tap row is in.
class LinearRows {
public:
    // Its ring of rows (never more than a target row's taps), its line, its
    // weights, with room to spare.
    static uint64_t HeldBytes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    {
        const auto width = static_cast<uint64_t>(sourceWidth);
        const uint64_t kept = MostTaps(sourceHeight, targetHeight);
        return kept * width * sizeof(Color32) + width * kChannels * sizeof(int16_t) +
               TapsBytes(sourceWidth, targetWidth) + TapsBytes(sourceHeight, targetHeight) + kept * sizeof(uint8_t*);
    }

    LinearRows(int sourceWidth, int sourceHeight, Bitmap32& target)
        : FTarget(target),
          FColumns(TentTaps(sourceWidth, target.Width())),
          FRows(TentTaps(sourceHeight, target.Height())),
          FRowPixels(static_cast<size_t>(sourceWidth)),
          FKept(KeptRows(FRows)),
          FRing(FKept * FRowPixels),
          FLine(FRowPixels * kChannels),
          FTapRows(FRows.MaxCount())
    {
    }

    void Push(const Color32* row, int index)
    {
        std::copy_n(row, FRowPixels, Kept(index));
        const size_t height = FRows.first.size();
        for (; FNext < height && LastTap(FNext) <= index; ++FNext)
            DrawRow(FNext);
    }

private:
    Color32* Kept(int index) { return FRing.data() + static_cast<size_t>(index) % FKept * FRowPixels; }
    int LastTap(size_t y) const { return FRows.first[y] + static_cast<int>(FRows.Count(y)) - 1; }

    void DrawRow(size_t y)
    {
        const size_t count = FRows.Count(y);
        for (size_t k = 0; k < count; ++k)
            FTapRows[k] = Bytes(Kept(FRows.first[y] + static_cast<int>(k)));
        BlendRows(FTapRows.data(), FRows.Weights(y), count, FLine.data(), FLine.size());
        BlendColumns(FLine, FColumns, FTarget.Row(static_cast<int>(y)), static_cast<size_t>(FTarget.Width()));
    }

    Bitmap32& FTarget;
    Taps FColumns;
    Taps FRows;
    size_t FRowPixels;
    size_t FKept;
    std::vector<Color32> FRing;
    std::vector<int16_t> FLine;
    std::vector<const uint8_t*> FTapRows;
    size_t FNext = 0; // the next target row to draw
};

// ---- Same size -----------------------------------------------------------

class CopyRows {
public:
    explicit CopyRows(Bitmap32& target) : FTarget(target) {}

    void Push(const Color32* row, int index)
    {
        std::copy_n(row, static_cast<size_t>(FTarget.Width()), FTarget.Row(index));
    }

private:
    Bitmap32& FTarget;
};

} // namespace

class StretchStream::Resampler {
public:
    template <typename Kind, typename... Args>
    explicit Resampler(std::in_place_type_t<Kind> kind, Args&&... args) : FKind(kind, std::forward<Args>(args)...)
    {
    }

    void Push(const Color32* row, int index)
    {
        std::visit([&](auto& kind) { kind.Push(row, index); }, FKind);
    }

private:
    std::variant<CopyRows, NearestRows, LinearRows> FKind;
};

StretchStream::StretchStream(int sourceWidth, int sourceHeight, Bitmap32& target, StretchFilter filter)
    : FSourceHeight(sourceHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || target.Empty())
        return;
    if (sourceWidth == target.Width() && sourceHeight == target.Height())
        FResampler = std::make_unique<Resampler>(std::in_place_type<CopyRows>, target);
    else if (filter == StretchFilter::Nearest)
        FResampler = std::make_unique<Resampler>(std::in_place_type<NearestRows>, sourceWidth, sourceHeight, target);
    else
        FResampler = std::make_unique<Resampler>(std::in_place_type<LinearRows>, sourceWidth, sourceHeight, target);
}

StretchStream::~StretchStream() = default;

uint64_t StretchStream::HeldBytes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                                 StretchFilter filter)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
        (sourceWidth == targetWidth && sourceHeight == targetHeight))
        return 0;
    if (filter == StretchFilter::Nearest)
        return (static_cast<uint64_t>(targetWidth) + static_cast<uint64_t>(targetHeight)) * sizeof(int);
    return LinearRows::HeldBytes(sourceWidth, sourceHeight, targetWidth, targetHeight);
}

void StretchStream::PushRow(const Color32* row)
{
    if (!FResampler || FNextRow >= FSourceHeight)
        return;
    FResampler->Push(row, FNextRow++);
}

void StretchDraw(const Bitmap32& source, Bitmap32& target, StretchFilter filter)
{
    if (source.Empty() || target.Empty() || &source == &target)
        return;
    StretchStream stream(source.Width(), source.Height(), target, filter);
    for (int y = 0; y < source.Height(); ++y)
        stream.PushRow(source.Row(y));
}

} // namespace zendrik
