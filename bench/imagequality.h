#pragma once

#include "bitmap32.h"
#include "jpeg.h"

#include <cmath>

// Measuring how far the images made from a scaled decode are from those
// made from a full-size one.

namespace zendrik {

// Takes part in a decoding only to have it done at full size.
class FullSizeDecode : public jpeg::RowSink {
public:
    int ChooseScale(const jpeg::Header&) override { return jpeg::kFullScale; }
    void Start(int, int) override {}
    void PushRow(const Color32*) override {}
};

// Peak signal-to-noise ratio of two images of one size over red, green and
// blue, in decibels; 99 for identical images, 0 for images of other sizes.
inline double Psnr(const Bitmap32& a, const Bitmap32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>(a.Pixel(x, y) >> shift & 0xFF) -
                                 static_cast<double>(b.Pixel(x, y) >> shift & 0xFF);
                squares += d * d;
            }
    const double mean = squares / (3.0 * a.Width() * a.Height());
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

} // namespace zendrik
