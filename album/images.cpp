// The image step of a generation run: the large photo and the thumbnail of
// each photo, made from one decode of its source.

#include "images.h"

#include "albumclasses.h"
#include "files.h"
#include "jpeg.h"
#include "overwrite.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

std::string Question(const char* before, const std::string& path)
{
    return before + path + "' already exists. Would you like to overwrite it?";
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

Bitmap32 LoadSourceImage(const std::string& path)
{
    if (!HasJpegExtension(path))
        return {};
    try {
        return jpeg::DecodeFile(path);
    } catch (const std::exception&) {
        // An unreadable source is written as an empty or black image.
        return {};
    }
}

Bitmap32 ResizeToBox(const Bitmap32& source, ImageSize box, bool keepRatio, StretchFilter filter)
{
    ImageSize size = keepRatio ? FitToBox({source.Width(), source.Height()}, box) : box;
    Bitmap32 target(size.width, size.height);
    StretchDraw(source, target, filter);
    return target;
}

void WriteJpegFile(const std::string& path, const Bitmap32& image, int quality)
{
    files::WriteWholeFile(path, jpeg::Encode(image, quality));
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

    // Decoded at most once, and only when a file is to be written.
    std::optional<Bitmap32> source;
    auto loadedSource = [&]() -> const Bitmap32& {
        if (!source)
            source = LoadSourceImage(FFileName);
        return *source;
    };
    StretchFilter filter = fastResize ? StretchFilter::Nearest : StretchFilter::Linear;

    std::string photoPath = photoDirectory + files::PathDelimiter + FPhotoFileName;
    if (MayWrite(photoPath, Question("The photo '", photoPath), overwriteAll, skipAll, prompt)) {
        if (FPhotoSize == 4) {
            WriteJpegFile(photoPath, loadedSource(), kPhotoQuality);
        } else {
            std::optional<ImageSize> box = PhotoBox(FPhotoSize);
            if (!box)
                throw AlbumError("Invalid Photo Size Selected.");
            WriteJpegFile(photoPath, ResizeToBox(loadedSource(), *box, FPreserveLargeRatio, filter),
                          kPhotoQuality);
        }
    }

    std::string thumbPath = photoDirectory + files::PathDelimiter + FThumbFileName;
    if (MayWrite(thumbPath, Question("The file, '", thumbPath), overwriteAll, skipAll, prompt)) {
        WriteJpegFile(thumbPath,
                      ResizeToBox(loadedSource(), {thumbWidth, thumbHeight}, preserveRatio, filter),
                      kThumbQuality);
    }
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
