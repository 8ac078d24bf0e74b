#include "albumclasses.h"
#include "childprocess.h"
#include "files.h"
#include "jpeg.h"
#include "libjpegfixture.h"
#include "photolike.h"
#include "preparation.h"
#include "processfigures.h"
#include "registry.h"
#include "scriptedprompt.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zendrik;
using Answer = OverwriteAnswer;

namespace {

// Ten sources of every kind the step meets: large enough to be decoded
// scaled (one of them progressive), small enough to be copied or enlarged,
// odd shapes, and sources that cannot be read.
std::vector<std::string> MakeSources(const TempDir& dir)
{
    struct Source {
        const char* name;
        int width, height; // 0: written as it is below
        bool progressive = false;
    };
    const Source sources[] = {
        {"wide.jpg", 1400, 700}, {"tall.JPG", 600, 1300}, {"small.jpg", 90, 60}, {"square.jpeg", 700, 700},
        {"missing.jpg", 0, 0},   {"thin.jpg", 3, 900},    {"big.jpg", 1700, 1100, true}, {"junk.jpg", 0, 0},
        {"odd.jpg", 333, 517},   {"again.jpg", 1400, 700},
    };
    std::vector<std::string> paths;
    unsigned seed = 1;
    for (const Source& source : sources) {
        paths.push_back(dir.File(source.name));
        if (source.width > 0) {
            const Bitmap32 image = PhotoLike(source.width, source.height, seed++);
            const Compression progressive{
                .width = source.width, .height = source.height, .progressive = true, .quality = 90, .scans = {}};
            files::WriteWholeFile(paths.back(), source.progressive ? Compress(progressive, RgbSamples(image))
                                                                   : jpeg::Encode(image, 90));
        }
    }
    files::WriteWholeFile(dir.File("junk.jpg"), "\xFF\xD8\xFF\xE0 no jpeg after all");
    return paths;
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    if (!std::filesystem::exists(folder))
        return contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        contents[entry.path().filename().string()] = files::ReadWholeFile(entry.path().string());
    return contents;
}

// Answers from a script, but first lets every planned preparation finish,
// so that each answer is given while the next photos are already made.
class PatientPrompt : public ScriptedPrompt {
public:
    PatientPrompt(std::initializer_list<Answer> answers, TAlbum& album) : ScriptedPrompt(answers), FAlbum(album) {}
    Answer Ask(const std::string& text) override
    {
        FAlbum.GetPreparer().WaitUntilIdle();
        return ScriptedPrompt::Ask(text);
    }

private:
    TAlbum& FAlbum;
};

// One album generating the same ten sources into its own folder with a given
// number of workers.
class SiteRun {
public:
    SiteRun(const TempDir& dir, const std::vector<std::string>& sources, int workers, const std::string& name)
        : FAlbum(FRegistry)
    {
        FAlbum.SetOutputDirectory(dir.Str());
        FAlbum.SetTitle(name);
        FAlbum.SetPhotoSize(0);
        FAlbum.GetPreparer().SetWorkers(workers);
        for (const std::string& source : sources)
            FAlbum.GetPhotographs().Add(std::make_unique<TPhotograph>())->SetFileName(source);
        files::CreateDir(FAlbum.GetAlbumDirectory());
    }

    TAlbum& Album() { return FAlbum; }
    std::string Photos() const { return FAlbum.GetAlbumDirectory() + "/photos"; }

    // The image phase from photo `first` to `last`, answering from `prompt`.
    void Generate(OverwritePrompt& prompt, int first = 0, int last = -1)
    {
        FAlbum.SetOverwritePrompt(&prompt);
        if (first == 0)
            FAlbum.ResetOverwritePrompts();
        if (last < 0)
            last = FAlbum.GetPhotoCount() - 1;
        for (int i = first; i <= last; ++i)
            FAlbum.GeneratePhotograph(i);
    }

    // Every generated file replaced by a marker, so that each answer shows.
    void MarkEveryFile()
    {
        for (const auto& [name, bytes] : Contents(Photos()))
            files::WriteWholeFile(Photos() + "/" + name, "old " + name);
    }

private:
    MemoryRegistryKey FRegistry;
    TAlbum FAlbum;
};

class Preparation : public testing::Test {
protected:
    Preparation() : sources(MakeSources(dir)) {}

    TempDir dir;
    std::vector<std::string> sources;
};

// A run with workers writes what a run without them writes, asks the same
// questions, and its answers have the same effect, also when they come
// while later photos are already made.
TEST_F(Preparation, ParallelRunGivesTheSiteOfAOneWorkerRun)
{
    const std::vector<std::vector<Answer>> scripts = {
        {Answer::Yes, Answer::No, Answer::No, Answer::Yes, Answer::Closed, Answer::Yes, Answer::YesToAll},
        {Answer::No, Answer::Yes, Answer::Yes, Answer::Yes, Answer::No, Answer::No, Answer::NoToAll},
        {Answer::Yes, Answer::NoToAll},
        {Answer::YesToAll},
        {Answer::No, Answer::No, Answer::Yes, Answer::No, Answer::No, Answer::Yes, Answer::Yes, Answer::Yes,
         Answer::No, Answer::No, Answer::Closed, Answer::No, Answer::Yes, Answer::Yes, Answer::No, Answer::Yes,
         Answer::No, Answer::No, Answer::Yes, Answer::NoToAll},
    };
    for (size_t s = 0; s < scripts.size(); ++s) {
        SCOPED_TRACE("script " + std::to_string(s));
        std::map<std::string, std::string> sites[2];
        std::vector<std::string> questions[2];
        for (int workers : {1, 4}) {
            const int which = workers == 1 ? 0 : 1;
            SiteRun run(dir, sources, workers, "Site" + std::to_string(s) + "w" + std::to_string(workers));
            ScriptedPrompt none;
            run.Generate(none);
            run.MarkEveryFile();
            PatientPrompt prompt({}, run.Album());
            for (Answer answer : scripts[s])
                prompt.Then(answer);
            run.Generate(prompt);
            EXPECT_EQ(prompt.Unused(), 0u);
            sites[which] = Contents(run.Photos());
            questions[which] = prompt.questions;
        }
        EXPECT_EQ(sites[0].size(), 20u);
        EXPECT_TRUE(sites[0] == sites[1]) << "the sites differ";
        ASSERT_EQ(questions[0].size(), questions[1].size());
        for (size_t q = 0; q < questions[0].size(); ++q) // the same files, each in its own album folder
            EXPECT_EQ(files::ExtractFileName(questions[0][q]), files::ExtractFileName(questions[1][q])) << q;
    }
}

// Photos prepared for settings or sources that have changed by their own
// step are made afresh, never written as they were prepared.
TEST_F(Preparation, ChangesDuringARunAreHonoured)
{
    const std::vector<std::function<void(TAlbum&)>> changes = {
        [](TAlbum& album) { album.SetThumbWidth(60); },
        [](TAlbum& album) { album.SetPhotoSize(1); },
        [](TAlbum& album) { album.SetFastResize(true); },
        [](TAlbum& album) { album.SetPreserveRatio(false); },
        [](TAlbum& album) { album.GetPhotographs().Move(8, 3); },
        [](TAlbum& album) { album.GetPhotographs()[5]->SetFileName(album.GetPhotographs()[0]->GetFileName()); },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE("change " + std::to_string(c));
        std::map<std::string, std::string> sites[2];
        for (int workers : {1, 4}) {
            SiteRun run(dir, sources, workers, "Change" + std::to_string(c) + "w" + std::to_string(workers));
            ScriptedPrompt none;
            run.Generate(none, 0, 2);
            run.Album().GetPreparer().WaitUntilIdle();
            changes[c](run.Album());
            run.Generate(none, 3);
            sites[workers == 1 ? 0 : 1] = Contents(run.Photos());
        }
        EXPECT_TRUE(sites[0] == sites[1]) << "the sites differ";
    }
}

// Once preparing stops nothing more is written; a run that goes on
// afterwards prepares again and writes what a run without workers writes.
TEST_F(Preparation, StoppingWritesNothingMoreAndCanGoOn)
{
    SiteRun parallel(dir, sources, 4, "Stopped");
    ScriptedPrompt none;
    parallel.Generate(none, 0, 2);
    parallel.Album().StopPreparingPhotographs();
    const auto afterStop = Contents(parallel.Photos());
    EXPECT_EQ(afterStop.size(), 6u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(afterStop.contains("thumb" + std::to_string(n) + ".jpg")) << n;
    parallel.Album().StopPreparingPhotographs(); // twice is harmless
    EXPECT_TRUE(Contents(parallel.Photos()) == afterStop);

    parallel.Generate(none, 3);
    SiteRun sequential(dir, sources, 1, "Sequential");
    sequential.Generate(none);
    EXPECT_TRUE(Contents(parallel.Photos()) == Contents(sequential.Photos()));
}

// An album that goes away in the middle of a run stops its workers first
// (the sanitizer builds check that nothing is touched after it is gone).
TEST_F(Preparation, AlbumDestroyedMidRun)
{
    for (int step = 0; step < 3; ++step) {
        SiteRun run(dir, sources, 4, "Gone" + std::to_string(step));
        ScriptedPrompt none;
        run.Generate(none, 0, step);
    }
}

// With a budget smaller than any source, each is prepared alone, and the
// site is still the same.
TEST_F(Preparation, SourceLargerThanTheBudgetIsPreparedAlone)
{
    SiteRun small(dir, sources, 4, "Small");
    small.Album().GetPreparer().SetBudget(1);
    ScriptedPrompt none;
    small.Generate(none);
    EXPECT_EQ(small.Album().GetPreparer().MostAtOnce(), 1);

    SiteRun sequential(dir, sources, 1, "Sequential");
    sequential.Generate(none);
    EXPECT_TRUE(Contents(small.Photos()) == Contents(sequential.Photos()));
}

TEST(MemoryBudget, GrantsWhatFitsOrWhatComesAlone)
{
    MemoryBudget budget(100);
    EXPECT_TRUE(budget.TryAcquire(60));
    EXPECT_FALSE(budget.TryAcquire(50));
    EXPECT_TRUE(budget.TryAcquire(40));
    EXPECT_EQ(budget.MostAtOnce(), 2);
    budget.Release(60);
    budget.Release(40);

    EXPECT_TRUE(budget.TryAcquire(500)) << "alone, however large";
    EXPECT_FALSE(budget.TryAcquire(1));
    budget.Release(500);

    budget.Hold(90); // bytes made and waiting to be written
    EXPECT_TRUE(budget.TryAcquire(20)) << "no decoding holds any";
    EXPECT_FALSE(budget.TryAcquire(1)) << "held bytes count beside a decoding";
    budget.Release(20);
    budget.Unhold(90);

    budget.Cancel();
    EXPECT_FALSE(budget.Acquire(1)) << "a cancelled budget does not wait";
    budget.Reset();
    EXPECT_TRUE(budget.Acquire(1));
}

// Waits up to a few seconds for the condition; whether it came.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The photo the run needs first is served first: a later photo's request
// that would fit waits behind an earlier one that does not, and goes on
// only once the earlier one has been granted and there is room beside it.
TEST(MemoryBudget, GrantsWaitingRequestsInPhotoOrder)
{
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Acquire(30, 5));
    ASSERT_TRUE(budget.Acquire(30, 6));
    std::mutex mutex;
    std::vector<int> granted;
    auto grantedNow = [&] {
        std::lock_guard lock(mutex);
        return granted;
    };
    auto request = [&](uint64_t bytes, int photo) {
        return std::jthread([&, bytes, photo] {
            if (budget.Acquire(bytes, photo)) {
                std::lock_guard lock(mutex);
                granted.push_back(photo);
            }
        });
    };
    std::jthread early = request(50, 3);
    ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 1; }));
    std::jthread late = request(40, 9);
    EXPECT_TRUE(Eventually([&] { return budget.Waiting() == 2; })) << "the later photo did not wait";
    EXPECT_FALSE(budget.TryAcquire(1)) << "not past the waiting requests";

    budget.Release(30); // room for the earlier photo, then none for the later one beside it
    EXPECT_TRUE(Eventually([&] { return grantedNow() == std::vector<int>{3} && budget.Waiting() == 1; }));
    budget.Release(30);
    early.join();
    late.join();
    EXPECT_EQ(granted, (std::vector<int>{3, 9}));
}

// A request withdrawn while it waits (its photo was dropped: the user
// answered No to All, say) ends without memory and no longer holds up the
// later photos queued behind it.
TEST(MemoryBudget, AWithdrawnRequestGivesUpAndHoldsNoOneUp)
{
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Acquire(80, 1));
    std::atomic<bool> withdrawn = false;
    std::atomic<int> earlyResult = -1;
    std::jthread early([&] { earlyResult = budget.Acquire(50, 3, &withdrawn) ? 1 : 0; });
    ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 1; }));
    std::atomic<bool> lateGranted = false;
    std::jthread late([&] { lateGranted = budget.Acquire(20, 9); }); // fits, but queues behind photo 3
    ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 2; }));
    EXPECT_FALSE(lateGranted);

    withdrawn = true;
    budget.Wake();
    if (!Eventually([&] { return lateGranted.load(); })) {
        ADD_FAILURE() << "the later photo still waits";
        budget.Cancel(); // lets both threads end
    }
    early.join();
    late.join();
    EXPECT_EQ(earlyResult, 0) << "a withdrawn request took memory";
    EXPECT_EQ(budget.Waiting(), 0);
    EXPECT_FALSE(budget.TryAcquire(1)) << "only the two granted requests hold memory";
    budget.Release(80);
    budget.Release(20);
    EXPECT_TRUE(budget.TryAcquire(100));
}

// ---- What a preparation is counted at ----------------------------------------------

using Layout = std::vector<jpeg::Sampling>;
const Layout k420 = {{2, 2}, {1, 1}, {1, 1}};
const Layout k444 = {{1, 1}, {1, 1}, {1, 1}};
const Layout kGrey = {{1, 1}};

jpeg::Header MakeHeader(int width, int height, const Layout& layout, bool progressive, bool multiScan)
{
    jpeg::Header header{.width = width,
                        .height = height,
                        .components = static_cast<int>(layout.size()),
                        .sampling = {},
                        .progressive = progressive,
                        .multiScan = multiScan};
    std::copy(layout.begin(), layout.end(), header.sampling.begin());
    return header;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// What a preparation holds, reckoned plainly from the header and the images:
// a progressive or multi-scan file's coefficients, 64 of 2 bytes a block,
// each component's blocks rounded up to whole units of its sampling; the
// band of 16 decoded rows, 4 bytes a pixel; for an image drawn from the
// decoded rows, its bitmap, the rows its resampler keeps (twice the
// reduction, and one) and its line of 16-bit channels; for every image its
// file, at most a byte a pixel, held twice while it is handed over.
uint64_t Reckoned(const jpeg::Header& header, int scale, const std::vector<ImageDemand>& images)
{
    uint64_t bytes = 0;
    if (header.progressive || header.multiScan) {
        uint64_t maxH = 1, maxV = 1;
        for (int c = 0; c < header.components; ++c) {
            maxH = std::max<uint64_t>(maxH, header.sampling[c].horizontal);
            maxV = std::max<uint64_t>(maxV, header.sampling[c].vertical);
        }
        for (int c = 0; c < header.components; ++c) {
            const uint64_t h = header.sampling[c].horizontal, v = header.sampling[c].vertical;
            const uint64_t across = CeilDiv(CeilDiv(header.width * h, maxH * 8), h) * h;
            const uint64_t down = CeilDiv(CeilDiv(header.height * v, maxV * 8), v) * v;
            bytes += across * down * 64 * 2;
        }
    }
    const uint64_t decodedWidth = CeilDiv(uint64_t(header.width) * scale, 8);
    const uint64_t decodedHeight = CeilDiv(uint64_t(header.height) * scale, 8);
    bytes += 16 * decodedWidth * 4;
    for (const ImageDemand& image : images) {
        const uint64_t pixels = uint64_t(image.size.width) * uint64_t(image.size.height);
        bytes += 2 * pixels;
        if (image.streamed)
            continue;
        bytes += 4 * pixels;
        if (image.filter == StretchFilter::Linear) {
            const double reduction = std::max(1.0, static_cast<double>(decodedHeight) / image.size.height);
            bytes += static_cast<uint64_t>(2 * reduction + 1) * decodedWidth * 4 + decodedWidth * 4 * 2;
        }
    }
    return bytes;
}

// The count follows what a preparation really holds, whatever the file's
// kind, scale and images: every large buffer is counted, and nothing beyond
// them but a few of libjpeg's rows and tables. The source is a 50-megapixel
// camera's photo.
TEST(PreparationBytes, CountsWhatAPreparationHolds)
{
    struct Kind {
        const char* name;
        Layout layout;
        bool progressive, multiScan;
    };
    const Kind kinds[] = {
        {"baseline 4:2:0", k420, false, false},   {"progressive 4:2:0", k420, true, false},
        {"multi-scan 4:2:0", k420, false, true},  {"progressive 4:4:4", k444, true, false},
        {"multi-scan 4:4:4", k444, false, true},  {"baseline grey", kGrey, false, false},
        {"progressive grey", kGrey, true, false},
    };
    constexpr int kWidth = 8660, kHeight = 5774;
    const auto linear = StretchFilter::Linear, nearest = StretchFilter::Nearest;
    struct Images {
        const char* name;
        std::vector<ImageDemand> images;
    };
    const Images imageSets[] = {
        {"640 x 427 and 100 x 67", {{{640, 427}, false, linear}, {{100, 67}, false, linear}}},
        {"quick resize", {{{640, 427}, false, nearest}, {{100, 67}, false, nearest}}},
        {"original size", {{{kWidth, kHeight}, true, linear}, {{100, 67}, false, linear}}},
        {"thumbnail alone", {{{100, 67}, false, linear}}},
        {"stretched 16384 x 16384 thumbnail", {{{640, 480}, false, linear}, {{16384, 16384}, false, linear}}},
        {"nothing", {}},
    };
    for (const Kind& kind : kinds)
        for (const Images& set : imageSets)
            for (int scale = 1; scale <= jpeg::kFullScale; ++scale) {
                SCOPED_TRACE(std::string(kind.name) + ", " + set.name + ", scale " + std::to_string(scale));
                const jpeg::Header header = MakeHeader(kWidth, kHeight, kind.layout, kind.progressive, kind.multiScan);
                const uint64_t counted = PreparationBytes(header, scale, set.images);
                const uint64_t reckoned = Reckoned(header, scale, set.images);
                // libjpeg's rows of blocks and tables, the file buffer, the
                // resamplers' weights: small beside the buffers above.
                uint64_t widths = CeilDiv(uint64_t(kWidth) * scale, 8);
                for (const ImageDemand& image : set.images)
                    widths += uint64_t(image.size.width) + uint64_t(image.size.height);
                const uint64_t small = (uint64_t{1} << 20) + 256 * widths;
                EXPECT_GE(counted, reckoned);
                EXPECT_LE(counted, reckoned + small);
            }
}

// A source that cannot be read holds nothing but the images it is written
// as: a stretched one is its box, black.
TEST(PreparationBytes, ASourceThatCannotBeReadCountsItsImagesAlone)
{
    const std::vector<ImageDemand> stretched = {{{16384, 16384}, false, StretchFilter::Linear}};
    EXPECT_GE(PreparationBytes(jpeg::Header{}, jpeg::kFullScale, stretched), uint64_t{16384} * 16384 * 4);
    EXPECT_LT(PreparationBytes(jpeg::Header{}, jpeg::kFullScale, {}), uint64_t{1} << 20);
}

// ---- Against the memory a preparation really takes ----------------------------------

// Keeps what a preparation asks to hold, and how much memory the process
// held when it asked.
class RecordingGuard : public PreparationGuard {
public:
    void Admit(uint64_t bytes) override
    {
        admitted.push_back(bytes);
        residentAtAdmission = StatusBytes("VmRSS");
    }
    void Check() override {}
    std::vector<uint64_t> admitted;
    uint64_t residentAtAdmission = 0;
};

// In a child process, so that nothing else the tests did counts: the most
// memory making the job's images took beyond what the process held before,
// what it had taken when it asked to hold memory, and what it asked to hold;
// "" when it cannot be measured.
std::string MeasureMaking(const ImageJob& job)
{
    return RunInChild([&] {
        MakeImages(job, true, true); // every page of code it runs is in memory now
        malloc_trim(0);              // and memory freed since is the system's again
        if (!ResetPeak())
            return std::string();
        const uint64_t before = StatusBytes("VmRSS");
        RecordingGuard guard;
        const MadeImages made = MakeImages(job, true, true, &guard);
        const uint64_t peak = StatusBytes("VmHWM");
        if (guard.admitted.size() != 1)
            return std::string("admitted ") + std::to_string(guard.admitted.size()) + " times";
        return std::to_string(peak - before) + " " + std::to_string(guard.residentAtAdmission - before) + " " +
               std::to_string(guard.admitted.front());
    });
}

// What the budget admits covers what making the images really takes, and
// nothing large is taken before it is admitted: the count's own rules
// checked against the process's resident memory, for every kind of buffer
// that dominates.
TEST(PreparationBytes, CoversWhatMakingTheImagesTakes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps and pads what is freed";
#endif
    TempDir dir;
    auto write = [&](const std::string& name, const Bitmap32& image, bool progressive, bool multiScan,
                     const Layout& layout) {
        const int width = image.Width(), height = image.Height();
        Compression options{.width = width, .height = height, .progressive = progressive, .quality = 90, .scans = {}};
        for (const jpeg::Sampling& sampling : layout)
            options.sampling.emplace_back(sampling.horizontal, sampling.vertical);
        if (multiScan) // each component in a scan of its own
            for (int c = 0; c < static_cast<int>(layout.size()); ++c) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = c;
                scan.Se = DCTSIZE2 - 1;
                options.scans.push_back(scan);
            }
        files::WriteWholeFile(dir.File(name), Compress(options, RgbSamples(image)));
        return dir.File(name);
    };
    // Noise, whose file is as large as a photo's gets: a large photo at its
    // own size is mostly its file.
    Bitmap32 noise(3000, 2000);
    std::mt19937 random(5);
    std::generate_n(noise.Bits(), 3000 * 2000, [&] { return 0xFF000000 | (random() & 0xFFFFFF); });
    const std::string progressive = write("progressive.jpg", PhotoLike(3000, 2000, 3), true, false, k420);
    const std::string multiScan = write("multiscan.jpg", PhotoLike(2000, 1500, 4), false, true, k444);
    const std::string baseline = write("baseline.jpg", noise, false, false, k420);
    const std::string grey = write("small.jpg", PhotoLike(600, 450, 5), false, false, kGrey);
    struct Case {
        const char* name;
        ImageJob job;
    };
    const Case cases[] = {
        {"progressive, reduced", {progressive, 1, true, {100, 75}, true, false}},
        {"progressive, original size", {progressive, 4, true, {100, 75}, true, false}},
        {"a scan per component", {multiScan, 0, true, {100, 75}, true, false}},
        {"baseline, original size", {baseline, 4, true, {100, 75}, true, false}},
        {"stretched onto a large thumbnail", {grey, 1, false, {4000, 3000}, false, false}},
        {"unreadable, stretched onto a large thumbnail", {dir.File("missing.jpg"), 1, false, {4000, 3000}, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = MeasureMaking(c.job);
        if (result.empty())
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        std::istringstream figures(result);
        uint64_t taken = 0, takenBeforeAdmission = 0, admitted = 0;
        ASSERT_TRUE(figures >> taken >> takenBeforeAdmission >> admitted) << result;
        // The resident size grows by pages, and by 2 MiB at once where huge
        // pages are advised.
        EXPECT_LE(taken, admitted + (uint64_t{4} << 20)) << "taken " << taken << ", admitted " << admitted;
        EXPECT_LE(takenBeforeAdmission, uint64_t{1} << 20);
        EXPECT_GE(taken, uint64_t{8} << 20) << "the case takes too little to tell";
    }
}

} // namespace
