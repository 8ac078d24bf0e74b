#include "albumclasses.h"
#include "files.h"
#include "jpeg.h"
#include "libjpegfixture.h"
#include "photolike.h"
#include "preparation.h"
#include "registry.h"
#include "scriptedprompt.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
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

} // namespace
