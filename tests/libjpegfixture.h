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
