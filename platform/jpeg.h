#pragma once

#include "bitmap32.h"

#include <array>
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

// The most components a file may have (libjpeg's limit).
inline constexpr int kMaxComponents = 10;

// How many samples of a component there are for each block of pixels, across
// and down, as stored in the file (4:2:0 colour: 2 x 2 for the brightness,
// 1 x 1 for each colour difference).
struct Sampling {
    int horizontal = 1;
    int vertical = 1;
};

// What a JPEG's header tells before any pixel is decoded.
struct Header {
    int width = 0;
    int height = 0;
    int components = 0; // as stored: 1 grey, 3 colour, 4 CMYK or YCCK
    std::array<Sampling, kMaxComponents> sampling{}; // of the first `components`
    bool progressive = false;
    // Sequential, but its first scan does not hold every component: the
    // others come in later scans.
    bool multiScan = false;
};

// The most a JPEG source is read before its frame header: far above what
// any photo carries there. A marker segment holds at most 64 KiB; the
// largest metadata cameras and editors write before the frame are an ICC
// profile, split over at most 255 segments (16 MiB), and XMP with its
// extended parts (a few MiB); EXIF takes one segment. A multi-picture file's
// further images follow the first one's end, never its header. Reading this
// much takes a fraction of a second. A file is read no further between the
// end of one scan's data and the next scan either, where only tables and
// the like belong.
inline constexpr uint64_t kMaxMarkerBytes = uint64_t{64} << 20;

// How many bytes of a JPEG source may be read: kMaxMarkerBytes while its
// frame header is not known (a Header without components), and once it is,
// that plus what the frame's scans could need at most, generously, for
// every block of its components. A source that goes on beyond it holds
// nothing its image can use.
uint64_t MaxSourceBytes(const Header& frame);

// libjpeg decodes at scale/8 of the full size, scale 1..8.
inline constexpr int kFullScale = 8;

// A side of the image decoded at scale/8, rounded up as libjpeg rounds it.
int DecodedSide(int side, int scale);

// The whole-image buffer of coefficients that a progressive or multi-scan
// file is decoded through before its first row, exactly as it is mapped; 0
// for the others.
uint64_t WholeImageBytes(const Header& header);

// The most memory decoding at scale/8 holds: the whole-image buffer, libjpeg's
// rows and ours at the scaled width, the file's buffer and libjpeg's tables.
// 0 for a header without pixels.
uint64_t DecodingBytes(const Header& header, int scale);

// The memory encoding an image of this size holds: libjpeg's rows and
// tables, and the file. The file's size is known only at the end, so this is
// an estimate: the file is counted at a byte a pixel, twice, for the buffer
// it grows in (doubled when full) and the copy handed over. Photographs take
// a tenth of a byte a pixel or less at quality 85; only noise comes near a
// byte, and its growing buffer may then hold more than counted.
uint64_t EncodingBytes(int width, int height);

// The most a decoding takes: an image of more 32-bit pixels than this, or a
// whole-image buffer larger than this, is refused.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Receives a decoded image one row at a time.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Once the header is read, before Start: the scale to decode at. The
    // decoder takes the largest scale any of its sinks asks for, so every
    // sink must accept a larger image than it asked for.
    virtual int ChooseScale(const Header&) { return kFullScale; }
    // The decoded image's size, once, before its first row.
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
// sink is asked for its scale, gets Start and then every row, or a JpegError
// ends the decoding, possibly after some rows. Whatever the sink throws is
// passed on.
//
// Bounded whatever the data claims: an image of more than kMaxImageBytes of
// 32-bit pixels, one whose whole-image buffer would take more, and a
// progressive file of more than kMaxScans scans are refused with a JpegError.
void DecodeRows(std::string_view data, RowSink& sink);

// DecodeRows streaming from a file, which is read 64 KiB at a time and never
// whole. Only a regular file is read: a folder, a device, a FIFO
// or a socket is refused at once with files::FileError, as is a file that
// cannot be opened. Refused with a JpegError when the decoder gets there: a
// file that goes on beyond MaxSourceBytes before its image is complete, or
// beyond kMaxMarkerBytes between the end of one scan's data and the next
// scan; and a file whose data stops, before its image is complete, at a hole
// that runs to its end (a sparse file's hole reads as zeros, which can never
// end an image).
void DecodeFileRows(const std::string& path, RowSink& sink);
// The same with a lower limit than kMaxImageBytes, for a caller that must
// finish every file quickly (a fuzzer on a loaded machine).
void DecodeFileRows(const std::string& path, RowSink& sink, uint64_t maxImageBytes);

// Reads the header of the JPEG in an open file, from where the file stands
// (which then stands further on), reading no more than MaxSourceBytes
// allows, as DecodeFileRows does; unlike it, refuses no image for its size.
// Throws JpegError on data libjpeg refuses, files::FileError when the file
// cannot be read.
Header ReadFileHeader(int fd);

// More scans than any encoder's progressive script uses (libjpeg's own has
// 10, 6 for grey): every scan is a pass over the whole coefficient buffer,
// so a file of thousands of tiny scans would take minutes to decode.
inline constexpr int kMaxScans = 100;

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
