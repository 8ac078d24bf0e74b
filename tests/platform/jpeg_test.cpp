#include "jpeg.h"

#include "childprocess.h"
#include "files.h"
#include "libjpegfixture.h"
#include "processfigures.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace zendrik;

namespace {

constexpr Color32 kBlack = 0xFF000000;

int Channel(Color32 c, int index) { return static_cast<int>(c >> (8 * index) & 0xFF); }

Color32 Rgb(int r, int g, int b)
{
    return kBlack | static_cast<Color32>(r) << 16 | static_cast<Color32>(g) << 8 | static_cast<Color32>(b);
}

Bitmap32 Filled(int width, int height, Color32 color)
{
    Bitmap32 image(width, height);
    std::fill_n(image.Bits(), static_cast<size_t>(width) * static_cast<size_t>(height), color);
    return image;
}

// Smooth colours, which JPEG keeps well.
Bitmap32 Gradient(int width, int height)
{
    Bitmap32 image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, Rgb(40 + 160 * x / std::max(1, width - 1),
                                     200 - 150 * y / std::max(1, height - 1), 90));
    return image;
}

// Detail, which gives the entropy coder and the DCT something to do.
Bitmap32 Noise(int width, int height, unsigned seed)
{
    Bitmap32 image(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, kBlack | (static_cast<Color32>(random()) & 0xFFFFFF));
    return image;
}

// The largest difference between the two images in red, green or blue.
int MaxColourDifference(const Bitmap32& a, const Bitmap32& b)
{
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(Channel(a.Pixel(x, y), c) - Channel(b.Pixel(x, y), c)));
    return worst;
}

bool AllOpaque(const Bitmap32& image)
{
    const Color32* begin = image.Bits();
    return std::all_of(begin, begin + static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()),
                       [](Color32 c) { return c >> 24 == 0xFF; });
}

// Keeps what a decoder hands over, and checks the order it comes in: one
// Start, then at most as many rows as it announced.
class RecordingSink : public jpeg::RowSink {
public:
    int ChooseScale(const jpeg::Header&) override { return scale; }
    void Start(int width, int height) override
    {
        ++starts;
        EXPECT_EQ(rows, 0) << "Start after a row";
        image.SetSize(width, height);
    }
    void PushRow(const Color32* row) override
    {
        ASSERT_EQ(starts, 1) << "a row before Start";
        ASSERT_LT(rows, image.Height()) << "more rows than announced";
        std::copy_n(row, static_cast<size_t>(image.Width()), image.Row(rows++));
    }

    int scale = jpeg::kFullScale;
    int starts = 0;
    int rows = 0;
    Bitmap32 image;
};

// Counts the rows a decoder hands over, keeping none of them.
class RowCounter : public jpeg::RowSink {
public:
    void Start(int, int) override {}
    void PushRow(const Color32*) override { ++rows; }
    int rows = 0;
};

// ---- Reading the file's structure ------------------------------------------------

struct Segment {
    int marker; // the byte after 0xFF
    std::string payload;
};

// The marker segments from SOI up to and including SOS.
std::vector<Segment> HeaderSegments(const std::string& jpeg)
{
    std::vector<Segment> segments;
    if (jpeg.size() < 2 || static_cast<uint8_t>(jpeg[0]) != 0xFF || static_cast<uint8_t>(jpeg[1]) != 0xD8)
        return segments;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length =
            static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
        segments.push_back({marker, jpeg.substr(at + 4, length - 2)});
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

const Segment* Find(const std::vector<Segment>& segments, int marker)
{
    for (const Segment& s : segments)
        if (s.marker == marker)
            return &s;
    return nullptr;
}

// Where the frame header (SOF0, or another) starts in the file, for
// damaging it: found by walking the marker segments, not by a byte search,
// which the tables' bytes could fool.
size_t FrameHeaderOffset(const std::string& jpeg, int marker = 0xC0)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        if (static_cast<uint8_t>(jpeg[at + 1]) == marker)
            return at;
        at += 2 + static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
    }
    return std::string::npos;
}

// ---- Making JPEGs the product does not make: libjpegfixture.h ----------------------

// The quantisation tables a decoder reads from the file's header.
struct QuantTables {
    std::vector<int> luminance, chrominance;
};

QuantTables ReadQuantTables(const std::string& jpeg)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    QuantTables tables;
    for (int i = 0; i < DCTSIZE2; ++i) {
        tables.luminance.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
        tables.chrominance.push_back(cinfo.quant_tbl_ptrs[1]->quantval[i]);
    }
    jpeg_destroy_decompress(&cinfo);
    return tables;
}

} // namespace

// ---- Encode ----------------------------------------------------------------------

TEST(JpegEncode, RoundTripKeepsTheImage)
{
    const Bitmap32 source = Gradient(48, 32);
    const Bitmap32 decoded = jpeg::Decode(jpeg::Encode(source, 95));
    ASSERT_EQ(decoded.Width(), 48);
    ASSERT_EQ(decoded.Height(), 32);
    EXPECT_TRUE(AllOpaque(decoded));
    EXPECT_LE(MaxColourDifference(decoded, source), 6);
}

// Sizes that are not whole blocks, a single pixel, and images taller than the
// rows handed over per call, in uniform colours JPEG keeps almost exactly.
TEST(JpegEncode, RoundTripOfAwkwardSizes)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 37}, {37, 1}, {17, 5}, {3, 40}, {33, 33}, {16, 16}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Bitmap32 source = Filled(width, height, Rgb(200, 30, 120));
        const Bitmap32 decoded = jpeg::Decode(jpeg::Encode(source, 90));
        ASSERT_EQ(decoded.Width(), width);
        ASSERT_EQ(decoded.Height(), height);
        EXPECT_TRUE(AllOpaque(decoded));
        EXPECT_LE(MaxColourDifference(decoded, source), 4);
    }
}

// Baseline JFIF with three components and the usual 2x2 luminance sampling,
// also when the image is grey.
TEST(JpegEncode, WritesBaselineJfifWithThreeComponents)
{
    const Bitmap32 colour = Noise(20, 12, 1);
    const Bitmap32 grey = Filled(20, 12, Rgb(128, 128, 128));
    for (const Bitmap32* image : {&colour, &grey}) {
        const std::string jpeg = jpeg::Encode(*image, 80);
        const std::vector<Segment> segments = HeaderSegments(jpeg);
        ASSERT_FALSE(segments.empty()) << "no SOI";
        EXPECT_EQ(segments.front().marker, 0xE0) << "APP0 right after SOI";
        EXPECT_EQ(segments.front().payload.substr(0, 5), std::string("JFIF\0", 5));
        EXPECT_EQ(Find(segments, 0xC2), nullptr) << "progressive";
        const Segment* frame = Find(segments, 0xC0);
        ASSERT_NE(frame, nullptr) << "no baseline frame header";
        const std::string& f = frame->payload;
        ASSERT_GE(f.size(), 15u);
        EXPECT_EQ(static_cast<uint8_t>(f[0]), 8) << "precision";
        EXPECT_EQ(static_cast<uint8_t>(f[1]) << 8 | static_cast<uint8_t>(f[2]), 12) << "height";
        EXPECT_EQ(static_cast<uint8_t>(f[3]) << 8 | static_cast<uint8_t>(f[4]), 20) << "width";
        EXPECT_EQ(static_cast<uint8_t>(f[5]), 3) << "components";
        EXPECT_EQ(static_cast<uint8_t>(f[7]), 0x22) << "Y sampling";
        EXPECT_EQ(static_cast<uint8_t>(f[10]), 0x11) << "Cb sampling";
        EXPECT_EQ(static_cast<uint8_t>(f[13]), 0x11) << "Cr sampling";
        EXPECT_EQ(static_cast<uint8_t>(jpeg[jpeg.size() - 2]), 0xFF);
        EXPECT_EQ(static_cast<uint8_t>(jpeg.back()), 0xD9) << "EOI at the end";
    }
}

namespace {

// The example tables of the JPEG standard, in natural (row by row) order.
const int kStandardLuminance[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kStandardChrominance[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// libjpeg's quality scaling: a percentage of the example table, rounded, kept
// within 1..255 for baseline files.
std::vector<int> Scaled(const int (&table)[DCTSIZE2], int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> scaled;
    for (int value : table)
        scaled.push_back(std::clamp((value * scale + 50) / 100, 1, 255));
    return scaled;
}

} // namespace

TEST(JpegEncode, QuantisationFollowsTheQuality)
{
    const Bitmap32 image = Gradient(16, 16);
    for (int quality : {85, 65, 50, 10, 100}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const QuantTables tables = ReadQuantTables(jpeg::Encode(image, quality));
        EXPECT_EQ(tables.luminance, Scaled(kStandardLuminance, quality));
        EXPECT_EQ(tables.chrominance, Scaled(kStandardChrominance, quality));
    }
}

// Byte for byte what libjpeg makes with its defaults, the given quality and
// the floating-point DCT, and not what it makes with its default integer DCT.
TEST(JpegEncode, UsesTheFloatingPointDct)
{
    const Bitmap32 image = Noise(40, 24, 2);
    Compression options;
    options.width = 40;
    options.height = 24;
    options.quality = 85;
    options.dct = JDCT_FLOAT;
    const std::string encoded = jpeg::Encode(image, 85);
    EXPECT_EQ(encoded, Compress(options, RgbSamples(image)));
    options.dct = JDCT_ISLOW;
    EXPECT_NE(encoded, Compress(options, RgbSamples(image)));
}

TEST(JpegEncode, ImageWithoutPixelsGivesNoBytes)
{
    EXPECT_EQ(jpeg::Encode(Bitmap32(), 85), "");
    EXPECT_EQ(jpeg::Encode(Bitmap32(0, 7), 85), "");
}

TEST(JpegEncode, ImageTooWideForJpegThrows)
{
    EXPECT_THROW(jpeg::Encode(Bitmap32(70000, 1), 85), jpeg::JpegError);
}

// ---- Decode ----------------------------------------------------------------------

// Every way a JPEG may store its colours comes out as RGB. CMYK is ink: Adobe's
// files (marked by their APP14 segment) store it inverted, others as it is;
// YCCK is Adobe's transformed CMYK.
TEST(JpegDecode, ConvertsEveryColourSpaceToRgb)
{
    struct Ink {
        int c, m, y, k;
        Color32 rgb;
    };
    const Ink inks[] = {
        {0, 0, 0, 0, Rgb(255, 255, 255)},   {0, 0, 0, 255, Rgb(0, 0, 0)},     {255, 0, 0, 0, Rgb(0, 255, 255)},
        {0, 255, 255, 0, Rgb(255, 0, 0)},   {0, 0, 0, 128, Rgb(127, 127, 127)}, {128, 0, 0, 64, Rgb(95, 191, 191)},
    };
    struct Case {
        const char* name;
        J_COLOR_SPACE stored;
        bool adobe;
    };
    const Case cases[] = {{"CMYK, Adobe", JCS_CMYK, true}, {"CMYK", JCS_CMYK, false}, {"YCCK", JCS_YCCK, true}};
    for (const Case& c : cases) {
        for (const Ink& ink : inks) {
            SCOPED_TRACE(std::string(c.name) + " ink " + std::to_string(ink.c) + "," + std::to_string(ink.m) + "," +
                         std::to_string(ink.y) + "," + std::to_string(ink.k));
            Compression options;
            options.components = 4;
            options.input = JCS_CMYK;
            options.stored = c.stored;
            options.adobeMarker = c.adobe;
            std::vector<uint8_t> samples;
            for (int i = 0; i < options.width * options.height; ++i)
                for (int v : {ink.c, ink.m, ink.y, ink.k})
                    samples.push_back(static_cast<uint8_t>(c.adobe ? 255 - v : v));
            const Bitmap32 decoded = jpeg::Decode(Compress(options, samples));
            ASSERT_EQ(decoded.Width(), 8);
            ASSERT_EQ(decoded.Height(), 8);
            EXPECT_TRUE(AllOpaque(decoded));
            EXPECT_LE(MaxColourDifference(decoded, Filled(8, 8, ink.rgb)), 3);
        }
    }
}

TEST(JpegDecode, GreyscaleBecomesEqualRgb)
{
    Compression options;
    options.width = 24;
    options.height = 10;
    options.components = 1;
    options.input = JCS_GRAYSCALE;
    std::vector<uint8_t> samples;
    Bitmap32 expected(24, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 24; ++x) {
            const int v = 20 + 9 * x;
            samples.push_back(static_cast<uint8_t>(v));
            expected.SetPixel(x, y, Rgb(v, v, v));
        }
    }
    const std::string file = Compress(options, samples);
    ASSERT_EQ(static_cast<uint8_t>(Find(HeaderSegments(file), 0xC0)->payload[5]), 1) << "fixture: one component";
    const Bitmap32 decoded = jpeg::Decode(file);
    ASSERT_EQ(decoded.Width(), 24);
    ASSERT_EQ(decoded.Height(), 10);
    EXPECT_TRUE(AllOpaque(decoded));
    EXPECT_LE(MaxColourDifference(decoded, expected), 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_TRUE(Channel(decoded.Pixel(x, y), 0) == Channel(decoded.Pixel(x, y), 1) &&
                        Channel(decoded.Pixel(x, y), 1) == Channel(decoded.Pixel(x, y), 2))
                << x << "," << y;
}

// Progressive, and RGB stored without the YCbCr transform (Adobe APP14).
TEST(JpegDecode, ReadsProgressiveAndRgbFiles)
{
    const Bitmap32 source = Gradient(45, 30);
    struct Case {
        const char* name;
        bool progressive;
        J_COLOR_SPACE stored;
        int frameMarker;
    };
    const Case cases[] = {{"progressive", true, JCS_UNKNOWN, 0xC2}, {"RGB", false, JCS_RGB, 0xC0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compression options;
        options.width = 45;
        options.height = 30;
        options.progressive = c.progressive;
        options.stored = c.stored;
        const std::string file = Compress(options, RgbSamples(source));
        ASSERT_NE(Find(HeaderSegments(file), c.frameMarker), nullptr) << "fixture";
        const Bitmap32 decoded = jpeg::Decode(file);
        ASSERT_EQ(decoded.Width(), 45);
        ASSERT_EQ(decoded.Height(), 30);
        EXPECT_TRUE(AllOpaque(decoded));
        EXPECT_LE(MaxColourDifference(decoded, source), 6);
    }
}

TEST(JpegDecode, DataThatIsNoJpegThrows)
{
    std::string random(1000, '\0');
    std::mt19937 generator(3);
    for (char& c : random)
        c = static_cast<char>(generator());
    const std::string cases[] = {"", "Hello", random, std::string("\xFF\xD8", 2), std::string("\xFF\xD8\xFF\xD9", 4)};
    for (const std::string& data : cases) {
        SCOPED_TRACE(std::to_string(data.size()) + " bytes");
        try {
            jpeg::Decode(data);
            ADD_FAILURE() << "decoded";
        } catch (const jpeg::JpegError& e) {
            EXPECT_STRNE(e.what(), "") << "the error names the reason";
        }
    }
}

// A damaged frame header: nothing to decode, or too large to dare.
TEST(JpegDecode, DamagedHeaderThrows)
{
    const std::string good = jpeg::Encode(Noise(16, 16, 4), 85);
    const size_t frame = FrameHeaderOffset(good);
    ASSERT_NE(frame, std::string::npos);
    // Offsets from the marker: 4 precision, 5-6 height, 7-8 width, 9 components.
    struct Damage {
        const char* name;
        size_t offset;
        std::string bytes;
    };
    const Damage damages[] = {
        {"zero height", 5, std::string("\0\0", 2)},
        {"zero width", 7, std::string("\0\0", 2)},
        {"12-bit precision", 4, "\x0C"},
        {"no components", 9, std::string("\0", 1)},
        {"60000 x 60000 pixels", 5, "\xEA\x60\xEA\x60"},
        {"frame header cut short", 2, std::string("\0\x05", 2)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bad = good;
        bad.replace(frame + d.offset, d.bytes.size(), d.bytes);
        EXPECT_THROW(jpeg::Decode(bad), jpeg::JpegError);
    }
    EXPECT_THROW(jpeg::Decode(good.substr(0, frame)), jpeg::JpegError) << "ends before the image";
}

// A file whose header claims far more than its few bytes hold: libjpeg
// would set aside its whole-image buffer for a progressive file before the
// first row. Within the pixel limit, but that buffer (2 GiB of coefficients
// for 16383 x 16383 CMYK) is beyond libjpeg's memory limit.
TEST(JpegDecode, WholeImageBufferBeyondTheMemoryLimitIsRefused)
{
    const Compression cmyk{
        .width = 16, .height = 16, .components = 4, .input = JCS_CMYK, .progressive = true, .scans = {}};
    std::string file = Compress(cmyk, std::vector<uint8_t>(16 * 16 * 4, 90));
    const size_t frame = FrameHeaderOffset(file, 0xC2);
    ASSERT_NE(frame, std::string::npos) << "fixture";
    file.replace(frame + 5, 4, "\x3F\xFF\x3F\xFF"); // 16383 x 16383
    RecordingSink sink;
    try {
        jpeg::DecodeRows(file, sink);
        ADD_FAILURE() << "decoded";
    } catch (const jpeg::JpegError& e) {
        // libjpeg's words for "more memory than allowed, and nowhere else to put it".
        EXPECT_STREQ(e.what(), "Backing store not supported");
    }
    EXPECT_EQ(sink.starts, 0);

    // The same claim in one baseline scan needs no such buffer: libjpeg
    // streams it, and fills in what is missing.
    Compression baseline = cmyk;
    baseline.progressive = false;
    baseline.width = baseline.height = 2048;
    file = Compress(baseline, std::vector<uint8_t>(2048 * 2048 * 4, 90));
    file.replace(FrameHeaderOffset(file) + 5, 4, std::string("\x3F\xFF\x08\x00", 4)); // 2048 x 16383
    RowCounter counter;
    jpeg::DecodeRows(file, counter);
    EXPECT_EQ(counter.rows, 16383);
}

// Every progressive scan is a pass over the whole image: a file of more
// scans than any encoder writes is refused, one at the limit is decoded.
TEST(JpegDecode, ProgressiveScansAreLimited)
{
    // DC first, then each AC coefficient of each component in a scan of its own.
    auto perCoefficient = [](int components) {
        std::vector<jpeg_scan_info> scans;
        jpeg_scan_info dc{};
        dc.comps_in_scan = components;
        for (int c = 0; c < components; ++c)
            dc.component_index[c] = c;
        scans.push_back(dc);
        for (int c = 0; c < components; ++c)
            for (int k = 1; k < DCTSIZE2; ++k) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = ac.Se = k;
                scans.push_back(ac);
            }
        return scans;
    };
    const Bitmap32 source = Gradient(32, 24);
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE input;
        bool refused;
    };
    const Case cases[] = {{"64 scans", 1, JCS_GRAYSCALE, false}, {"190 scans", 3, JCS_RGB, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Compression options{.width = 32,
                                  .height = 24,
                                  .components = c.components,
                                  .input = c.input,
                                  .scans = perCoefficient(c.components)};
        std::vector<uint8_t> samples = RgbSamples(source);
        samples.resize(static_cast<size_t>(32 * 24 * c.components));
        const std::string file = Compress(options, samples);
        if (c.refused) {
            EXPECT_THROW(jpeg::Decode(file), jpeg::JpegError);
        } else {
            const Bitmap32 decoded = jpeg::Decode(file);
            EXPECT_EQ(decoded.Width(), 32);
        }
    }
    static_assert(jpeg::kMaxScans >= 64 && jpeg::kMaxScans < 190, "the cases straddle the limit");
}

// libjpeg only warns about a file that ends early and fills in the missing
// part; the part that is there decodes as in the whole file.
TEST(JpegDecode, TruncatedFileDecodesWhatIsThere)
{
    // Eight rows of blocks, so the first half of the data certainly holds the
    // first two (the second one's colour is blended into the first one's
    // last rows).
    const std::string whole = jpeg::Encode(Noise(64, 128, 5), 90);
    const Bitmap32 complete = jpeg::Decode(whole);
    const Bitmap32 half = jpeg::Decode(whole.substr(0, whole.size() / 2));
    ASSERT_EQ(half.Width(), 64);
    ASSERT_EQ(half.Height(), 128);
    EXPECT_TRUE(AllOpaque(half));
    EXPECT_NE(MaxColourDifference(half, complete), 0) << "the half really lacks something";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(half.Pixel(x, y), complete.Pixel(x, y)) << x << "," << y;
}

// Cut anywhere or with bytes overwritten anywhere, a file either decodes to
// something or gives a JpegError; nothing else escapes, crashes or leaks.
TEST(JpegDecode, CutOrDamagedAnywhereIsSafe)
{
    for (bool progressive : {false, true}) {
        Compression options;
        options.width = 24;
        options.height = 20;
        options.progressive = progressive;
        const std::string good = Compress(options, RgbSamples(Noise(24, 20, 6)));
        std::mt19937 random(7);
        for (size_t at = 0; at < good.size(); at += 3) {
            std::string damaged = good;
            damaged[at] = static_cast<char>(random());
            damaged[(at * 7 + 1) % damaged.size()] = static_cast<char>(random());
            for (const std::string& data : {good.substr(0, at), damaged}) {
                try {
                    const Bitmap32 image = jpeg::Decode(data);
                    EXPECT_TRUE(AllOpaque(image));
                } catch (const jpeg::JpegError&) {
                }
            }
        }
    }
}

// A file decoded within a limit: how many rows came, and the error that
// ended it, "" when none did.
struct LimitedDecoding {
    int rows = 0;
    std::string error;
};

LimitedDecoding DecodeWithin(const std::string& path, uint64_t limit)
{
    RowCounter counter;
    LimitedDecoding result;
    try {
        jpeg::DecodeFileRows(path, counter, limit);
    } catch (const jpeg::JpegError& e) {
        result.error = e.what();
    }
    result.rows = counter.rows;
    return result;
}

// A caller may set a lower limit than the program's own: an image of more
// 32-bit pixels than it allows is refused before its first row.
TEST(JpegDecodeFile, ALowerLimitRefusesLargerImages)
{
    TempDir dir;
    dir.Write("photo.jpg", jpeg::Encode(Gradient(64, 48), 85));
    constexpr uint64_t kPixelBytes = 64 * 48 * 4;
    const LimitedDecoding within = DecodeWithin(dir.File("photo.jpg"), kPixelBytes);
    EXPECT_EQ(within.rows, 48);
    EXPECT_EQ(within.error, "");
    const LimitedDecoding beyond = DecodeWithin(dir.File("photo.jpg"), kPixelBytes - 1);
    EXPECT_EQ(beyond.rows, 0);
    EXPECT_EQ(beyond.error, "JPEG image too large (64 x 48 pixels)");
}

// Keeps the header a decoder reads, and asks for the whole image.
class HeaderSink : public RowCounter {
public:
    int ChooseScale(const jpeg::Header& read) override
    {
        header = read;
        return jpeg::kFullScale;
    }
    jpeg::Header header;
};

// The header tells how a file is laid out, and WholeImageBytes how large the
// whole-image buffer libjpeg decodes a progressive or multi-scan file
// through is: to the byte, for the limit refuses that buffer one byte larger
// than it allows and admits it at exactly its size. Odd sizes, so that every
// component's blocks are rounded up to whole units of its sampling.
TEST(JpegDecodeFile, HeaderTellsTheWholeImageBuffer)
{
    // Each component in a scan of its own.
    auto scanPerComponent = [](int components) {
        std::vector<jpeg_scan_info> scans(static_cast<size_t>(components));
        for (int c = 0; c < components; ++c) {
            scans[static_cast<size_t>(c)].comps_in_scan = 1;
            scans[static_cast<size_t>(c)].component_index[0] = c;
            scans[static_cast<size_t>(c)].Se = DCTSIZE2 - 1;
        }
        return scans;
    };
    using SamplingList = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE input;
        bool progressive;
        bool multiScan;
        SamplingList sampling;
    };
    const Case cases[] = {
        {"4:4:4 progressive", 3, JCS_RGB, true, false, {{1, 1}, {1, 1}, {1, 1}}},
        {"4:2:2 progressive", 3, JCS_RGB, true, false, {{2, 1}, {1, 1}, {1, 1}}},
        {"4:4:0 progressive", 3, JCS_RGB, true, false, {{1, 2}, {1, 1}, {1, 1}}},
        {"CMYK progressive", 4, JCS_CMYK, true, false, {}},
        {"4:4:4 a scan per component", 3, JCS_RGB, false, true, {{1, 1}, {1, 1}, {1, 1}}},
        {"4:2:2 a scan per component", 3, JCS_RGB, false, true, {{2, 1}, {1, 1}, {1, 1}}},
    };
    constexpr int kWidth = 333, kHeight = 517;
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compression options{.width = kWidth,
                            .height = kHeight,
                            .components = c.components,
                            .input = c.input,
                            .progressive = c.progressive,
                            .scans = c.multiScan ? scanPerComponent(c.components) : std::vector<jpeg_scan_info>{},
                            .sampling = c.sampling};
        std::vector<uint8_t> samples = RgbSamples(Gradient(kWidth, kHeight));
        samples.resize(static_cast<size_t>(kWidth * kHeight * c.components), 90);
        dir.Write("photo.jpg", Compress(options, samples));

        HeaderSink sink;
        jpeg::DecodeFileRows(dir.File("photo.jpg"), sink);
        const jpeg::Header& header = sink.header;
        EXPECT_EQ(header.width, kWidth);
        EXPECT_EQ(header.height, kHeight);
        EXPECT_EQ(header.components, c.components);
        EXPECT_EQ(header.progressive, c.progressive);
        EXPECT_EQ(header.multiScan, c.multiScan);
        for (size_t i = 0; i < c.sampling.size(); ++i) {
            EXPECT_EQ(header.sampling[i].horizontal, c.sampling[i].first) << i;
            EXPECT_EQ(header.sampling[i].vertical, c.sampling[i].second) << i;
        }

        const uint64_t bytes = jpeg::WholeImageBytes(header);
        ASSERT_GE(bytes, uint64_t{kWidth} * kHeight * 4) << "within the pixel limit at this size";
        const LimitedDecoding exact = DecodeWithin(dir.File("photo.jpg"), bytes);
        EXPECT_EQ(exact.rows, kHeight);
        EXPECT_EQ(exact.error, "");
        EXPECT_EQ(DecodeWithin(dir.File("photo.jpg"), bytes - 1).error, "Backing store not supported");
    }

    // Files decoded as they stream need no such buffer.
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        Compression options;
        options.width = kWidth;
        options.height = kHeight;
        options.components = components;
        options.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        std::vector<uint8_t> samples = RgbSamples(Gradient(kWidth, kHeight));
        samples.resize(static_cast<size_t>(kWidth * kHeight * components));
        dir.Write("photo.jpg", Compress(options, samples));
        HeaderSink sink;
        jpeg::DecodeFileRows(dir.File("photo.jpg"), sink);
        EXPECT_FALSE(sink.header.progressive);
        EXPECT_FALSE(sink.header.multiScan);
        EXPECT_EQ(jpeg::WholeImageBytes(sink.header), 0u);
    }
}

// Only a regular file is read: anything else is refused at once, before a
// FIFO without a writer could block or a device give bytes without end.
TEST(JpegDecodeFile, OnlyRegularFilesAreRead)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "folder.jpg");
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.jpg");
    for (const char* name : {"fifo.jpg", "folder.jpg", "zero.jpg"}) {
        SCOPED_TRACE(name);
        RecordingSink sink;
        EXPECT_THROW(jpeg::DecodeFileRows(dir.File(name), sink), files::FileError);
        EXPECT_EQ(sink.starts, 0);
    }
    // A link to a regular file is read as that file.
    dir.Write("photo.jpg", jpeg::Encode(Gradient(30, 20), 85));
    std::filesystem::create_symlink(dir.Path() / "photo.jpg", dir.Path() / "link.jpg");
    EXPECT_EQ(jpeg::DecodeFile(dir.File("link.jpg")).Width(), 30);
}

TEST(JpegDecodeFile, ReadsTheFile)
{
    TempDir dir;
    const std::string bytes = jpeg::Encode(Gradient(30, 20), 85);
    dir.Write("photo.jpg", bytes);
    const Bitmap32 fromFile = jpeg::DecodeFile(dir.File("photo.jpg"));
    const Bitmap32 fromMemory = jpeg::Decode(bytes);
    ASSERT_EQ(fromFile.Width(), 30);
    ASSERT_EQ(fromFile.Height(), 20);
    EXPECT_EQ(MaxColourDifference(fromFile, fromMemory), 0);
    EXPECT_THROW(jpeg::DecodeFile(dir.File("missing.jpg")), files::FileError);
}

// A file is read through a buffer of its own: data spanning many buffers,
// marker segments skipped across a buffer's end, and a file cut short decode
// as the same bytes do from memory; an empty file is refused.
TEST(JpegDecodeFile, ReadsAcrossItsBuffers)
{
    // Noise at quality 95 takes a few bytes a pixel: several 64 KiB buffers.
    const std::string baseline = jpeg::Encode(Noise(640, 480, 8), 95);
    Compression options;
    options.width = 640;
    options.height = 480;
    options.progressive = true;
    const std::string progressive = Compress(options, RgbSamples(Noise(640, 480, 9)));
    // Comment segments of the largest size, which the decoder skips; the
    // first buffer ends inside the first one. They hold end-of-image
    // markers, which a decoder that read them would stop at.
    std::string comment = "\xFF\xFE\xFF\xFF";
    while (comment.size() < 4 + 65533)
        comment += "\xFF\xD9";
    comment.resize(4 + 65533);
    std::string commented = baseline.substr(0, 2);
    for (int i = 0; i < 3; ++i)
        commented += comment;
    commented += baseline.substr(2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"baseline", baseline},
        {"progressive", progressive},
        {"skipped segments", commented},
        {"cut short", baseline.substr(0, baseline.size() / 2)},
        {"progressive cut short", progressive.substr(0, progressive.size() * 2 / 3)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), size_t{2} << 16) << "fixture: more than two buffers";
        dir.Write("photo.jpg", c.bytes);
        const Bitmap32 fromFile = jpeg::DecodeFile(dir.File("photo.jpg"));
        const Bitmap32 fromMemory = jpeg::Decode(c.bytes);
        ASSERT_EQ(fromFile.Width(), 640);
        ASSERT_EQ(fromFile.Height(), 480);
        EXPECT_EQ(MaxColourDifference(fromFile, fromMemory), 0);
    }
    dir.Write("empty.jpg", "");
    EXPECT_THROW(jpeg::DecodeFile(dir.File("empty.jpg")), jpeg::JpegError);
}

// ---- Sources that go on without end ----------------------------------------------

namespace {

// Far beyond anything the decoder may read: at the speed it scans for
// markers, more than two minutes of reading.
constexpr std::uintmax_t kHugeFile = std::uintmax_t{64} << 30;

// A generous guard that only catches a decoder reading the hole through.
constexpr unsigned kDeadlineSeconds = 30;

// The file with `megabytes` of marker segments of the largest size right
// after its start, as an ICC profile is split into APP2 segments; what they
// hold is a hole. Their headers are written each in a block of its own, so
// most of the file takes no room on the disk.
void WriteAfterSegments(const std::string& path, const std::string& jpeg, int megabytes)
{
    constexpr std::streamoff kSegment = 2 + 65535;
    const int count = megabytes * (1 << 20) / static_cast<int>(kSegment) + 1;
    std::ofstream out(path, std::ios::binary);
    out << jpeg.substr(0, 2);
    for (int i = 0; i < count; ++i) {
        out.seekp(2 + i * kSegment);
        out << "\xFF\xE2\xFF\xFF";
    }
    out.seekp(2 + count * kSegment);
    out << jpeg.substr(2);
}

std::string NoiseJpeg(int width, int height, bool progressive, int quality)
{
    Compression options;
    options.width = width;
    options.height = height;
    options.progressive = progressive;
    options.quality = quality;
    options.sampling = {{1, 1}, {1, 1}, {1, 1}};
    return Compress(options, RgbSamples(Noise(width, height, 11)));
}

} // namespace

// A source that starts like a JPEG and then holds nothing the decoder can
// use is given up on as unreadable within what a real image could need,
// instead of being read to its end: before the frame header, after a first
// scan that the rest never follows, or past more marker segments than any
// photo carries. Where the file's data stops at a hole that runs to its end,
// it is given up on at the hole; where a byte of data follows the hole, at
// the bound, the hole's zeros counting as bytes between scans as soon as the
// decoder looks for the next scan.
TEST(JpegDecodeFile, SourceBeyondWhatItsImageCanNeedIsRefused)
{
    Compression progressive;
    progressive.width = 64;
    progressive.height = 48;
    progressive.progressive = true;
    const std::string firstScan = FirstScanOnly(Compress(progressive, RgbSamples(Gradient(64, 48))));
    ASSERT_LT(firstScan.size(), size_t{4096}) << "fixture: a scan of the several";

    TempDir dir;
    ASSERT_TRUE(dir.WriteWithHole("start.jpg", "\xFF\xD8", kHugeFile)) << "the file system keeps no holes";
    ASSERT_TRUE(dir.WriteWithHole("scan.jpg", firstScan, kHugeFile));
    ASSERT_TRUE(dir.WriteWithHole("start then data.jpg", "\xFF\xD8", kHugeFile - 1));
    ASSERT_TRUE(dir.WriteWithHole("scan then data.jpg", firstScan, kHugeFile - 1));
    for (const char* name : {"start then data.jpg", "scan then data.jpg"})
        std::ofstream(dir.File(name), std::ios::binary | std::ios::app) << 'Z';
    WriteAfterSegments(dir.File("segments.jpg"), jpeg::Encode(Gradient(64, 48), 85), 80);
    const std::string inHole = "JPEG file ends in a hole before its image is complete";
    const std::string beyond = "JPEG file holds more data than its image can need";
    const std::pair<const char*, std::string> cases[] = {
        {"start.jpg", inHole},
        {"scan.jpg", inHole},
        {"start then data.jpg", beyond},
        {"scan then data.jpg", beyond},
        {"segments.jpg", beyond},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        for (int scale : {jpeg::kFullScale, 1}) {
            RecordingSink sink;
            sink.scale = scale;
            const Deadline deadline(kDeadlineSeconds);
            try {
                jpeg::DecodeFileRows(dir.File(name), sink);
                ADD_FAILURE() << "decoded at scale " << scale;
            } catch (const jpeg::JpegError& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
    }
    // The header alone is read within the same bound.
    for (const char* name : {"start.jpg", "start then data.jpg", "segments.jpg"}) {
        SCOPED_TRACE(name);
        files::Descriptor fd = files::OpenRegularFile(dir.File(name));
        const Deadline deadline(kDeadlineSeconds);
        EXPECT_THROW(jpeg::ReadFileHeader(fd.Get()), jpeg::JpegError);
    }
}

namespace {

// Counts rows at the scale it asks for.
class ScaledCounter : public RowCounter {
public:
    explicit ScaledCounter(int scale) : FScale(scale) {}
    int ChooseScale(const jpeg::Header&) override { return FScale; }

private:
    int FScale;
};

} // namespace

// A header that claims a frame of gigabytes, followed by a hole that runs to
// the end of a sparse file, is unreadable as soon as the decoder reaches the
// hole: the hole's zeros are not decoded as the frame's data, and the
// progressive frame's gigabyte of coefficients is not filled in. Each
// decoding runs in a child, whose resident memory must grow by far less.
TEST(JpegDecodeFile, LargeFrameThenAHoleIsRefusedAtTheHole)
{
    constexpr uint64_t kGrowth = uint64_t{128} << 20;
    TempDir dir;
    for (const ClaimingHeader& header : LargeFrameHeaders()) {
        SCOPED_TRACE(header.name);
        ASSERT_TRUE(dir.WriteWithHole("photo.jpg", header.bytes, kHugeFile)) << "the file system keeps no holes";
        for (int scale : {jpeg::kFullScale, 1}) {
            SCOPED_TRACE(scale);
            const std::string result = RunInChild([&] {
                const Deadline deadline(kDeadlineSeconds);
                const uint64_t before = StatusBytes("VmRSS");
                ScaledCounter counter(scale);
                std::string error = "decoded";
                try {
                    jpeg::DecodeFileRows(dir.File("photo.jpg"), counter);
                } catch (const jpeg::JpegError& e) {
                    error = e.what();
                }
                const uint64_t growth = StatusBytes("VmHWM") - before;
                return error + (growth < kGrowth ? "" : ", memory grew by " + std::to_string(growth >> 20) + " MiB");
            });
            EXPECT_EQ(result, "JPEG file ends in a hole before its image is complete");
        }
    }
}

// Once a scan's data has been read, only marker segments come before the
// next scan: a source is given up on after as many bytes there as before
// the frame, however much more a large frame's scans could take. A hole
// between them counts at once, unread. The bytes the child reads tell.
TEST(JpegDecodeFile, BytesBetweenScansAreBounded)
{
    Compression progressive;
    progressive.progressive = true;
    progressive.components = 1;
    progressive.input = JCS_GRAYSCALE;
    // Its scans could take 256 MiB beyond the markers' bound.
    const std::string header = HeaderClaiming(Compress(progressive, std::vector<uint8_t>(64, 128)), 4096, 4096);
    TempDir dir;
    ASSERT_TRUE(dir.WriteWithHole("photo.jpg", header, kHugeFile - 1)) << "the file system keeps no holes";
    std::ofstream(dir.File("photo.jpg"), std::ios::binary | std::ios::app) << 'Z';
    const std::string result = RunInChild([&] {
        const Deadline deadline(kDeadlineSeconds);
        const uint64_t before = BytesRead();
        ScaledCounter counter(1);
        std::string error = "decoded";
        try {
            jpeg::DecodeFileRows(dir.File("photo.jpg"), counter);
        } catch (const jpeg::JpegError& e) {
            error = e.what();
        }
        const uint64_t read = BytesRead() - before;
        return error + (read <= jpeg::kMaxMarkerBytes ? "" : ", read " + std::to_string(read >> 20) + " MiB");
    });
    EXPECT_EQ(result, "JPEG file holds more data than its image can need");
}

// Real files never come near the bound: whatever follows the end of the
// image is never read, and the bound grows with the frame, so that a dense
// image after as many marker segments as a photo may carry still decodes.
TEST(JpegDecodeFile, RealFilesDecodeWithinTheBound)
{
    const std::string baseline = jpeg::Encode(Gradient(64, 48), 85);
    // Noise at quality 100 without subsampling, as dense as real files get:
    // more than the marker segments leave of the bound before the frame.
    const std::string dense = NoiseJpeg(1024, 1024, true, 100);
    ASSERT_GT(dense.size(), size_t{2} << 20) << "fixture: denser than the segments leave room for";
    struct Case {
        const char* name;
        std::string image;
        int segmentMegabytes; // before the frame; 0: none, and a hole after the image
    };
    const Case cases[] = {
        {"baseline, then a hole", baseline, 0},
        {"progressive, then a hole", NoiseJpeg(64, 48, true, 85), 0},
        {"a largest ICC profile first", baseline, 16},
        {"dense, after most of the markers' bound", dense, 62},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.segmentMegabytes == 0) {
            ASSERT_TRUE(dir.WriteWithHole("photo.jpg", c.image, kHugeFile)) << "the file system keeps no holes";
        } else {
            WriteAfterSegments(dir.File("photo.jpg"), c.image, c.segmentMegabytes);
        }
        const Bitmap32 expected = jpeg::Decode(c.image);
        for (int scale : {jpeg::kFullScale, 4}) {
            RecordingSink sink;
            sink.scale = scale;
            const Deadline deadline(kDeadlineSeconds);
            jpeg::DecodeFileRows(dir.File("photo.jpg"), sink);
            EXPECT_EQ(sink.rows, jpeg::DecodedSide(expected.Height(), scale)) << "scale " << scale;
            if (scale == jpeg::kFullScale) {
                EXPECT_EQ(MaxColourDifference(sink.image, expected), 0);
            }
        }
        files::Descriptor fd = files::OpenRegularFile(dir.File("photo.jpg"));
        EXPECT_EQ(jpeg::ReadFileHeader(fd.Get()).width, expected.Width());
    }
}

// ---- Row by row ------------------------------------------------------------------

namespace {

bool SamePixels(const Bitmap32& a, const Bitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + static_cast<size_t>(a.Width()) * static_cast<size_t>(a.Height()),
                      b.Bits());
}

} // namespace

// Every kind of file, and sizes below, at and across the decoding band, come
// out as the same rows Decode gives, each once and in order.
TEST(JpegDecodeRows, GivesTheRowsOfTheWholeImage)
{
    Compression progressive;
    progressive.width = 45;
    progressive.height = 30;
    progressive.progressive = true;
    Compression grey;
    grey.width = 24;
    grey.height = 40;
    grey.components = 1;
    grey.input = JCS_GRAYSCALE;
    Compression cmyk;
    cmyk.width = 19;
    cmyk.height = 21;
    cmyk.components = 4;
    cmyk.input = JCS_CMYK;
    const std::string noise = jpeg::Encode(Noise(64, 128, 8), 90);
    const std::pair<const char*, std::string> files[] = {
        {"baseline", noise},
        {"1x1", jpeg::Encode(Noise(1, 1, 9), 85)},
        {"37x1", jpeg::Encode(Noise(37, 1, 10), 85)},
        {"1x37", jpeg::Encode(Noise(1, 37, 11), 85)},
        {"16 rows", jpeg::Encode(Noise(20, 16, 12), 85)},
        {"17 rows", jpeg::Encode(Noise(20, 17, 13), 85)},
        {"progressive", Compress(progressive, RgbSamples(Gradient(45, 30)))},
        {"grey", Compress(grey, std::vector<uint8_t>(24 * 40, 77))},
        {"CMYK", Compress(cmyk, std::vector<uint8_t>(19 * 21 * 4, 40))},
        {"cut short", noise.substr(0, noise.size() / 2)},
    };
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        const Bitmap32 whole = jpeg::Decode(data);
        RecordingSink sink;
        jpeg::DecodeRows(data, sink);
        EXPECT_EQ(sink.starts, 1);
        EXPECT_EQ(sink.rows, whole.Height());
        EXPECT_TRUE(SamePixels(sink.image, whole));
    }
}

// A scan of a progressive script: components, coefficients Ss..Se, and the
// bits it brings (Ah, Al).
jpeg_scan_info Scan(std::initializer_list<int> components, int ss, int se, int ah, int al)
{
    jpeg_scan_info scan{};
    for (int c : components)
        scan.component_index[scan.comps_in_scan++] = c;
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

// The image as DecodeRows gives it at scale/8.
Bitmap32 DecodedAt(const std::string& data, int scale)
{
    RecordingSink sink;
    sink.scale = scale;
    jpeg::DecodeRows(data, sink);
    return std::move(sink.image);
}

// A reduced image of a progressive file is drawn from its scans up to the
// point where only the lowest bit of AC coefficients is left to come; the
// full-size image, and a file whose later scans bring more, read every scan.
// A baseline file of the same image has the same coefficients, all of them,
// and so has a file of one scan per component (which also goes through the
// whole-image buffer).
TEST(JpegDecodeRows, ReducedProgressiveLeavesOutOnlyTheLowestBits)
{
    // libjpeg's own script for colour: the last three scans bring the
    // lowest bit of every AC coefficient.
    const std::vector<jpeg_scan_info> usual = {
        Scan({0, 1, 2}, 0, 0, 0, 1), Scan({0}, 1, 5, 0, 2),  Scan({2}, 1, 63, 0, 1), Scan({1}, 1, 63, 0, 1),
        Scan({0}, 6, 63, 0, 2),      Scan({0}, 1, 63, 2, 1), Scan({0, 1, 2}, 0, 0, 1, 0),
        Scan({2}, 1, 63, 1, 0),      Scan({1}, 1, 63, 1, 0), Scan({0}, 1, 63, 1, 0)};
    const std::vector<jpeg_scan_info> withoutLowestBits(usual.begin(), usual.begin() + 7);
    // Luminance down to its last bit before the colour is sent at all.
    const std::vector<jpeg_scan_info> colourLast = {Scan({0, 1, 2}, 0, 0, 0, 0), Scan({0}, 1, 63, 0, 1),
                                                    Scan({0}, 1, 63, 1, 0), Scan({1}, 1, 63, 0, 0),
                                                    Scan({2}, 1, 63, 0, 0)};
    auto make = [](const std::vector<jpeg_scan_info>& scans) {
        Compression options{.width = 96, .height = 64, .quality = 90, .scans = scans};
        return Compress(options, RgbSamples(Noise(96, 64, 21)));
    };
    const std::string baseline = make({});
    const std::string whole = make(usual);
    const std::string cut = make(withoutLowestBits);
    const std::string late = make(colourLast);
    // Not progressive, but in several scans all the same.
    const std::string perComponent = make({Scan({0}, 0, 63, 0, 0), Scan({1}, 0, 63, 0, 0), Scan({2}, 0, 63, 0, 0)});

    for (int scale : {1, 2, 4}) {
        SCOPED_TRACE(scale);
        const Bitmap32 reduced = DecodedAt(whole, scale);
        EXPECT_TRUE(SamePixels(reduced, DecodedAt(cut, scale))) << "the last scans were read";
        EXPECT_FALSE(SamePixels(reduced, DecodedAt(baseline, scale))) << "the lowest bits do change the image";
        EXPECT_TRUE(SamePixels(DecodedAt(late, scale), DecodedAt(baseline, scale)));
        EXPECT_TRUE(SamePixels(DecodedAt(perComponent, scale), DecodedAt(baseline, scale)));
    }
    EXPECT_TRUE(SamePixels(jpeg::Decode(perComponent), jpeg::Decode(baseline)));
    EXPECT_TRUE(SamePixels(DecodedAt(whole, jpeg::kFullScale), DecodedAt(baseline, jpeg::kFullScale)));
    EXPECT_TRUE(SamePixels(jpeg::Decode(whole), jpeg::Decode(baseline)));
}

// Refused before the first row: the sink hears nothing.
TEST(JpegDecodeRows, DataThatIsNoJpegThrowsBeforeStart)
{
    std::string huge = jpeg::Encode(Noise(16, 16, 14), 85);
    huge.replace(FrameHeaderOffset(huge) + 5, 4, "\xEA\x60\xEA\x60"); // 60000 x 60000
    for (const std::string& data : {std::string(), std::string("Hello"), std::string("\xFF\xD8", 2), huge}) {
        SCOPED_TRACE(std::to_string(data.size()) + " bytes");
        RecordingSink sink;
        EXPECT_THROW(jpeg::DecodeRows(data, sink), jpeg::JpegError);
        EXPECT_EQ(sink.starts, 0);
    }
}

// What the sink throws arrives as it was thrown, from Start or from a row in
// the middle of a band; the decoder cleans up after itself (the sanitizer
// build checks that nothing leaks).
TEST(JpegDecodeRows, PassesOnWhatTheSinkThrows)
{
    class Refusing : public jpeg::RowSink {
    public:
        explicit Refusing(int failAt) : FFailAt(failAt) {}
        void Start(int, int) override { Refuse(); }
        void PushRow(const Color32*) override { Refuse(); }

    private:
        void Refuse()
        {
            if (FCalls++ == FFailAt)
                throw std::runtime_error("sink is full");
        }
        int FCalls = 0;
        int FFailAt;
    };
    const std::string data = jpeg::Encode(Noise(40, 64, 15), 85);
    for (int failAt : {0, 1, 21, 64}) {
        SCOPED_TRACE("call " + std::to_string(failAt));
        Refusing sink(failAt);
        try {
            jpeg::DecodeRows(data, sink);
            ADD_FAILURE() << "nothing thrown";
        } catch (const jpeg::JpegError&) {
            ADD_FAILURE() << "turned into a JpegError";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "sink is full");
        }
    }
}

namespace {

// The encoder as it was before images were encoded row by row: sixteen rows
// per libjpeg call, straight from the bitmap. Fixture images are valid, so
// libjpeg's default error handling (which ends the program) is never reached.
std::string PreviousEncode(const Bitmap32& image, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width());
    cinfo.image_height = static_cast<JDIMENSION>(image.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[16];
    const int height = image.Height();
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        const int n = std::min(16, height - y);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(image.Row(y + i)));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Pushes the image through one scratch row that is scribbled over after each
// push, as a decoder reusing its buffer would.
void PushThroughScratch(const Bitmap32& image, jpeg::JpegWriter& writer)
{
    std::vector<Color32> scratch(static_cast<size_t>(image.Width()));
    for (int y = 0; y < image.Height(); ++y) {
        std::copy_n(image.Row(y), scratch.size(), scratch.begin());
        writer.PushRow(scratch.data());
        std::fill(scratch.begin(), scratch.end(), 0xFF5A5A5Au);
    }
}

} // namespace

// Byte for byte the file the whole-image encoder made, for sizes below, at
// and across sixteen rows, files that outgrow the output buffer several
// times, and both album qualities.
TEST(JpegWriter, WritesWhatThePreviousEncoderWrote)
{
    ASSERT_GT(jpeg::Encode(Noise(800, 600, 16), 65).size(), 3u * 65536) << "fixture: outgrows the first buffers";
    const std::pair<int, int> sizes[] = {{1, 1},  {17, 5},   {3, 40},  {33, 33},
                                         {40, 24}, {100, 37}, {16, 16}, {800, 600}};
    for (auto [width, height] : sizes) {
        for (int quality : {85, 65}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " quality " + std::to_string(quality));
            const Bitmap32 image = Noise(width, height, 16);
            const std::string expected = PreviousEncode(image, quality);
            jpeg::JpegWriter writer(width, height, quality);
            PushThroughScratch(image, writer);
            EXPECT_EQ(writer.Finish(), expected);
            EXPECT_EQ(jpeg::Encode(image, quality), expected);
        }
    }
}

TEST(JpegWriter, ImageWithoutPixelsGivesNoBytes)
{
    const Bitmap32 row = Noise(5, 1, 17);
    for (auto [width, height] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}, std::pair{-3, 5}}) {
        jpeg::JpegWriter writer(width, height, 85);
        writer.PushRow(row.Row(0));
        EXPECT_EQ(writer.Finish(), "") << width << "x" << height;
    }
}

// Rows past the height change nothing; rows missing, or an image libjpeg
// cannot hold, are errors, and an error stays.
TEST(JpegWriter, ExtraRowsAreIgnoredMissingRowsFail)
{
    const Bitmap32 image = Noise(20, 18, 18);
    const Bitmap32 extra = Noise(20, 1, 19);
    jpeg::JpegWriter tooMany(20, 18, 85);
    PushThroughScratch(image, tooMany);
    tooMany.PushRow(extra.Row(0));
    EXPECT_EQ(tooMany.Finish(), jpeg::Encode(image, 85));

    jpeg::JpegWriter tooFew(20, 18, 85);
    for (int y = 0; y < 17; ++y)
        tooFew.PushRow(image.Row(y));
    EXPECT_THROW(tooFew.Finish(), jpeg::JpegError);
    EXPECT_THROW(tooFew.PushRow(image.Row(17)), jpeg::JpegError);
    EXPECT_THROW(tooFew.Finish(), jpeg::JpegError);

    EXPECT_THROW(jpeg::JpegWriter(70000, 1, 85), jpeg::JpegError);
}

// A writer dropped part way, or failing at the end, after its output has
// outgrown the first buffer frees everything exactly once (a crash or a
// sanitizer report otherwise).
TEST(JpegWriter, AbandonedPartWayCleansUp)
{
    const Bitmap32 image = Noise(500, 500, 20);
    ASSERT_GT(jpeg::Encode(image, 85).size(), 2u * 65536) << "fixture: outgrows the first buffers";
    {
        jpeg::JpegWriter dropped(500, 500, 85);
        for (int y = 0; y < 490; ++y)
            dropped.PushRow(image.Row(y));
    }
    jpeg::JpegWriter failing(500, 500, 85);
    for (int y = 0; y < 490; ++y)
        failing.PushRow(image.Row(y));
    EXPECT_THROW(failing.Finish(), jpeg::JpegError);
}
