#pragma once

#include "bitmap32.h"

#include <algorithm>
#include <cmath>

// A photo-like picture: smooth light with some texture and grain, which
// resizes the way real photos do (noise alone would not).
inline zendrik::Bitmap32 PhotoLike(int width, int height, unsigned seed)
{
    zendrik::Bitmap32 image(width, height);
    unsigned grain = seed * 2654435761u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const double wave = 40 * std::sin(x * 0.05 + seed) * std::cos(y * 0.03);
            auto channel = [&](double base) {
                const double value = base + wave + static_cast<int>(grain >> 28) - 8;
                return static_cast<zendrik::Color32>(std::lround(std::clamp(value, 0.0, 255.0)));
            };
            image.SetPixel(x, y, 0xFF000000 | channel(60 + 120.0 * x / width) << 16 |
                                     channel(90 + 80.0 * y / height) << 8 | channel(140));
        }
    return image;
}
