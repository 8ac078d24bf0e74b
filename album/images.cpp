// The image step of a generation run: the large photo and the thumbnail of
// each photo, made from one decode of its source.

#include "images.h"

#include "albumclasses.h"
#include "files.h"
#include "jpeg.h"
#include "overwrite.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <exception>
#include <vector>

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
    // The decoder's own limit on a source, 1 GiB of 32-bit pixels.
    constexpr uint64_t kMaxPixels = (uint64_t{1} << 30) / sizeof(Color32);
    if (size.width <= 0 || size.height <= 0)
        return;
    if (static_cast<uint64_t>(size.width) > kMaxPixels / static_cast<uint64_t>(size.height))
        throw AlbumError("The " + std::string(name) + " size " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + " is too large.");
}

GeneratedImage::GeneratedImage(ImageSize box, bool keepRatio, StretchFilter filter, int quality)
    : FBox(box), FKeepRatio(keepRatio), FFilter(filter), FQuality(quality)
{
    Start(0, 0);
}

GeneratedImage::GeneratedImage(int quality) : FOriginal(true), FQuality(quality)
{
    Start(0, 0);
}

void GeneratedImage::Start(int sourceWidth, int sourceHeight)
{
    // The stream draws into FImage: gone before FImage is remade.
    FStretch.reset();
    FWriter.reset();
    if (FOriginal) {
        FWriter.emplace(sourceWidth, sourceHeight, FQuality);
        return;
    }
    ImageSize size = FKeepRatio ? FitToBox({sourceWidth, sourceHeight}, FBox) : FBox;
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

void TPhotograph::GenerateImages(const std::string& photoDirectory, int thumbHeight, int thumbWidth,
                                 bool preserveRatio, bool& overwriteAll, bool& skipAll,
                                 bool fastResize, OverwritePrompt& prompt)
{
    if (!files::DirectoryExists(photoDirectory))
        files::CreateDir(photoDirectory); // a failure shows when the first file is made

    std::string extension = GeneratedExtension(FFileName);
    FPhotoFileName = "photo" + std::to_string(FNumber) + extension;
    FThumbFileName = "thumb" + std::to_string(FNumber) + extension;
    StretchFilter filter = fastResize ? StretchFilter::Nearest : StretchFilter::Linear;

    // Both questions first, so that the source is decoded once for both
    // images, and not read at all when neither is to be written.
    std::string photoPath = photoDirectory + files::PathDelimiter + FPhotoFileName;
    std::optional<GeneratedImage> photo;
    if (MayWrite(photoPath, OverwriteQuestion("The photo '", photoPath), overwriteAll, skipAll, prompt)) {
        if (FPhotoSize == 4)
            photo.emplace(kPhotoQuality);
        else if (std::optional<ImageSize> box = PhotoBox(FPhotoSize))
            photo.emplace(*box, FPreserveLargeRatio, filter, kPhotoQuality);
        else
            throw AlbumError("Invalid Photo Size Selected.");
    }
    std::string thumbPath = photoDirectory + files::PathDelimiter + FThumbFileName;
    std::optional<GeneratedImage> thumb;
    if (MayWrite(thumbPath, OverwriteQuestion("The file, '", thumbPath), overwriteAll, skipAll, prompt)) {
        // Fitted, it is never larger than its source; stretched, it is the box.
        if (!preserveRatio)
            CheckImageSize("thumbnail", {thumbWidth, thumbHeight});
        thumb.emplace(ImageSize{thumbWidth, thumbHeight}, preserveRatio, filter, kThumbQuality);
    }

    std::vector<jpeg::RowSink*> sinks;
    if (photo)
        sinks.push_back(&*photo);
    if (thumb)
        sinks.push_back(&*thumb);
    if (sinks.empty())
        return;
    DecodeSource(FFileName, sinks);
    if (photo)
        files::WriteWholeFile(photoPath, photo->Finish());
    if (thumb)
        files::WriteWholeFile(thumbPath, thumb->Finish());
}

void TAlbum::GeneratePhotograph(int Index)
{
    TPhotograph& photo = *FPhotographs.Items(Index);
    photo.SetNumber(Index + 1);
    photo.FPreserveLargeRatio = FPreserveLargeRatio;
    photo.FPhotoSize = FPhotoSize;
    photo.GenerateImages(PhotoFolderPath(), FThumbHeight, FThumbWidth, FPreserveRatio, FOverwriteAll,
                         FSkipAll, FFastResize, Prompt());
}

} // namespace zendrik
