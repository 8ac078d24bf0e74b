// The image step on a folder of photos, timed stage by stage:
//
//   zendrik-bench [--size N] [--thumb WxH] [--quick] [--stretch] [--repeat N] [--jobs N] [--rounds N]
//                 [--djpeg] [--make N [--progressive]] FOLDER
//
// With --make it first writes N copies of a synthetic photo of 50 megapixels
// into FOLDER, baseline or progressive, so that large sources can be measured
// anywhere.
//
// For every JPEG in FOLDER it decodes the source once, row by row, making
// the large photo and the thumbnail from the rows as they arrive, encodes and
// writes both into a temporary album folder. It prints milliseconds per photo
// for decode, resample, encode and write. Then it runs the real generation
// step over an album of the same photos (the folder's photos --repeat times)
// once with one worker and once with --jobs workers (default: every core),
// each in a process of its own, and prints the whole step per photo and that
// process's peak memory. With --djpeg it also times libjpeg's own djpeg
// decoding the same files at full size, and gives every time as a ratio to
// that. The steps run in --rounds rounds, each with djpeg timed just before
// it, and the figures are the median round's: a machine's speed drifts by
// more than the steps differ. Last, for every photo, the PSNR of the large
// photo and of the thumbnail against the same images drawn from a full-size
// decode.
//
// Decoding and resampling interleave, so each row's time in the resamplers
// (and, at the original size, in the encoder the rows go straight into) is
// measured where it is spent and counted under its own stage; decode is the
// rest of the decoding loop, reading the file included.

#include "albumclasses.h"
#include "files.h"
#include "imagequality.h"
#include "images.h"
#include "jpeg.h"
#include "libjpegfixture.h"
#include "preparation.h"
#include "registry.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace zendrik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int photoSize = 1;
    ImageSize thumbBox{100, 75};
    bool quick = false;
    bool stretch = false;
    int repeat = 1;
    int rounds = 5;
    int jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    bool djpeg = false;
    int make = 0;
    bool progressive = false;
    std::string folder;
};

struct Stages {
    double decode = 0, resample = 0, encode = 0, write = 0, djpeg = 0;
};

// A run of the generation step in a process of its own.
struct StepRun {
    int workers = 1;
    double milliseconds = 0;
    double peakMiB = 0;
};

[[noreturn]] void Usage()
{
    std::cerr << "usage: zendrik-bench [--size 0-4] [--thumb WxH] [--quick] [--stretch] [--repeat N] [--jobs N] "
                 "[--rounds N] [--djpeg] [--make N [--progressive]] FOLDER\n";
    std::exit(2);
}

// "WxH", e.g. 100x75; 0 x 0 when it is not that.
ImageSize ParseBox(const std::string& text)
{
    int width = 0, height = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x')
        return {};
    return {width, height};
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            options.photoSize = std::atoi(argv[++i]);
        else if (arg == "--thumb" && i + 1 < argc)
            options.thumbBox = ParseBox(argv[++i]);
        else if (arg == "--quick")
            options.quick = true;
        else if (arg == "--stretch")
            options.stretch = true;
        else if (arg == "--repeat" && i + 1 < argc)
            options.repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--jobs" && i + 1 < argc)
            options.jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--djpeg")
            options.djpeg = true;
        else if (arg == "--make" && i + 1 < argc)
            options.make = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--progressive")
            options.progressive = true;
        else if (!arg.starts_with("--") && options.folder.empty())
            options.folder = arg;
        else
            Usage();
    }
    if (options.folder.empty() || options.photoSize < 0 || options.photoSize > 4 || options.thumbBox.width <= 0 ||
        options.thumbBox.height <= 0)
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
        GeneratedImage thumb(options.thumbBox, !options.stretch, filter, kThumbQuality);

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

// The image phase over an album of the photos, `repeat` times over, with the
// given number of workers; its time in milliseconds.
double RunGenerationStep(const Options& options, const std::vector<std::string>& photos, const std::string& out,
                         int workers)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    YesToAll prompt;
    album.SetOverwritePrompt(&prompt);
    album.SetOutputDirectory(out);
    album.SetTitle("Bench" + std::to_string(workers));
    album.SetPhotoSize(static_cast<uint8_t>(options.photoSize));
    album.SetFastResize(options.quick);
    album.SetPreserveRatio(!options.stretch);
    album.SetPreserveLargeRatio(!options.stretch);
    album.SetThumbWidth(options.thumbBox.width);
    album.SetThumbHeight(options.thumbBox.height);
    album.GetPreparer().SetWorkers(workers);
    for (int r = 0; r < options.repeat; ++r)
        for (const std::string& path : photos)
            album.GetPhotographs().Add(std::make_unique<TPhotograph>())->SetFileName(path);
    files::CreateDir(album.GetAlbumDirectory());
    album.ResetOverwritePrompts();
    double total = 0;
    Timed(total, [&] {
        for (int i = 0; i < album.GetPhotoCount(); ++i)
            album.GeneratePhotograph(i);
        return 0;
    });
    return total;
}

// RunGenerationStep in a child process, so that its peak memory is its own.
StepRun RunStepApart(const Options& options, const std::vector<std::string>& photos, const std::string& out,
                     int workers)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("cannot make a pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot start a process");
    if (pid == 0) {
        ::close(channel[0]);
        double milliseconds = -1;
        try {
            milliseconds = RunGenerationStep(options, photos, out, workers);
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
        }
        const bool sent = ::write(channel[1], &milliseconds, sizeof milliseconds) == sizeof milliseconds;
        ::_exit(sent && milliseconds >= 0 ? 0 : 1);
    }
    ::close(channel[1]);
    StepRun run;
    run.workers = workers;
    const bool received = ::read(channel[0], &run.milliseconds, sizeof run.milliseconds) == sizeof run.milliseconds;
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost the step's process");
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the generation step failed");
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

// ---- Large sources ------------------------------------------------------------------

// The size of a 50-megapixel camera's photos.
constexpr int kSyntheticWidth = 8660;
constexpr int kSyntheticHeight = 5774;

// A photo-like picture, R, G, B: smooth light and shade, some texture, and
// a little grain, so that it costs about what a photo costs to decode.
std::vector<uint8_t> SyntheticSamples()
{
    std::vector<uint8_t> samples(static_cast<size_t>(kSyntheticWidth) * kSyntheticHeight * 3);
    uint8_t* sample = samples.data();
    unsigned grain = 1;
    for (int y = 0; y < kSyntheticHeight; ++y) {
        const double shade = std::cos(y * 0.0011);
        for (int x = 0; x < kSyntheticWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const double texture = 30 * std::sin(x * 0.021 + 3 * std::sin(y * 0.013)) * std::cos(y * 0.017);
            const double noise = static_cast<int>(grain >> 28) - 7.5;
            const double light = 100 + 60 * shade * std::sin(x * 0.0007) + texture + noise;
            for (double value : {light + 40.0 * x / kSyntheticWidth, light, light + 50.0 * y / kSyntheticHeight})
                *sample++ = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    }
    return samples;
}

// The synthetic photo as a JPEG file at quality 90 with libjpeg's usual
// 4:2:0 sampling; progressive with libjpeg's own script of scans.
std::string SyntheticPhoto(bool progressive)
{
    const Compression options{
        .width = kSyntheticWidth, .height = kSyntheticHeight, .progressive = progressive, .quality = 90, .scans = {}};
    return Compress(options, SyntheticSamples());
}

// Writes `count` copies of the synthetic photo into the folder.
void MakeSources(const Options& options)
{
    fs::create_directories(options.folder);
    const std::string photo = SyntheticPhoto(options.progressive);
    const std::string kind = options.progressive ? "progressive" : "baseline";
    for (int i = 1; i <= options.make; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%02d.jpg", kind.c_str(), i);
        files::WriteWholeFile((fs::path(options.folder) / name).string(), photo);
    }
    std::printf("wrote %d %s photos of %d x %d, %zu bytes each, into %s\n", options.make, kind.c_str(),
                kSyntheticWidth, kSyntheticHeight, photo.size(), options.folder.c_str());
}

// ---- PSNR against a full-size decode ----------------------------------------------

struct PhotoPsnr {
    std::string name;
    double photo = 0, thumb = 0;
};

// The large photo and the thumbnail as the step makes them, against the same
// images drawn from a full-size decode, compared as the files decode.
PhotoPsnr MeasurePsnr(const Options& options, const std::string& path)
{
    StretchFilter filter = options.quick ? StretchFilter::Nearest : StretchFilter::Linear;
    auto make = [&](bool full) {
        std::optional<GeneratedImage> photo;
        if (options.photoSize == 4)
            photo.emplace(kPhotoQuality);
        else
            photo.emplace(*PhotoBox(options.photoSize), !options.stretch, filter, kPhotoQuality);
        GeneratedImage thumb(options.thumbBox, !options.stretch, filter, kThumbQuality);
        FullSizeDecode fullSize;
        std::vector<jpeg::RowSink*> sinks = {&*photo, &thumb};
        if (full)
            sinks.push_back(&fullSize);
        DecodeSource(path, sinks);
        return std::pair{jpeg::Decode(photo->Finish()), jpeg::Decode(thumb.Finish())};
    };
    const auto [photo, thumb] = make(false);
    const auto [fullPhoto, fullThumb] = make(true);
    return {fs::path(path).filename().string(), Psnr(photo, fullPhoto), Psnr(thumb, fullThumb)};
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

// One round of the image step: the step with one worker between two timings
// of djpeg on the album's photos (with --djpeg), whose mean it is compared
// with, then the step with --jobs workers.
struct Round {
    double djpeg = 0;
    std::vector<StepRun> steps;
};

// djpeg on the album's photos, in milliseconds; 0 without --djpeg.
double TimeDjpeg(const Options& options, const std::vector<std::string>& photos)
{
    Stages timing;
    if (options.djpeg)
        for (int r = 0; r < options.repeat; ++r)
            RunDjpeg(photos, timing);
    return timing.djpeg;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each figure of the steps as the median over the rounds (the peak memory
// as the largest), the ratios taken within each round.
void PrintSteps(const Options& options, const std::vector<Round>& rounds, size_t count)
{
    std::printf("image step, median of %zu rounds:\n", rounds.size());
    for (size_t i = 0; i < rounds.front().steps.size(); ++i) {
        std::vector<double> milliseconds, toDjpeg, toOne;
        double peak = 0;
        for (const Round& round : rounds) {
            const StepRun& step = round.steps[i];
            milliseconds.push_back(step.milliseconds / static_cast<double>(count));
            if (round.djpeg > 0)
                toDjpeg.push_back(step.milliseconds / round.djpeg);
            toOne.push_back(step.milliseconds / round.steps.front().milliseconds);
            peak = std::max(peak, step.peakMiB);
        }
        const int workers = rounds.front().steps[i].workers;
        const std::string name = "step, " + std::to_string(workers) + (workers == 1 ? " worker" : " workers");
        std::printf("%-19s %9.2f ms/photo", name.c_str(), Median(milliseconds));
        if (options.djpeg)
            std::printf("   %6.2f x djpeg", Median(toDjpeg));
        std::printf("   peak memory %6.1f MiB", peak);
        if (i > 0)
            std::printf("   %5.2f x one worker", Median(toOne));
        std::printf("\n");
        if (rounds.size() > 1) {
            std::printf("  rounds:");
            for (size_t r = 0; r < rounds.size(); ++r)
                std::printf(" %.3f", i > 0 ? toOne[r] : options.djpeg ? toDjpeg[r] : milliseconds[r]);
            std::printf(i > 0 ? " x one worker\n" : options.djpeg ? " x djpeg\n" : " ms/photo\n");
        }
    }
}

struct Results {
    Stages stages;
    std::vector<Round> rounds;
    std::vector<PhotoPsnr> psnr;
};

Round RunRound(const Options& options, const std::vector<std::string>& photos, const std::string& out, int number)
{
    auto step = [&](int workers) {
        const fs::path folder = fs::path(out) / ("round" + std::to_string(number) + "-" + std::to_string(workers));
        fs::create_directories(folder);
        return RunStepApart(options, photos, folder.string(), workers);
    };
    Round round;
    const double before = TimeDjpeg(options, photos);
    round.steps.push_back(step(1));
    round.djpeg = (before + TimeDjpeg(options, photos)) / 2;
    if (options.jobs != 1)
        round.steps.push_back(step(options.jobs));
    return round;
}

// Times every stage; false with a message when something failed. The steps
// run first, while this process is still small and has no threads.
bool RunAll(const Options& options, const std::vector<std::string>& photos, Results& results)
{
    try {
        TempFolder out;
        for (int r = 0; r < options.rounds; ++r)
            results.rounds.push_back(RunRound(options, photos, out.Str(), r));
        for (int r = 0; r < options.repeat; ++r) {
            if (options.djpeg)
                RunDjpeg(photos, results.stages);
            RunStages(options, photos, out.Str(), results.stages);
        }
        for (const std::string& photo : photos)
            results.psnr.push_back(MeasurePsnr(options, photo));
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
        if (options.make > 0)
            MakeSources(options);
        photos = FindPhotos(options.folder);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    if (photos.empty()) {
        std::cerr << "no JPEG files in " << options.folder << "\n";
        return 1;
    }

    Results results;
    if (!RunAll(options, photos, results))
        return 1;

    const Stages& stages = results.stages;
    size_t count = photos.size() * static_cast<size_t>(options.repeat);
    std::printf("%zu photos x %d, size %d, thumbnail %d x %d%s%s, %d jobs\n", photos.size(), options.repeat,
                options.photoSize, options.thumbBox.width, options.thumbBox.height, options.quick ? ", quick resize" : "",
                options.stretch ? ", stretched" : "", options.jobs);
    double reference = stages.djpeg;
    if (options.djpeg)
        Print("djpeg", stages.djpeg, count, reference);
    Print("decode", stages.decode, count, reference);
    Print("resample", stages.resample, count, reference);
    Print("encode", stages.encode, count, reference);
    Print("write", stages.write, count, reference);

    PrintSteps(options, results.rounds, count);

    std::printf("PSNR against a full-size decode, dB:   photo   thumbnail\n");
    double lowest = 99;
    for (const PhotoPsnr& psnr : results.psnr) {
        std::printf("  %-36.36s %6.1f   %6.1f\n", psnr.name.c_str(), psnr.photo, psnr.thumb);
        lowest = std::min({lowest, psnr.photo, psnr.thumb});
    }
    std::printf("  lowest %.1f dB (99: identical)\n", lowest);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the stages %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
