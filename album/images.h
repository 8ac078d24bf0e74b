#pragma once

#include "bitmap32.h"

#include <optional>
#include <string>
#include <string_view>

// The pieces of the image step: reading a source photo, fitting it to a box,
// resampling and writing the JPEG file.

namespace zendrik {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The largest size of the source's shape that fits the box without
// enlarging; a value exactly halfway goes to the even integer.
ImageSize FitToBox(ImageSize source, ImageSize box);

// The box of a photo size index 0..3; nothing for 4 (original size) and for
// indexes that name no size.
std::optional<ImageSize> PhotoBox(int photoSize);

// The source's extension from its last "." on, A..Z in lower case; empty when
// the file name has no ".".
std::string GeneratedExtension(std::string_view sourcePath);

// The source decoded at full size, or an empty image when it cannot be read
// or decoded (missing file, damaged data, no decoder for its extension).
Bitmap32 LoadSourceImage(const std::string& path);

// A new image of `box` (or of the source fitted into it when keepRatio is
// set) with the whole source drawn onto it.
Bitmap32 ResizeToBox(const Bitmap32& source, ImageSize box, bool keepRatio, StretchFilter filter);

// Encodes the image and writes the file in one piece; an image without pixels
// gives an empty file.
void WriteJpegFile(const std::string& path, const Bitmap32& image, int quality);

inline constexpr int kPhotoQuality = 85;
inline constexpr int kThumbQuality = 65;

} // namespace zendrik
