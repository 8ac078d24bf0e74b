#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A 32-bit image and the two stretch filters the generator draws with.

namespace zendrik {

// 0xAARRGGBB; in memory on a little-endian machine: B, G, R, A.
using Color32 = uint32_t;

enum class StretchFilter { Nearest, Linear };

class Bitmap32 {
public:
    Bitmap32() = default;
    // A new image starts black (0xFF000000).
    Bitmap32(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }

    // Resizes to width x height, every pixel black; 0 in either gives no pixels.
    void SetSize(int width, int height);

    Color32* Row(int y) { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    const Color32* Row(int y) const { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    Color32 Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, Color32 c) { Row(y)[x] = c; }

    Color32* Bits() { return FPixels.data(); }
    const Color32* Bits() const { return FPixels.data(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<Color32> FPixels;
};

// Resamples the whole source onto the whole target, replacing its pixels.
// Same size: a copy. Nearest: each target pixel takes the nearest source
// pixel. Linear: bilinear when the target is larger in both width and height,
// otherwise a triangle kernel widened by the reduction factor so that every
// source pixel contributes. An empty source or target draws nothing.
void StretchDraw(const Bitmap32& source, Bitmap32& target, StretchFilter filter);

// StretchDraw for a source that arrives one row at a time, top to bottom, so
// that it never has to be held whole: each target row is drawn as soon as the
// last source row it needs has arrived, and only the source rows later target
// rows still need are kept. Once every source row has been pushed the target
// holds exactly what StretchDraw would have drawn. All memory is taken here;
// pushing a row allocates nothing.
class StretchStream {
public:
    // The target must outlive the stream and keep its size meanwhile.
    StretchStream(int sourceWidth, int sourceHeight, Bitmap32& target, StretchFilter filter);
    ~StretchStream();
    StretchStream(const StretchStream&) = delete;
    StretchStream& operator=(const StretchStream&) = delete;

    // The next source row, sourceWidth pixels. Rows beyond the source's
    // height, and all rows when the source or target is empty, are ignored.
    void PushRow(const Color32* row);

    // The most memory a stream from a source of this size onto a target of
    // this size holds besides the target: the source rows it keeps, its
    // intermediate line and its weights.
    static uint64_t HeldBytes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                              StretchFilter filter);

private:
    class Resampler;
    std::unique_ptr<Resampler> FResampler; // none when there is nothing to draw
    int FSourceHeight = 0;
    int FNextRow = 0;
};

} // namespace zendrik
