#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace zendrik
