// JPEG bytes as a photo's source: decode them once into the large photo and
// the thumbnail, as generation does, and encode both.

#include "files.h"
#include "images.h"
#include "jpeg.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace zendrik;

namespace {

// The source file, one for the whole run of the fuzzer, removed at its end.
class SourceFile {
public:
    SourceFile() : FPath((std::filesystem::temp_directory_path() / "zendrik-fuzz-XXXXXX.jpg").string())
    {
        int fd = ::mkstemps(FPath.data(), 4);
        if (fd < 0)
            std::abort();
        ::close(fd);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { std::filesystem::remove(FPath); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// The program decodes up to a gibibyte of pixels, or of a progressive file's
// coefficients; a few hundred bytes can claim that much, and decoding it
// under the sanitizers takes seconds, many more on a loaded machine. Here
// every input must finish well within the run's time limit: 64 megapixels.
constexpr uint64_t kFuzzImageBytes = uint64_t{64} << 20 << 2;

void DecodeWithinTheFuzzLimit(const std::string& path, jpeg::RowSink& sink)
{
    jpeg::DecodeFileRows(path, sink, kFuzzImageBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SourceFile source;
    const std::string& path = source.Path();
    files::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    // The input's length picks one of the ways generation sizes its images,
    // so that each seed is tried more than one way: the photo at its own
    // size, fitted into the usual boxes, or into boxes so small that even a
    // small seed is decoded at a reduced scale, as a camera's photo is; the
    // thumbnail fitted or stretched, smoothly or by nearest pixels.
    const size_t way = size % 4;
    const StretchFilter filter = way % 3 == 0 ? StretchFilter::Nearest : StretchFilter::Linear;
    const bool keepThumbRatio = way % 2 == 0;
    GeneratedImage photo = way == 0   ? GeneratedImage(kPhotoQuality)
                           : way == 1 ? GeneratedImage(*PhotoBox(1), true, filter, kPhotoQuality)
                                      : GeneratedImage(ImageSize{4, 3}, true, filter, kPhotoQuality);
    GeneratedImage thumb(way >= 2 ? ImageSize{3, 2} : ImageSize{100, 75}, keepThumbRatio, filter, kThumbQuality);
    jpeg::RowSink* const sinks[] = {&photo, &thumb};
    DecodeSource(path, sinks, DecodeWithinTheFuzzLimit);
    photo.Finish();
    thumb.Finish();
    return 0;
}
