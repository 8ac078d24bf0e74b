#pragma once

#include "bitmap32.h"
#include "jpeg.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The pieces of the image step: fitting a source photo to a box, and making
// the large photo and the thumbnail from one decode of it, row by row,
// without ever holding the source whole.

namespace zendrik {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The largest size of the source's shape that fits the box without
// enlarging; a value exactly halfway goes to the even integer.
ImageSize FitToBox(ImageSize source, ImageSize box);

// The box of a photo size index 0..3; nothing for 4 (original size) and for
// indexes that name no size.
std::optional<ImageSize> PhotoBox(int photoSize);

// The source's extension from its last "." on, A..Z in lower case; empty when
// the file name has no ".".
std::string GeneratedExtension(std::string_view sourcePath);

// Throws AlbumError naming the image and its size, e.g. "The thumbnail size
// 40000 x 40000 is too large.", when an image of that size would be larger
// than any source the decoder accepts; checked before its pixels are made.
void CheckImageSize(std::string_view name, ImageSize size);

// The scale, in eighths, at which a source is decoded to draw a target from
// it (see GeneratedImage::ChooseScale): the smallest of 2/8 and 4/8 whose
// image is still 2.25 and 1.25 times the target in both directions, and for
// nearest neighbour the smallest of 1/8, 2/8 and 4/8 that merely covers it;
// full size when none does, when the target is enlarged or copied, and for
// the source's own size. A target without pixels needs nothing.
int DecodeScaleFor(ImageSize source, ImageSize target, StretchFilter filter);

inline constexpr int kPhotoQuality = 85;
inline constexpr int kThumbQuality = 65;

// One image as it is made from a decoded source: drawn into a bitmap of
// `size` and encoded from it, or, `streamed`, encoded row by row as the
// source's rows arrive, at the decoded size.
struct ImageDemand {
    ImageSize size;
    bool streamed = false;
    StretchFilter filter = StretchFilter::Linear;
};

// The most memory making these images from a source holds, counted from the
// source's header and the scale it is decoded at: the decoding (with the
// whole-image buffer of a progressive or multi-scan file), each image's
// bitmap and resampler, and each image's encoding and file.
uint64_t PreparationBytes(const jpeg::Header& header, int scale, std::span<const ImageDemand> images);

// One image the step makes from a source while the source is decoded, row by
// row: the source fitted into a box (keepRatio) or stretched onto it, or the
// source at its own size. Until Start, and after Start(0, 0), it is the image
// of a source without pixels: 0 x 0 when fitted or at the source's size,
// black of the box's size when stretched. It takes its memory only in Start
// (or in Finish, if never started), once what it will hold has been counted.
//
// A JPEG decoder asks it for a scale first: its size is then fitted to the
// source's full size, as always, and drawn from the smaller image decoded.
class GeneratedImage : public jpeg::RowSink {
public:
    // The source resized to the box.
    GeneratedImage(ImageSize box, bool keepRatio, StretchFilter filter, int quality);
    // The source at its own size, encoded as its rows arrive.
    explicit GeneratedImage(int quality);
    GeneratedImage(const GeneratedImage&) = delete;
    GeneratedImage& operator=(const GeneratedImage&) = delete;

    // The scale DecodeScaleFor gives for a source with this header.
    int ScaleFor(const jpeg::Header& header) const;
    // What this image is made as from a source with this header; a header
    // without pixels stands for a source that cannot be read.
    ImageDemand DemandFor(const jpeg::Header& header) const;

    // Notes the source's full size and asks for ScaleFor's scale.
    int ChooseScale(const jpeg::Header& header) override;
    // Begins afresh for a decoded source of this size, the full source's size
    // unless ChooseScale told another; whatever was drawn is dropped.
    void Start(int sourceWidth, int sourceHeight) override;
    void PushRow(const Color32* row) override;
    // The JPEG file, once every source row has been pushed; no bytes for an
    // image without pixels.
    std::string Finish();

private:
    ImageSize TargetFor(ImageSize source) const;

    bool FOriginal = false;
    bool FStarted = false;
    std::optional<ImageSize> FFullSource; // from the header, until Start
    ImageSize FBox;
    bool FKeepRatio = false;
    StretchFilter FFilter = StretchFilter::Linear;
    int FQuality = 0;
    Bitmap32 FImage;
    std::optional<StretchStream> FStretch; // draws FImage when resizing
    std::optional<jpeg::JpegWriter> FWriter; // at the source's own size
};

// How a source file becomes rows; jpeg::DecodeFileRows, or a stand-in in tests.
using RowDecoder = void (*)(const std::string& path, jpeg::RowSink& sink);

// Decodes the source file once, as it is read, giving every sink each row. A
// source that cannot be read or decoded, even one that fails after some of
// its rows, or that has no decoder for its extension, counts as a source
// without pixels: every sink is then started afresh at 0 x 0, so that none
// keeps a part of an image. What a sink throws is passed on.
void DecodeSource(const std::string& path, std::span<jpeg::RowSink* const> sinks,
                  RowDecoder decode = jpeg::DecodeFileRows);

} // namespace zendrik
