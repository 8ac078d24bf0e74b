// JPEG bytes as a photo's source: decode them once into the large photo and
// the thumbnail, as generation does, and encode both.

#include "files.h"
#include "images.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SourceFile source;
    const std::string& path = source.Path();
    files::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    // The input's length picks one of the ways generation sizes its images,
    // so that each seed is tried more than one way.
    const bool odd = size % 2 == 1;
    GeneratedImage photo = odd ? GeneratedImage(kPhotoQuality)
                               : GeneratedImage(*PhotoBox(1), true, StretchFilter::Linear, kPhotoQuality);
    GeneratedImage thumb(ImageSize{100, 75}, odd, odd ? StretchFilter::Nearest : StretchFilter::Linear,
                         kThumbQuality);
    jpeg::RowSink* const sinks[] = {&photo, &thumb};
    DecodeSource(path, sinks);
    photo.Finish();
    thumb.Finish();
    return 0;
}
