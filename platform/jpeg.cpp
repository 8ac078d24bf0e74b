// Decoding: a JPEG file or bytes to rows or a bitmap, read only as far as
// its image can need, at a reduced DCT scale where one serves.

#include "jpeg.h"

#include "files.h"
#include "jpegerrors.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace zendrik::jpeg {

using namespace internal;

namespace {

static_assert(kMaxComponents == MAX_COMPONENTS);

// Rows asked for per read call, and so the height of the decoding band: a
// row of blocks with the usual sampling.
constexpr int kRowsPerCall = 16;

// Ends the decoding with a message of our own, as an error of libjpeg's
// would end it; only from code that libjpeg called.
[[noreturn]] void Refuse(j_common_ptr common, const char* text)
{
    auto* handler = reinterpret_cast<ErrorHandler*>(common->err);
    SetMessage(*handler, text);
    std::longjmp(handler->jump, 1);
}

// Counts the scans as libjpeg reads them and stops a file that has more
// than anyone writes. libjpeg calls this between reading steps, so the jump
// leaves it at the same points an error of its own would.
void LimitScans(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number <= kMaxScans)
        return;
    char text[JMSG_LENGTH_MAX];
    std::snprintf(text, sizeof text, "JPEG file has more than %d scans", kMaxScans);
    Refuse(common, text);
}

// A file read through a buffer of its own. libjpeg's stdio source reads
// 4 KiB at a time, and its fast Huffman decoder only runs while the buffer
// holds an MCU's worst case (512 bytes a block, 3 KiB for the usual
// sampling): with 4 KiB much of a photo went through the slow decoder.
constexpr size_t kFileBufferBytes = size_t{64} << 10;

// libjpeg reads on through whatever follows a marker until it finds the next
// one, so a file that starts like a JPEG and then holds nothing it can use
// (a sparse file of gigabytes, say) would be read to its end. The source
// hands it at most `limit` bytes: MaxSourceBytes, first of a header not yet
// read, then of the frame. Between the end of one scan's data and the next
// scan, which only marker segments separate, it hands at most
// kMaxMarkerBytes, as before the frame.
//
// A sparse file's holes read as zeros, and zeros hold no marker: a file
// whose data stops at a hole that runs to its end can never bring the end of
// an image that reaches it. Decoding those zeros would only fill a frame that
// claims gigabytes with what is not there, so the source refuses such a file
// as soon as the decoder reaches the hole. The file system tells where its
// holes are (SEEK_DATA, SEEK_HOLE); where it cannot, the whole file counts
// as data.
struct FileSource {
    jpeg_source_mgr manager; // first, so libjpeg's pointer leads here
    int fd;
    JOCTET* buffer;
    uint64_t position;  // in the file, of the next byte to read
    uint64_t regionEnd; // where the data or hole that `position` is in ends
    bool inHole;        // `position` is in a hole that data follows
    uint64_t handed;    // bytes handed to libjpeg so far
    uint64_t limit;
    uint64_t gapStart; // `handed` where the last scan's data ended; kNoGap within a scan
};

constexpr uint64_t kNoGap = UINT64_MAX;

FileSource& SourceOf(j_decompress_ptr cinfo)
{
    return *reinterpret_cast<FileSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr) {}

// Finds the data or hole that the source's position is in; false when only a
// hole follows it to the end of the file.
bool FindRegion(FileSource& source)
{
    const auto at = static_cast<off_t>(source.position);
    const off_t data = ::lseek(source.fd, at, SEEK_DATA);
    if (data < 0) {
        // ENXIO: no data from here on, which at the very end is the end of
        // the file; anything else: the file system cannot tell.
        source.inHole = false;
        source.regionEnd = UINT64_MAX;
        if (errno != ENXIO)
            return true;
        struct stat status {};
        return ::fstat(source.fd, &status) != 0 || at >= status.st_size;
    }
    source.inHole = data > at;
    source.regionEnd = static_cast<uint64_t>(source.inHole ? data : ::lseek(source.fd, at, SEEK_HOLE));
    if (source.regionEnd <= source.position) // the file changed under us; read on
        source.regionEnd = UINT64_MAX;
    return true;
}

// Whether libjpeg has read all of a scan's data and looks for what follows.
bool BetweenScans(j_decompress_ptr cinfo)
{
    return cinfo->total_iMCU_rows > 0 && cinfo->input_iMCU_row >= cinfo->total_iMCU_rows;
}

// Keeps count of the bytes between scans; the hole ahead counts at once,
// since libjpeg would only pass over its zeros.
void LimitGap(j_decompress_ptr cinfo, FileSource& source)
{
    if (!BetweenScans(cinfo)) {
        source.gapStart = kNoGap;
        return;
    }
    if (source.gapStart == kNoGap)
        source.gapStart = source.handed;
    const uint64_t ahead = source.inHole ? source.regionEnd - source.position : 0;
    if (source.handed - source.gapStart + ahead > kMaxMarkerBytes)
        Refuse(reinterpret_cast<j_common_ptr>(cinfo), "JPEG file holds more data than its image can need");
}

// Reads up to `wanted` bytes at the source's position; 0 at the end.
size_t ReadAt(j_decompress_ptr cinfo, FileSource& source, size_t wanted)
{
    for (;;) {
        const ssize_t read = ::pread(source.fd, source.buffer, wanted, static_cast<off_t>(source.position));
        if (read >= 0)
            return static_cast<size_t>(read);
        if (errno != EINTR)
            ERREXIT(cinfo, JERR_FILE_READ);
    }
}

// As libjpeg's stdio source: an empty file is an error; a file that ends
// early gets a warning and an end-of-image marker, so what was read shows.
boolean FillSource(j_decompress_ptr cinfo)
{
    FileSource& source = SourceOf(cinfo);
    if (source.handed >= source.limit)
        Refuse(reinterpret_cast<j_common_ptr>(cinfo), "JPEG file holds more data than its image can need");
    if (source.position >= source.regionEnd && !FindRegion(source))
        Refuse(reinterpret_cast<j_common_ptr>(cinfo), "JPEG file ends in a hole before its image is complete");
    LimitGap(cinfo, source);
    const uint64_t left = std::min(source.limit - source.handed, source.regionEnd - source.position);
    size_t read = ReadAt(cinfo, source, static_cast<size_t>(std::min<uint64_t>(kFileBufferBytes, left)));
    source.position += read;
    if (read == 0) {
        if (source.handed == 0)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        read = 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = read;
    source.handed += read;
    return TRUE;
}

void SkipSource(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& manager = SourceOf(cinfo).manager;
    auto left = static_cast<size_t>(count);
    while (left > manager.bytes_in_buffer) {
        left -= manager.bytes_in_buffer;
        FillSource(cinfo);
    }
    manager.next_input_byte += left;
    manager.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

// The size of a mapping that holds arrays of blocks: the start of every row,
// then, aligned for libjpeg's SIMD code, which reads blocks with aligned
// loads, the blocks.
class MappingSize {
public:
    static constexpr uint64_t kBlockAlignment = 64;

    void Add(uint64_t blocksPerRow, uint64_t rows)
    {
        FRowStarts += rows * sizeof(JBLOCKROW);
        FBlocks += rows * blocksPerRow * sizeof(JBLOCK);
    }
    // Where the blocks begin.
    uint64_t RowStarts() const { return RoundUp(FRowStarts, kBlockAlignment); }
    uint64_t Total() const { return RowStarts() + FBlocks; }

private:
    uint64_t FRowStarts = 0;
    uint64_t FBlocks = 0;
};

// A progressive or multi-scan file is decoded into a whole-image buffer of
// coefficients first: 48 MB for a 16-megapixel photo. libjpeg takes it from
// malloc and zeroes it, so each page is first faulted in (and zeroed) by the
// kernel, then zeroed again; on a virtual machine, where page faults are
// dear, that was a third of such a photo's decoding time, and the faults of
// several decodings at once made them wait for each other. This memory
// manager serves those buffers from a mapping of their own, which the kernel
// hands over zeroed, advised to come in huge pages where the system offers
// them (2 MiB: one fault where there were 512), and unmapped when the image
// is done. Everything else stays with libjpeg's own manager.
class WholeImageMemory {
public:
    WholeImageMemory() = default;
    // jpeg_destroy_decompress has unmapped it already, unless libjpeg never
    // got that far.
    ~WholeImageMemory() { Unmap(); }
    WholeImageMemory(const WholeImageMemory&) = delete;
    WholeImageMemory& operator=(const WholeImageMemory&) = delete;

    // Takes over libjpeg's whole-image arrays, refusing a mapping of more
    // than `limit` bytes; after jpeg_create_decompress. The methods find this
    // object through client_data, which nothing else may use.
    void Install(j_common_ptr cinfo, uint64_t limit)
    {
        FLimit = limit;
        jpeg_memory_mgr& mem = *cinfo->mem;
        FRequest = mem.request_virt_barray;
        FRealize = mem.realize_virt_arrays;
        FAccess = mem.access_virt_barray;
        FFreePool = mem.free_pool;
        FSelfDestruct = mem.self_destruct;
        mem.request_virt_barray = Request;
        mem.realize_virt_arrays = Realize;
        mem.access_virt_barray = Access;
        mem.free_pool = FreePool;
        mem.self_destruct = SelfDestruct;
        cinfo->client_data = this;
    }

private:
    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        JBLOCKROW* rowStarts = nullptr; // in the mapping, once realized
    };
    // One per component is all a decoder asks for.
    static constexpr int kMaxArrays = MAX_COMPONENTS;

    static WholeImageMemory& Of(j_common_ptr cinfo) { return *static_cast<WholeImageMemory*>(cinfo->client_data); }

    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION maxAccess)
    {
        WholeImageMemory& self = Of(cinfo);
        if (pool != JPOOL_IMAGE || self.FCount == kMaxArrays || self.FMapping != nullptr)
            return self.FRequest(cinfo, pool, preZero, blocksPerRow, rows, maxAccess);
        self.FArrays[self.FCount] = {blocksPerRow, rows, nullptr};
        // An opaque handle to libjpeg, which only ever hands it back to Access.
        return reinterpret_cast<jvirt_barray_ptr>(&self.FArrays[self.FCount++]);
    }

    static void Realize(j_common_ptr cinfo)
    {
        WholeImageMemory& self = Of(cinfo);
        if (self.FCount > 0 && self.FMapping == nullptr)
            self.Map(cinfo);
        self.FRealize(cinfo);
    }

    // The row starts of every array, then their blocks, in one mapping.
    void Map(j_common_ptr cinfo)
    {
        MappingSize size;
        for (int i = 0; i < FCount; ++i)
            size.Add(FArrays[i].blocksPerRow, FArrays[i].rows);
        // libjpeg's own words for more than its memory limit allows.
        if (size.Total() > FLimit)
            ERREXIT(cinfo, JERR_NO_BACKING_STORE);
        const auto bytes = static_cast<size_t>(size.Total());
        void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
        FMapping = mapping;
        FMappingBytes = bytes;
        ::madvise(mapping, bytes, MADV_HUGEPAGE); // a hint: without huge pages it works all the same

        auto* starts = static_cast<JBLOCKROW*>(mapping);
        auto* block = reinterpret_cast<JBLOCKROW>(static_cast<char*>(mapping) + size.RowStarts());
        for (int i = 0; i < FCount; ++i) {
            FArrays[i].rowStarts = starts;
            for (JDIMENSION row = 0; row < FArrays[i].rows; ++row, block += FArrays[i].blocksPerRow)
                *starts++ = block;
        }
    }

    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION first, JDIMENSION count,
                              boolean writable)
    {
        WholeImageMemory& self = Of(cinfo);
        Array* array = self.Find(handle);
        if (array == nullptr)
            return self.FAccess(cinfo, handle, first, count, writable);
        if (array->rowStarts == nullptr || first > array->rows || count > array->rows - first)
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        return array->rowStarts + first;
    }

    // The array behind a handle of ours; nullptr for one of libjpeg's own.
    Array* Find(jvirt_barray_ptr handle)
    {
        for (int i = 0; i < FCount; ++i)
            if (reinterpret_cast<jvirt_barray_ptr>(&FArrays[i]) == handle)
                return &FArrays[i];
        return nullptr;
    }

    static void FreePool(j_common_ptr cinfo, int pool)
    {
        WholeImageMemory& self = Of(cinfo);
        if (pool == JPOOL_IMAGE)
            self.Unmap();
        self.FFreePool(cinfo, pool);
    }

    static void SelfDestruct(j_common_ptr cinfo)
    {
        WholeImageMemory& self = Of(cinfo);
        self.Unmap();
        self.FSelfDestruct(cinfo);
    }

    void Unmap()
    {
        if (FMapping != nullptr)
            ::munmap(FMapping, FMappingBytes);
        FMapping = nullptr;
        FMappingBytes = 0;
        FCount = 0;
    }

    decltype(jpeg_memory_mgr::request_virt_barray) FRequest = nullptr;
    decltype(jpeg_memory_mgr::realize_virt_arrays) FRealize = nullptr;
    decltype(jpeg_memory_mgr::access_virt_barray) FAccess = nullptr;
    decltype(jpeg_memory_mgr::free_pool) FFreePool = nullptr;
    decltype(jpeg_memory_mgr::self_destruct) FSelfDestruct = nullptr;
    Array FArrays[kMaxArrays];
    int FCount = 0;
    uint64_t FLimit = kMaxImageBytes;
    void* FMapping = nullptr;
    size_t FMappingBytes = 0;
};

// Owns a decompression object from before creation to after destruction.
// jpeg_destroy_decompress is safe on a zeroed object that was never created.
struct Decompressor {
    Decompressor()
    {
        InstallHandler(handler);
        cinfo.err = &handler.manager;
        progress.progress_monitor = LimitScans;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Before the first libjpeg call, so that the buffer's allocation may
    // throw.
    void ReadFrom(int fd, uint64_t position)
    {
        fileBuffer.resize(kFileBufferBytes);
        fileSource.manager.init_source = InitSource;
        fileSource.manager.fill_input_buffer = FillSource;
        fileSource.manager.skip_input_data = SkipSource;
        fileSource.manager.resync_to_restart = jpeg_resync_to_restart;
        fileSource.manager.term_source = TermSource;
        fileSource.fd = fd;
        fileSource.buffer = fileBuffer.data();
        fileSource.position = position;
        fileSource.regionEnd = position; // not yet known
        fileSource.limit = MaxSourceBytes(Header{});
        fileSource.gapStart = kNoGap;
    }

    ErrorHandler handler{};
    jpeg_progress_mgr progress{};
    WholeImageMemory wholeImage;
    jpeg_decompress_struct cinfo{};
    FileSource fileSource{};
    std::vector<JOCTET> fileBuffer;
};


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

// Where the compressed data comes from: memory, or an open file.
struct Input {
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    int fd = -1;
    uint64_t position = 0; // where the file's JPEG starts
    uint64_t maxImageBytes = kMaxImageBytes;
};

// The header's facts, as jpeg_read_header leaves them at the first scan.
Header HeaderOf(const jpeg_decompress_struct& cinfo)
{
    Header header;
    header.width = static_cast<int>(cinfo.image_width);
    header.height = static_cast<int>(cinfo.image_height);
    header.components = std::clamp(cinfo.num_components, 0, kMaxComponents);
    for (int i = 0; i < header.components; ++i)
        header.sampling[static_cast<size_t>(i)] = {cinfo.comp_info[i].h_samp_factor, cinfo.comp_info[i].v_samp_factor};
    header.progressive = cinfo.progressive_mode;
    header.multiScan = !cinfo.progressive_mode && cinfo.comps_in_scan < cinfo.num_components;
    return header;
}

// Reads the header; false with the handler's message on failure. A file is
// then read only as far as its frame can need.
bool ReadHeader(Decompressor& d, const Input& input)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.handler.jump))
        return false;

    jpeg_create_decompress(&cinfo);
    d.wholeImage.Install(reinterpret_cast<j_common_ptr>(&cinfo), input.maxImageBytes);
    // libjpeg keeps a whole-image buffer in memory only as long as it fits
    // under this; beyond it, it would need a temporary file, which this
    // build of the library refuses with an error.
    cinfo.mem->max_memory_to_use = static_cast<long>(input.maxImageBytes);
    cinfo.progress = &d.progress;
    if (input.fd >= 0)
        cinfo.src = &d.fileSource.manager; // after creation, which clears the object
    else
        jpeg_mem_src(&cinfo, input.data, input.size);
    jpeg_read_header(&cinfo, TRUE);
    d.fileSource.limit = MaxSourceBytes(HeaderOf(cinfo));
    return true;
}

// Refused before Decode allocates the pixels, and before a damaged header
// has a stream decode for minutes what is not there.
void CheckImageSize(const Header& header, uint64_t maxImageBytes)
{
    const uint64_t bytes = uint64_t(header.width) * uint64_t(header.height) * 4;
    if (bytes > maxImageBytes)
        throw JpegError("JPEG image too large (" + std::to_string(header.width) + " x " +
                        std::to_string(header.height) + " pixels)");
}

// A progressive file sends its coefficients in scans, the high bits of each
// before its low ones. This keeps count, per component and coefficient, of
// how many low bits are still to come: a scan counts once libjpeg has read
// its header and then all of its data.
class Progression {
public:
    Progression()
    {
        for (auto& component : FMissing)
            std::fill(std::begin(component), std::end(component), -1); // nothing seen
    }

    // The scan whose header libjpeg has just read.
    void Begin(const jpeg_decompress_struct& cinfo)
    {
        FPending = {};
        FPending.count = std::clamp(cinfo.comps_in_scan, 0, MAX_COMPS_IN_SCAN);
        for (int i = 0; i < FPending.count; ++i)
            FPending.components[i] = cinfo.cur_comp_info[i]->component_index;
        FPending.first = std::clamp(cinfo.Ss, 0, DCTSIZE2 - 1);
        FPending.last = std::clamp(cinfo.Se, 0, DCTSIZE2 - 1);
        FPending.missing = cinfo.Al;
    }

    // That scan's data has been read.
    void Complete()
    {
        for (int i = 0; i < FPending.count; ++i)
            for (int k = FPending.first; k <= FPending.last; ++k)
                FMissing[FPending.components[i]][k] = FPending.missing;
        FPending = {};
    }

    // Whether every coefficient of the first `components` is known, but
    // for at most the lowest bit of an AC coefficient: all that the later
    // scans of a well-formed file can still add.
    bool OnlyLowestBitsLeft(int components) const
    {
        for (int c = 0; c < std::min(components, MAX_COMPONENTS); ++c) {
            if (FMissing[c][0] != 0)
                return false;
            for (int k = 1; k < DCTSIZE2; ++k)
                if (FMissing[c][k] < 0 || FMissing[c][k] > 1)
                    return false;
        }
        return true;
    }

private:
    struct Scan {
        int count = 0;
        int components[MAX_COMPS_IN_SCAN] = {};
        int first = 0, last = -1, missing = 0;
    };

    int FMissing[MAX_COMPONENTS][DCTSIZE2];
    Scan FPending;
};

// Reads a progressive file's scans into libjpeg's coefficients until the end
// of the image, or until nothing but the lowest bit of AC coefficients is
// left to come; the number of the last scan the image is to show.
//
// For a reduced image only: it is drawn smaller still, where that bit (one
// quantisation step at most) cannot show, yet libjpeg's usual script sends
// it in the last three scans, about half the file and a quarter of its
// decoding time.
int ReadUsefulScans(j_decompress_ptr cinfo)
{
    Progression progression;
    progression.Begin(*cinfo); // jpeg_read_header stopped at the first scan
    for (;;) {
        switch (jpeg_consume_input(cinfo)) {
        case JPEG_REACHED_EOI:
            return cinfo->input_scan_number;
        case JPEG_REACHED_SOS:
            LimitScans(reinterpret_cast<j_common_ptr>(cinfo));
            progression.Complete();
            if (progression.OnlyLowestBitsLeft(cinfo->num_components))
                return cinfo->input_scan_number - 1;
            progression.Begin(*cinfo);
            break;
        case JPEG_SUSPENDED: // these sources never suspend; never loop for ever
            ERREXIT(cinfo, JERR_INPUT_EOF);
            break;
        default: // a row or a scan read
            break;
        }
    }
}

// Starts decompressing at scale/8 into B, G, R, A rows; false with the
// handler's message on failure.
bool StartDecoding(Decompressor& d, int scale)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.handler.jump))
        return false;

    if (scale < kFullScale) {
        cinfo.scale_num = static_cast<unsigned>(scale);
        cinfo.scale_denom = kFullScale;
        // A reduced image is only ever resampled further down, where the
        // smooth upsampling of its colour is lost again but its time is not.
        cinfo.do_fancy_upsampling = FALSE;
        // Scan by scan, to stop before the scans that cannot show. Nor
        // does libjpeg's guess at the bits a progressive file lacks, drawn
        // from the neighbouring blocks: it takes time, and on our photos
        // brought the result no nearer a full decoding's.
        cinfo.buffered_image = cinfo.progressive_mode;
        cinfo.do_block_smoothing = FALSE;
    }
    // libjpeg-turbo decodes grey, RGB and YCbCr straight into B, G, R, A with
    // A = 0xFF; CMYK and YCCK come out as C, M, Y, K and are converted later.
    cinfo.out_color_space = IsCmyk(cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        SetMessage(d.handler, "Unsupported JPEG colour layout");
        return false;
    }
    if (cinfo.buffered_image)
        jpeg_start_output(&cinfo, ReadUsefulScans(&cinfo));
    return true;
}

// Decodes the next rows (at most kRowsPerCall) into band, one row every
// `width` pixels; how many, or -1 with the handler's message on failure.
int ReadBand(Decompressor& d, Color32* band, int width)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.handler.jump))
        return -1;

    const auto left = static_cast<int>(cinfo.output_height - cinfo.output_scanline);
    const int n = std::min(kRowsPerCall, left);
    JSAMPROW rows[kRowsPerCall];
    for (int i = 0; i < n; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(band + static_cast<size_t>(i) * static_cast<size_t>(width));
    return static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)));
}

// Collects the rows into a whole image.
class ImageSink : public RowSink {
public:
    void Start(int width, int height) override { FImage.SetSize(width, height); }
    void PushRow(const Color32* row) override
    {
        std::copy_n(row, static_cast<size_t>(FImage.Width()), FImage.Row(FNext++));
    }
    Bitmap32 Take() { return std::move(FImage); }

private:
    Bitmap32 FImage;
    int FNext = 0;
};

void DecodeInput(const Input& input, RowSink& sink)
{
    Decompressor decompressor;
    if (input.fd >= 0)
        decompressor.ReadFrom(input.fd, input.position);
    if (!ReadHeader(decompressor, input))
        throw JpegError(decompressor.handler.message);
    const Header header = HeaderOf(decompressor.cinfo);
    CheckImageSize(header, input.maxImageBytes);
    // Between libjpeg's calls, so that whatever the sink throws meets no C frame.
    const int scale = std::clamp(sink.ChooseScale(header), 1, kFullScale);
    if (!StartDecoding(decompressor, scale))
        throw JpegError(decompressor.handler.message);

    const jpeg_decompress_struct& cinfo = decompressor.cinfo;
    const auto width = static_cast<int>(cinfo.output_width);
    const auto height = static_cast<int>(cinfo.output_height);
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    std::vector<Color32> band(static_cast<size_t>(width) * kRowsPerCall);
    sink.Start(width, height);
    for (int y = 0; y < height;) {
        const int read = ReadBand(decompressor, band.data(), width);
        if (read < 0)
            throw JpegError(decompressor.handler.message);
        if (read == 0) // cannot happen with these sources; never loop forever
            throw JpegError("JPEG decoder stopped before the last row");
        for (int i = 0; i < read; ++i) {
            Color32* row = band.data() + static_cast<size_t>(i) * static_cast<size_t>(width);
            if (cmyk)
                CmykRowToRgb(row, width, cinfo.saw_Adobe_marker);
            sink.PushRow(row);
        }
        y += read;
    }
    // No jpeg_finish_decompress: the image is complete, and whatever follows
    // it in the file (which finish would read) cannot improve it. The guard's
    // jpeg_destroy_decompress releases everything.
}

// A component's blocks across and down, as libjpeg stores them: rounded up
// to whole units of its sampling. `most` is the largest sampling of all.
std::pair<uint64_t, uint64_t> ComponentBlocks(const Header& header, int component, Sampling most)
{
    const Sampling own = header.sampling[static_cast<size_t>(component)];
    const uint64_t across = RoundUp(uint64_t(header.width) * uint64_t(own.horizontal),
                                    uint64_t(most.horizontal) * DCTSIZE) / (uint64_t(most.horizontal) * DCTSIZE);
    const uint64_t down = RoundUp(uint64_t(header.height) * uint64_t(own.vertical),
                                  uint64_t(most.vertical) * DCTSIZE) / (uint64_t(most.vertical) * DCTSIZE);
    return {RoundUp(across, uint64_t(own.horizontal)), RoundUp(down, uint64_t(own.vertical))};
}

// The compressed data a frame may take, per block of 8 x 8 samples. One scan
// holding every coefficient takes at most 512 bytes a block (each
// coefficient's longest code and largest value, every byte stuffed: the
// worst case libjpeg's own Huffman decoder plans for). Twice that leaves a
// progressive file room for its scans to send each coefficient's bits in
// several passes. Real files stay far below: pure noise at quality 100
// takes 100 bytes a block, in any scan script, a camera photo 6 or fewer.
constexpr uint64_t kMaxBytesPerBlock = 1024;

// The largest sampling factors of the header's components, across and down.
Sampling MaxSampling(const Header& header)
{
    Sampling most;
    for (int i = 0; i < header.components; ++i) {
        most.horizontal = std::max(most.horizontal, header.sampling[static_cast<size_t>(i)].horizontal);
        most.vertical = std::max(most.vertical, header.sampling[static_cast<size_t>(i)].vertical);
    }
    return most;
}

} // namespace

int DecodedSide(int side, int scale)
{
    return static_cast<int>((int64_t{side} * scale + kFullScale - 1) / kFullScale);
}

uint64_t WholeImageBytes(const Header& header)
{
    if (!header.progressive && !header.multiScan)
        return 0;
    // As libjpeg asks for them: each component's blocks.
    const Sampling most = MaxSampling(header);
    MappingSize size;
    for (int i = 0; i < header.components; ++i) {
        const auto [across, down] = ComponentBlocks(header, i, most);
        size.Add(across, down);
    }
    return size.Total();
}

uint64_t MaxSourceBytes(const Header& frame)
{
    const Sampling most = MaxSampling(frame);
    uint64_t blocks = 0;
    for (int i = 0; i < frame.components; ++i) {
        const auto [across, down] = ComponentBlocks(frame, i, most);
        blocks += across * down;
    }
    return kMaxMarkerBytes + blocks * kMaxBytesPerBlock;
}

Header ReadFileHeader(int fd)
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0)
        throw files::FileError(std::string("Cannot read file. ") + std::strerror(errno));
    Input input;
    input.fd = fd;
    input.position = static_cast<uint64_t>(start);
    Decompressor decompressor;
    decompressor.ReadFrom(input.fd, input.position);
    if (!ReadHeader(decompressor, input))
        throw JpegError(decompressor.handler.message);
    // The file stands after what was read, as a stream's would.
    ::lseek(fd, static_cast<off_t>(decompressor.fileSource.position), SEEK_SET);
    return HeaderOf(decompressor.cinfo);
}

uint64_t DecodingBytes(const Header& header, int scale)
{
    if (header.width <= 0 || header.height <= 0)
        return 0;
    scale = std::clamp(scale, 1, kFullScale);
    const Sampling most = MaxSampling(header);
    // libjpeg works in whole blocks, each component scaled to the same width.
    const uint64_t blockWidth = RoundUp(uint64_t(header.width), uint64_t(most.horizontal) * DCTSIZE) / DCTSIZE;
    const uint64_t width = blockWidth * uint64_t(scale);
    // Each component's rows for a row of blocks, twice over for the rows
    // above and below that smooth upsampling needs, and the colour buffer
    // its upsampling fills.
    const uint64_t libraryRows = uint64_t(header.components) * width * uint64_t(most.vertical) * (2 * uint64_t(scale) + 1);
    // Ours: the band of 32-bit rows handed to the sinks.
    const uint64_t band = uint64_t(kRowsPerCall) * uint64_t(DecodedSide(header.width, scale)) * sizeof(Color32);
    return WholeImageBytes(header) + libraryRows + band + kFileBufferBytes + kLibraryBytes;
}

void DecodeRows(std::string_view data, RowSink& sink)
{
    Input input;
    input.data = reinterpret_cast<const unsigned char*>(data.data());
    input.size = static_cast<unsigned long>(data.size());
    DecodeInput(input, sink);
}

void DecodeFileRows(const std::string& path, RowSink& sink)
{
    DecodeFileRows(path, sink, kMaxImageBytes);
}

void DecodeFileRows(const std::string& path, RowSink& sink, uint64_t maxImageBytes)
{
    const files::Descriptor fd = files::OpenRegularFile(path);
    Input input;
    input.fd = fd.Get();
    input.maxImageBytes = maxImageBytes;
    DecodeInput(input, sink);
}

Bitmap32 Decode(std::string_view data)
{
    ImageSink sink;
    DecodeRows(data, sink);
    return sink.Take();
}

Bitmap32 DecodeFile(const std::string& path)
{
    ImageSink sink;
    DecodeFileRows(path, sink);
    return sink.Take();
}

} // namespace zendrik::jpeg
