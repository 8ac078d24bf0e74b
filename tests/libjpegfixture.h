#pragma once

// JPEG fixtures the product does not make itself (progressive, grey, CMYK,
// scripts of scans of our own), written with libjpeg directly.

#include "bitmap32.h"

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// A JPEG made with libjpeg directly. Fixture data is valid, so libjpeg's
// default error handling (which ends the program) is never reached.
struct Compression {
    int width = 8;
    int height = 8;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN; // JCS_UNKNOWN: libjpeg's default for the input
    bool adobeMarker = true;            // only where libjpeg would write one
    bool progressive = false;
    J_DCT_METHOD dct = JDCT_ISLOW;
    int quality = 95;
    std::vector<jpeg_scan_info> scans; // a script of scans of our own
    std::vector<std::pair<int, int>> sampling{}; // per component, across x down; empty: libjpeg's default
};

inline std::string Compress(const Compression& options, const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(options.width);
    cinfo.image_height = static_cast<JDIMENSION>(options.height);
    cinfo.input_components = options.components;
    cinfo.in_color_space = options.input;
    jpeg_set_defaults(&cinfo);
    if (options.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&cinfo, options.stored);
    if (!options.adobeMarker)
        cinfo.write_Adobe_marker = FALSE;
    for (size_t i = 0; i < options.sampling.size(); ++i) {
        cinfo.comp_info[i].h_samp_factor = options.sampling[i].first;
        cinfo.comp_info[i].v_samp_factor = options.sampling[i].second;
    }
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    cinfo.dct_method = options.dct;
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    if (!options.scans.empty()) {
        cinfo.scan_info = options.scans.data();
        cinfo.num_scans = static_cast<int>(options.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(options.width) * static_cast<size_t>(options.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// R, G, B samples of a bitmap, for Compress.
inline std::vector<uint8_t> RgbSamples(const zendrik::Bitmap32& image)
{
    std::vector<uint8_t> samples;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            for (int c : {2, 1, 0})
                samples.push_back(static_cast<uint8_t>(image.Pixel(x, y) >> (8 * c) & 0xFF));
    return samples;
}

// The file cut where its second scan's segments begin: the start of the
// image, its tables, its frame and its first scan.
inline std::string FirstScanOnly(const std::string& jpeg)
{
    auto segmentLength = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
    };
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at + 1]) != 0xDA)
        at += 2 + segmentLength(at);
    if (at + 4 > jpeg.size())
        return jpeg;
    // The scan's data, after its header, end at the first marker that is
    // neither a stuffed zero nor a restart.
    for (at += 2 + segmentLength(at); at + 1 < jpeg.size(); ++at) {
        const auto next = static_cast<uint8_t>(jpeg[at + 1]);
        if (static_cast<uint8_t>(jpeg[at]) == 0xFF && next != 0x00 && (next < 0xD0 || next > 0xD7))
            return jpeg.substr(0, at);
    }
    return jpeg;
}

// The file's segments up to and including its first scan's header, without
// any of that scan's data, with the frame's size changed: a header that
// claims a frame of width x height. The segment walk starts after SOI.
inline std::string HeaderClaiming(const std::string& jpeg, int width, int height)
{
    std::string header = jpeg;
    size_t at = 2;
    while (at + 4 <= header.size()) {
        const auto marker = static_cast<uint8_t>(header[at + 1]);
        const size_t length =
            static_cast<size_t>(static_cast<uint8_t>(header[at + 2]) << 8 | static_cast<uint8_t>(header[at + 3]));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Precision, then height and width, big-endian.
            header[at + 5] = static_cast<char>(height >> 8);
            header[at + 6] = static_cast<char>(height & 0xFF);
            header[at + 7] = static_cast<char>(width >> 8);
            header[at + 8] = static_cast<char>(width & 0xFF);
        }
        at += 2 + length;
        if (marker == 0xDA)
            return header.substr(0, at);
    }
    return header;
}

// Headers whose frames claim far more than a photo, each followed by
// nothing: a progressive colour frame of 13,300 x 13,300 without
// subsampling (its coefficients take a gigabyte) at its first scan, of the
// DC coefficients; grey 16,384 x 16,384 and colour 7,000 x 7,000 baseline
// frames at their only scan.
struct ClaimingHeader {
    const char* name;
    std::string bytes;
};

inline std::vector<ClaimingHeader> LargeFrameHeaders()
{
    const std::vector<uint8_t> grey(64, 128);
    const std::vector<uint8_t> colour(3 * 64, 128);
    Compression progressive;
    progressive.progressive = true;
    progressive.sampling = {{1, 1}, {1, 1}, {1, 1}};
    Compression greyBaseline;
    greyBaseline.components = 1;
    greyBaseline.input = JCS_GRAYSCALE;
    Compression colourBaseline;
    return {
        {"progressive 13300 x 13300", HeaderClaiming(Compress(progressive, colour), 13300, 13300)},
        {"grey baseline 16384 x 16384", HeaderClaiming(Compress(greyBaseline, grey), 16384, 16384)},
        {"colour baseline 7000 x 7000", HeaderClaiming(Compress(colourBaseline, colour), 7000, 7000)},
    };
}
