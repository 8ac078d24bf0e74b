#pragma once

#include "bitmap32.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// JPEG through libjpeg: decoding any JPEG it reads into a 32-bit image, and
// encoding a 32-bit image as a baseline JFIF file with three components.

namespace zendrik::jpeg {

// A file libjpeg could not decode or an image it could not encode.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes at full size; grey, CMYK and YCCK sources become RGB. Alpha is
// opaque. Throws JpegError on data libjpeg refuses.
Bitmap32 Decode(std::string_view data);

// Reads and decodes a file (files::FileError when it cannot be read).
Bitmap32 DecodeFile(const std::string& path);

// Encodes with jpeg_set_defaults, jpeg_set_quality(quality, force_baseline),
// the floating-point DCT, three components, not progressive. An image with no
// pixels gives no bytes.
std::string Encode(const Bitmap32& image, int quality);

} // namespace zendrik::jpeg
