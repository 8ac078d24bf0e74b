// Encoding: a bitmap, or rows as they arrive, to a JPEG file in memory.

#include "jpeg.h"
#include "jpegerrors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace zendrik::jpeg {

using namespace internal;

// ---- Encoding ------------------------------------------------------------

namespace {

// libjpeg's own memory destination (jpeg_mem_dest) tells where its buffer is
// only once the file is finished, and frees the first buffer when it grows
// one; for a file abandoned part way (an error, or a writer dropped before
// its last row) its owner could only free the first buffer a second time and
// lose the one in use. This destination keeps the buffer where its owner can
// always free it.
struct MemoryDestination {
    jpeg_destination_mgr manager; // first, so libjpeg's pointer leads here
    unsigned char* buffer;
    size_t capacity;

    // Exact once libjpeg has finished; in between it may not keep
    // free_in_buffer up to date.
    size_t Written() const { return capacity - manager.free_in_buffer; }
};

constexpr size_t kFirstOutputBytes = size_t{1} << 16;

MemoryDestination& DestinationOf(j_compress_ptr cinfo)
{
    return *reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

// A buffer of `capacity` bytes whose first `written` are the file so far.
// Called from libjpeg, so a failure goes through its error handling.
void GrowOutput(j_compress_ptr cinfo, size_t capacity, size_t written)
{
    MemoryDestination& d = DestinationOf(cinfo);
    void* bigger = std::realloc(d.buffer, capacity);
    if (bigger == nullptr)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d.buffer = static_cast<unsigned char*>(bigger);
    d.capacity = capacity;
    d.manager.next_output_byte = d.buffer + written;
    d.manager.free_in_buffer = capacity - written;
}

void InitOutput(j_compress_ptr cinfo)
{
    GrowOutput(cinfo, kFirstOutputBytes, 0);
}

// The whole buffer is full (libjpeg calls this only then, and its
// free_in_buffer need not say so): double it.
boolean EmptyOutput(j_compress_ptr cinfo)
{
    const size_t full = DestinationOf(cinfo).capacity;
    if (full > SIZE_MAX / 2)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    GrowOutput(cinfo, 2 * full, full);
    return TRUE;
}

// The file is whatever has been written; there is nothing to flush.
void TermOutput(j_compress_ptr) {}

} // namespace

// Owns a compression object from before creation to after destruction, and
// the output buffer. Each step returns false with the handler's message when
// libjpeg fails.
struct JpegWriter::Compressor {
    Compressor()
    {
        InstallHandler(handler);
        cinfo.err = &handler.manager;
        destination.manager.init_destination = InitOutput;
        destination.manager.empty_output_buffer = EmptyOutput;
        destination.manager.term_destination = TermOutput;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(destination.buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Start(int width, int height, int quality)
    {
        if (setjmp(handler.jump))
            return false;
        jpeg_create_compress(&cinfo);
        cinfo.dest = &destination.manager; // after creation, which clears the object
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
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
        return true;
    }

    // libjpeg gathers the rows it needs per pass itself, so handing them
    // over one at a time gives the same file as handing over many.
    bool Write(const Color32* row)
    {
        if (setjmp(handler.jump))
            return false;
        // libjpeg only reads input rows; its row type just is not const.
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(row))};
        jpeg_write_scanlines(&cinfo, rows, 1);
        return true;
    }

    bool Finish()
    {
        if (setjmp(handler.jump))
            return false;
        jpeg_finish_compress(&cinfo);
        return true;
    }

    ErrorHandler handler{};
    jpeg_compress_struct cinfo{};
    MemoryDestination destination{};
};

JpegWriter::JpegWriter(int width, int height, int quality)
{
    if (width <= 0 || height <= 0)
        return;
    FCompressor = std::make_unique<Compressor>();
    if (!FCompressor->Start(width, height, quality))
        Fail();
}

JpegWriter::~JpegWriter() = default;

void JpegWriter::Fail()
{
    if (FError.empty())
        FError = FCompressor->handler.message[0] != '\0' ? FCompressor->handler.message : "JPEG encoder failed";
    throw JpegError(FError);
}

void JpegWriter::PushRow(const Color32* row)
{
    if (!FCompressor)
        return;
    if (!FError.empty() || !FCompressor->Write(row))
        Fail();
}

std::string JpegWriter::Finish()
{
    if (!FCompressor)
        return {};
    if (!FError.empty() || !FCompressor->Finish())
        Fail();
    const MemoryDestination& output = FCompressor->destination;
    return std::string(reinterpret_cast<const char*>(output.buffer), output.Written());
}

std::string Encode(const Bitmap32& image, int quality)
{
    if (image.Empty())
        return {};
    JpegWriter writer(image.Width(), image.Height(), quality);
    for (int y = 0; y < image.Height(); ++y)
        writer.PushRow(image.Row(y));
    return writer.Finish();
}

uint64_t EncodingBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Rows of blocks of the three components as libjpeg gathers, converts
    // and subsamples them: fewer than 64 bytes a pixel across.
    const uint64_t libraryRows = RoundUp(uint64_t(width), 2 * DCTSIZE) * 64;
    const uint64_t file = 2 * uint64_t(width) * uint64_t(height);
    return libraryRows + file + kFirstOutputBytes + kLibraryBytes;
}

} // namespace zendrik::jpeg
