#pragma once

#include "bitmap32.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// JPEG through libjpeg: decoding any JPEG it reads into a 32-bit image, and
// encoding a 32-bit image as a baseline JFIF file with three components;
// each also row by row, for images too large to be worth holding whole.

namespace zendrik::jpeg {

// A file libjpeg could not decode or an image it could not encode.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Receives a decoded image one row at a time.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The image's size, once, before its first row.
    virtual void Start(int width, int height) = 0;
    // The next row, top to bottom: `width` pixels, valid only during the call.
    virtual void PushRow(const Color32* row) = 0;
};

// Decodes at full size; grey, CMYK and YCCK sources become RGB. Alpha is
// opaque. Throws JpegError on data libjpeg refuses.
Bitmap32 Decode(std::string_view data);

// Reads and decodes a file (files::FileError when it cannot be read).
Bitmap32 DecodeFile(const std::string& path);

// Decodes as Decode does, but hands the sink each row as it is decoded,
// through a buffer of a few rows, instead of holding the whole image. The
// sink gets Start and then every row, or a JpegError ends the decoding,
// possibly after some rows. Whatever the sink throws is passed on.
void DecodeRows(std::string_view data, RowSink& sink);

// Encodes with jpeg_set_defaults, jpeg_set_quality(quality, force_baseline),
// the floating-point DCT, three components, not progressive. An image with no
// pixels gives no bytes.
std::string Encode(const Bitmap32& image, int quality);

// Encode for an image that arrives one row at a time, top to bottom: the
// same bytes, without the whole image ever being held. Throws JpegError when
// libjpeg refuses the image (e.g. too wide) or, in Finish, when rows are
// missing; after an error every call throws it again.
class JpegWriter {
public:
    // A width or height of 0 makes a writer that takes no rows and gives no bytes.
    JpegWriter(int width, int height, int quality);
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    // The next row, `width` pixels; rows beyond the height are ignored.
    void PushRow(const Color32* row);
    // The finished file, once every row has been pushed.
    std::string Finish();

private:
    struct Compressor;
    [[noreturn]] void Fail();

    std::unique_ptr<Compressor> FCompressor; // none for an image without pixels
    std::string FError;                      // set once libjpeg has failed
};

} // namespace zendrik::jpeg
