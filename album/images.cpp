// Making the large photo and the thumbnail of a photo from one decode of
// its source.

#include "images.h"

#include "albumerror.h"
#include "files.h"
#include "jpeg.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <exception>
#include <span>

namespace zendrik {

namespace {

// The quotient first, then the product, both in extended precision: the
// sizes must match those the program has always made, and double rounds
// some of them the other way (15 x 22 into a box 11 high gives 8 wide here,
// 7 in double).
int ScaledSide(int numerator, int denominator, int side)
{
    long double value = static_cast<long double>(numerator) / denominator;
    value = std::nearbyint(value * side);
    return static_cast<int>(std::clamp<long double>(value, INT_MIN, INT_MAX));
}

bool HasJpegExtension(const std::string& path)
{
    std::string extension = GeneratedExtension(path);
    return extension == ".jpg" || extension == ".jpeg";
}

} // namespace

ImageSize FitToBox(ImageSize source, ImageSize box)
{
    if (source.width <= 0 || source.height <= 0)
        return {};
    ImageSize target = source;
    if (source.height > box.height) {
        target.height = box.height;
        target.width = ScaledSide(source.width, source.height, target.height);
    }
    if (target.width > box.width) {
        target.width = box.width;
        target.height = ScaledSide(source.height, source.width, target.width);
    }
    return target;
}

std::optional<ImageSize> PhotoBox(int photoSize)
{
    switch (photoSize) {
    case 0: return ImageSize{320, 200};
    case 1: return ImageSize{640, 480};
    case 2: return ImageSize{800, 600};
    case 3: return ImageSize{1024, 768};
    default: return std::nullopt;
    }
}

std::string GeneratedExtension(std::string_view sourcePath)
{
    std::string name = files::ExtractFileName(sourcePath);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

void CheckImageSize(std::string_view name, ImageSize size)
{
    // The decoder's own limit on a source.
    constexpr uint64_t kMaxPixels = jpeg::kMaxImageBytes / sizeof(Color32);
    if (size.width <= 0 || size.height <= 0)
        return;
    if (static_cast<uint64_t>(size.width) > kMaxPixels / static_cast<uint64_t>(size.height))
        throw AlbumError("The " + std::string(name) + " size " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " is too large.");
}

namespace {

uint64_t Pixels(ImageSize size)
{
    return size.width > 0 && size.height > 0 ? uint64_t(size.width) * uint64_t(size.height) : 0;
}

} // namespace

uint64_t PreparationBytes(const jpeg::Header& header, int scale, std::span<const ImageDemand> images)
{
    const ImageSize decoded{jpeg::DecodedSide(header.width, scale), jpeg::DecodedSide(header.height, scale)};
    uint64_t bytes = jpeg::DecodingBytes(header, scale);
    for (const ImageDemand& image : images) {
        bytes += jpeg::EncodingBytes(image.size.width, image.size.height);
        if (!image.streamed)
            bytes += Pixels(image.size) * sizeof(Color32) +
                     StretchStream::HeldBytes(decoded.width, decoded.height, image.size.width, image.size.height,
                                              image.filter);
    }
    return bytes;
}

GeneratedImage::GeneratedImage(ImageSize box, bool keepRatio, StretchFilter filter, int quality)
    : FBox(box), FKeepRatio(keepRatio), FFilter(filter), FQuality(quality)
{
}

GeneratedImage::GeneratedImage(int quality) : FOriginal(true), FQuality(quality) {}

namespace {

// A reduced decoding scale, in eighths, and how many times the target's size
// (numerator / denominator) its image must be in both directions.
struct ReducedScale {
    int scale;
    int64_t numerator, denominator;
};

// Measured on real photos, as PSNR against the same image drawn from a full
// decode: drawn linearly from libjpeg's 2/8 image, photos stayed above 41 dB
// from 2.25 times the target on but fell to 38.5 dB at exactly twice; from
// 4/8 they stayed above 42 dB from 1.25 times on. 1/8 holds only each block's
// average and stayed below 40 dB even at 4 times. Nearest neighbour only
// needs a pixel for every target pixel. Smallest scale first.
constexpr ReducedScale kLinearScales[] = {{2, 9, 4}, {4, 5, 4}};
constexpr ReducedScale kNearestScales[] = {{1, 1, 1}, {2, 1, 1}, {4, 1, 1}};

bool Covers(ImageSize source, ImageSize target, const ReducedScale& reduced)
{
    const int64_t width = jpeg::DecodedSide(source.width, reduced.scale);
    const int64_t height = jpeg::DecodedSide(source.height, reduced.scale);
    return width * reduced.denominator >= reduced.numerator * target.width &&
           height * reduced.denominator >= reduced.numerator * target.height;
}

} // namespace

int DecodeScaleFor(ImageSize source, ImageSize target, StretchFilter filter)
{
    if (target.width <= 0 || target.height <= 0 || source.width <= 0 || source.height <= 0)
        return 1;
    if (target.width >= source.width || target.height >= source.height)
        return jpeg::kFullScale;
    using Scales = std::span<const ReducedScale>;
    const Scales scales = filter == StretchFilter::Linear ? Scales(kLinearScales) : Scales(kNearestScales);
    for (const ReducedScale& reduced : scales)
        if (Covers(source, target, reduced))
            return reduced.scale;
    return jpeg::kFullScale;
}

ImageSize GeneratedImage::TargetFor(ImageSize source) const
{
    return FKeepRatio ? FitToBox(source, FBox) : FBox;
}

int GeneratedImage::ScaleFor(const jpeg::Header& header) const
{
    const ImageSize source{header.width, header.height};
    return FOriginal ? jpeg::kFullScale : DecodeScaleFor(source, TargetFor(source), FFilter);
}

ImageDemand GeneratedImage::DemandFor(const jpeg::Header& header) const
{
    const ImageSize source{header.width, header.height};
    return FOriginal ? ImageDemand{source, true, FFilter} : ImageDemand{TargetFor(source), false, FFilter};
}

int GeneratedImage::ChooseScale(const jpeg::Header& header)
{
    FFullSource = ImageSize{header.width, header.height};
    return ScaleFor(header);
}

void GeneratedImage::Start(int sourceWidth, int sourceHeight)
{
    FStarted = true;
    // The stream draws into FImage: gone before FImage is remade.
    FStretch.reset();
    FWriter.reset();
    ImageSize full{sourceWidth, sourceHeight};
    if (FFullSource && sourceWidth > 0 && sourceHeight > 0)
        full = *FFullSource;
    FFullSource.reset();
    if (FOriginal) {
        FWriter.emplace(sourceWidth, sourceHeight, FQuality);
        return;
    }
    ImageSize size = TargetFor(full);
    FImage.SetSize(size.width, size.height);
    FStretch.emplace(sourceWidth, sourceHeight, FImage, FFilter);
}

void GeneratedImage::PushRow(const Color32* row)
{
    if (FOriginal)
        FWriter->PushRow(row);
    else
        FStretch->PushRow(row);
}

std::string GeneratedImage::Finish()
{
    if (!FStarted)
        Start(0, 0);
    return FOriginal ? FWriter->Finish() : jpeg::Encode(FImage, FQuality);
}

namespace {

// Hands every row to all the sinks, noting whether one of them failed, so
// that a sink's failure is told apart from the source's.
class FanOut : public jpeg::RowSink {
public:
    explicit FanOut(std::span<jpeg::RowSink* const> sinks) : FSinks(sinks) {}

    int ChooseScale(const jpeg::Header& header) override
    {
        int scale = 1;
        Guarded([&](jpeg::RowSink& sink) { scale = std::max(scale, sink.ChooseScale(header)); });
        return scale;
    }
    void Start(int width, int height) override
    {
        Guarded([&](jpeg::RowSink& sink) { sink.Start(width, height); });
    }
    void PushRow(const Color32* row) override
    {
        Guarded([&](jpeg::RowSink& sink) { sink.PushRow(row); });
    }
    bool SinkFailed() const { return FSinkFailed; }

private:
    template <typename Call>
    void Guarded(Call call)
    {
        try {
            for (jpeg::RowSink* sink : FSinks)
                call(*sink);
        } catch (...) {
            FSinkFailed = true;
            throw;
        }
    }

    std::span<jpeg::RowSink* const> FSinks;
    bool FSinkFailed = false;
};

// The source's rows into the sinks; false when it cannot be read or decoded.
bool DecodeInto(const std::string& path, FanOut& sinks, RowDecoder decode)
{
    if (!HasJpegExtension(path))
        return false;
    try {
        decode(path, sinks);
        return true;
    } catch (const std::exception&) {
        if (sinks.SinkFailed())
            throw;
        return false;
    }
}

} // namespace

void DecodeSource(const std::string& path, std::span<jpeg::RowSink* const> sinks, RowDecoder decode)
{
    FanOut fanOut(sinks);
    if (!DecodeInto(path, fanOut, decode))
        fanOut.Start(0, 0); // an unreadable source is written as an empty or black image
}

} // namespace zendrik
