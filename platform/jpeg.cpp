#include "jpeg.h"

#include "files.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Throwing a C++ exception from there would unwind through libjpeg's C frames,
// so error_exit longjmps back to a setjmp in the one function that drives
// libjpeg; that function holds only trivially destructible locals. The jpeg
// object and the output buffer live in a guard owned by the caller, whose
// destructor releases them on every path; the caller turns a failure into a
// JpegError.

namespace zendrik::jpeg {

namespace {

// The decoder writes and the encoder reads 32-bit pixels as bytes B, G, R, A.
static_assert(std::endian::native == std::endian::little,
              "Bitmap32 pixels are B, G, R, A in memory only on little-endian machines");

// Refuse images whose pixels would take more than this, before allocating.
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Rows handed to libjpeg per read or write call.
constexpr int kRowsPerCall = 16;

// Standard layout with libjpeg's manager first, so error_exit can get from
// the pointer libjpeg hands it to the jump buffer and message.
struct ErrorHandler {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitOnError(j_common_ptr cinfo)
{
    auto* handler = reinterpret_cast<ErrorHandler*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, handler->message);
    std::longjmp(handler->jump, 1);
}

// Warnings (e.g. a truncated file, whose missing part libjpeg fills in) are
// not errors and not worth printing.
void IgnoreMessage(j_common_ptr) {}

void InstallHandler(ErrorHandler& handler)
{
    jpeg_std_error(&handler.manager);
    handler.manager.error_exit = ExitOnError;
    handler.manager.output_message = IgnoreMessage;
    handler.message[0] = '\0';
}

// Owns a decompression object from before creation to after destruction.
// jpeg_destroy_decompress is safe on a zeroed object that was never created.
struct Decompressor {
    Decompressor()
    {
        InstallHandler(handler);
        cinfo.err = &handler.manager;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    ErrorHandler handler{};
    jpeg_decompress_struct cinfo{};
};

struct Compressor {
    Compressor()
    {
        InstallHandler(handler);
        cinfo.err = &handler.manager;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&cinfo);
        // jpeg_mem_dest's buffer belongs to the caller, finished or not.
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    ErrorHandler handler{};
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

void SetMessage(ErrorHandler& handler, const char* text)
{
    std::snprintf(handler.message, sizeof handler.message, "%s", text);
}

JSAMPROW SampleRow(Bitmap32& image, int y)
{
    return reinterpret_cast<JSAMPROW>(image.Row(y));
}

bool IsCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Turns a row of C, M, Y, K bytes, decoded in place, into opaque RGB.
// Adobe's applications write CMYK JPEGs inverted (0 = full ink) and mark them
// with their APP14 marker; others store plain ink amounts.
void CmykRowToRgb(Color32* row, int width, bool inverted)
{
    auto* bytes = reinterpret_cast<const uint8_t*>(row);
    for (int x = 0; x < width; ++x, bytes += 4) {
        unsigned c = bytes[0], m = bytes[1], y = bytes[2], k = bytes[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now 255 means no ink: each channel is what its ink and black let through.
        const Color32 r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

// Decodes data into image; false with the handler's message on failure.
// Everything between setjmp and the last libjpeg call is trivially
// destructible; the image is the caller's.
bool DecodeInto(Decompressor& d, std::string_view data, Bitmap32& image)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.handler.jump))
        return false;

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);

    const uint64_t bytes = uint64_t{cinfo.image_width} * cinfo.image_height * 4;
    if (bytes > kMaxImageBytes) {
        std::snprintf(d.handler.message, sizeof d.handler.message, "JPEG image too large (%u x %u pixels)",
                      cinfo.image_width, cinfo.image_height);
        return false;
    }

    // libjpeg-turbo decodes grey, RGB and YCbCr straight into B, G, R, A with
    // A = 0xFF; CMYK and YCCK come out as C, M, Y, K and are converted here.
    const bool cmyk = IsCmyk(cinfo.jpeg_color_space);
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        SetMessage(d.handler, "Unsupported JPEG colour layout");
        return false;
    }

    image.SetSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    const int height = image.Height();
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        const int n = std::min(kRowsPerCall, height - y);
        for (int i = 0; i < n; ++i)
            rows[i] = SampleRow(image, y + i);
        const auto read = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)));
        if (read == 0)
            break; // cannot happen with a memory source; never loop forever
        if (cmyk)
            for (int i = 0; i < read; ++i)
                CmykRowToRgb(image.Row(y + i), image.Width(), cinfo.saw_Adobe_marker);
    }
    // No jpeg_finish_decompress: the image is complete, and whatever follows
    // it in the file (which finish would read) cannot improve it. The guard's
    // jpeg_destroy_decompress releases everything.
    return true;
}

bool EncodeInto(Compressor& c, const Bitmap32& image, int quality)
{
    jpeg_compress_struct& cinfo = c.cinfo;
    if (setjmp(c.handler.jump))
        return false;

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &c.buffer, &c.size);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width());
    cinfo.image_height = static_cast<JDIMENSION>(image.Height());
    // B, G, R, A straight from the bitmap; the defaults for this input are
    // JFIF, YCbCr, three components and the usual sampling.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // This library defaults to the integer DCT; the album's images are made
    // with the floating-point one.
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);

    JSAMPROW rows[kRowsPerCall];
    const int height = image.Height();
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        const int n = std::min(kRowsPerCall, height - y);
        // libjpeg only reads input rows; its row type just is not const.
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(image.Row(y + i)));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

Bitmap32 Decode(std::string_view data)
{
    Decompressor decompressor;
    Bitmap32 image;
    if (!DecodeInto(decompressor, data, image))
        throw JpegError(decompressor.handler.message);
    return image;
}

Bitmap32 DecodeFile(const std::string& path)
{
    return Decode(files::ReadWholeFile(path));
}

std::string Encode(const Bitmap32& image, int quality)
{
    if (image.Empty())
        return {};
    Compressor compressor;
    if (!EncodeInto(compressor, image, quality))
        throw JpegError(compressor.handler.message);
    return std::string(reinterpret_cast<const char*>(compressor.buffer), compressor.size);
}

} // namespace zendrik::jpeg
