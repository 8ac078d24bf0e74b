// The image step on a folder of photos, timed stage by stage:
//
//   zendrik-bench [--size N] [--quick] [--stretch] [--repeat N] [--djpeg] FOLDER
//
// For every JPEG in FOLDER it decodes the source once, row by row, making
// the large photo and the thumbnail from the rows as they arrive, encodes and
// writes both into a temporary album folder, then runs the real generation
// step over the same photos. It prints milliseconds per photo for decode,
// resample, encode and write, the whole step, and the peak memory. With
// --djpeg it also times libjpeg's own djpeg decoding the same files, and
// gives every figure as a ratio to that.
//
// Decoding and resampling interleave, so each row's time in the resamplers
// (and, at the original size, in the encoder the rows go straight into) is
// measured where it is spent and counted under its own stage; decode is the
// rest of the decoding loop, reading the file included.

#include "albumclasses.h"
#include "files.h"
#include "images.h"
#include "jpeg.h"
#include "registry.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zendrik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int photoSize = 1;
    bool quick = false;
    bool stretch = false;
    int repeat = 1;
    bool djpeg = false;
    std::string folder;
};

struct Stages {
    double decode = 0, resample = 0, encode = 0, write = 0, step = 0, djpeg = 0;
};

[[noreturn]] void Usage()
{
    std::cerr << "usage: zendrik-bench [--size 0-4] [--quick] [--stretch] [--repeat N] [--djpeg] FOLDER\n";
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            options.photoSize = std::atoi(argv[++i]);
        else if (arg == "--quick")
            options.quick = true;
        else if (arg == "--stretch")
            options.stretch = true;
        else if (arg == "--repeat" && i + 1 < argc)
            options.repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--djpeg")
            options.djpeg = true;
        else if (!arg.starts_with("--") && options.folder.empty())
            options.folder = arg;
        else
            Usage();
    }
    if (options.folder.empty() || options.photoSize < 0 || options.photoSize > 4)
        Usage();
    return options;
}

std::vector<std::string> FindPhotos(const std::string& folder)
{
    std::vector<std::string> photos;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string extension = GeneratedExtension(entry.path().filename().string());
        if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg"))
            photos.push_back(entry.path().string());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

// Runs f and adds its duration in milliseconds to total.
template <typename F>
auto Timed(double& total, F f)
{
    auto start = Clock::now();
    struct Add {
        double& total;
        Clock::time_point start;
        ~Add() { total += std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }
    } add{total, start};
    return f();
}

// Hands the rows on to an image, counting the time spent there under the
// image's stage and under the time all sinks took.
class TimedSink : public jpeg::RowSink {
public:
    TimedSink(GeneratedImage& image, double& stage, double& inSinks)
        : FImage(image), FStage(stage), FInSinks(inSinks)
    {
    }

    int ChooseScale(const jpeg::Header& header) override { return FImage.ChooseScale(header); }
    void Start(int width, int height) override
    {
        Time([&] { FImage.Start(width, height); });
    }
    void PushRow(const Color32* row) override
    {
        Time([&] { FImage.PushRow(row); });
    }

private:
    template <typename F>
    void Time(F f)
    {
        auto start = Clock::now();
        f();
        double spent = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        FStage += spent;
        FInSinks += spent;
    }

    GeneratedImage& FImage;
    double& FStage;
    double& FInSinks;
};

void RunStages(const Options& options, const std::vector<std::string>& photos, const std::string& out,
               Stages& stages)
{
    StretchFilter filter = options.quick ? StretchFilter::Nearest : StretchFilter::Linear;
    bool original = options.photoSize == 4;
    for (size_t i = 0; i < photos.size(); ++i) {
        std::optional<GeneratedImage> photo;
        if (original)
            photo.emplace(kPhotoQuality);
        else
            photo.emplace(*PhotoBox(options.photoSize), !options.stretch, filter, kPhotoQuality);
        GeneratedImage thumb({100, 75}, !options.stretch, filter, kThumbQuality);

        // At the original size the rows go straight into the encoder.
        double inSinks = 0;
        TimedSink timedPhoto(*photo, original ? stages.encode : stages.resample, inSinks);
        TimedSink timedThumb(thumb, stages.resample, inSinks);
        jpeg::RowSink* sinks[] = {&timedPhoto, &timedThumb};
        double decoding = 0;
        Timed(decoding, [&] {
            DecodeSource(photos[i], sinks);
            return 0;
        });
        stages.decode += decoding - inSinks;

        std::string photoBytes = Timed(stages.encode, [&] { return photo->Finish(); });
        std::string thumbBytes = Timed(stages.encode, [&] { return thumb.Finish(); });
        Timed(stages.write, [&] {
            files::WriteWholeFile(out + "/p" + std::to_string(i) + ".jpg", photoBytes);
            files::WriteWholeFile(out + "/t" + std::to_string(i) + ".jpg", thumbBytes);
            return 0;
        });
    }
}

// The generation step itself, as the program runs it.
class YesToAll : public OverwritePrompt {
public:
    OverwriteAnswer Ask(const std::string&) override { return OverwriteAnswer::YesToAll; }
};

void RunGenerationStep(const Options& options, const std::vector<std::string>& photos,
                       const std::string& out, Stages& stages)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    YesToAll prompt;
    album.SetOverwritePrompt(&prompt);
    album.SetOutputDirectory(out);
    album.SetTitle("Bench");
    album.SetPhotoSize(static_cast<uint8_t>(options.photoSize));
    album.SetFastResize(options.quick);
    album.SetPreserveRatio(!options.stretch);
    album.SetPreserveLargeRatio(!options.stretch);
    for (const std::string& path : photos)
        album.GetPhotographs().Add(std::make_unique<TPhotograph>())->SetFileName(path);
    files::CreateDir(album.GetAlbumDirectory());
    album.ResetOverwritePrompts();
    for (int i = 0; i < album.GetPhotoCount(); ++i)
        Timed(stages.step, [&] {
            album.GeneratePhotograph(i);
            return 0;
        });
}

// Runs djpeg on the file directly, without a shell, so that no file name can
// be taken for shell syntax; true when it succeeded.
bool Djpeg(const std::string& path)
{
    const char* argv[] = {"djpeg", "-outfile", "/dev/null", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunDjpeg(const std::vector<std::string>& photos, Stages& stages)
{
    for (const std::string& path : photos)
        if (!Timed(stages.djpeg, [&] { return Djpeg(path); }))
            throw std::runtime_error("djpeg failed on " + path);
}

// The temporary album folder, removed however the run ends.
class TempFolder {
public:
    TempFolder() : FPath(fs::temp_directory_path() / ("zendrik-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(FPath);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    std::string Str() const { return FPath.string(); }

private:
    fs::path FPath;
};

void Print(const char* name, double total, size_t count, double reference)
{
    std::printf("%-10s %9.2f ms/photo", name, total / static_cast<double>(count));
    if (reference > 0)
        std::printf("   %6.2f x djpeg", total / reference);
    std::printf("\n");
}

// Times every stage; false with a message when something failed.
bool RunAll(const Options& options, const std::vector<std::string>& photos, Stages& stages)
{
    try {
        TempFolder out;
        for (int r = 0; r < options.repeat; ++r) {
            if (options.djpeg)
                RunDjpeg(photos, stages);
            RunStages(options, photos, out.Str(), stages);
            RunGenerationStep(options, photos, out.Str(), stages);
        }
        return true;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    std::vector<std::string> photos;
    try {
        photos = FindPhotos(options.folder);
    } catch (const fs::filesystem_error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    if (photos.empty()) {
        std::cerr << "no JPEG files in " << options.folder << "\n";
        return 1;
    }

    Stages stages;
    if (!RunAll(options, photos, stages))
        return 1;

    size_t count = photos.size() * static_cast<size_t>(options.repeat);
    std::printf("%zu photos x %d, size %d%s%s\n", photos.size(), options.repeat, options.photoSize,
                options.quick ? ", quick resize" : "", options.stretch ? ", stretched" : "");
    double reference = stages.djpeg;
    if (options.djpeg)
        Print("djpeg", stages.djpeg, count, reference);
    Print("decode", stages.decode, count, reference);
    Print("resample", stages.resample, count, reference);
    Print("encode", stages.encode, count, reference);
    Print("write", stages.write, count, reference);
    Print("step", stages.step, count, reference);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
