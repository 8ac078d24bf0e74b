// Links, pipes and devices where the album reads and writes its files, as an
// unpacked archive or a shared folder may leave them.

#include "childprocess.h"
#include "colourschemes.h"
#include "files.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zendrik;
namespace fs = std::filesystem;

namespace {

// The message a failure gives, or "none".
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
        return "none";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Something planted where a file is looked for.
struct Planted {
    const char* what;
    std::function<void(const fs::path& place)> plant;
};

void PlantPipe(const fs::path& place)
{
    ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
}

// Every file a run of a one-photo album writes, under its album folder.
const char* const kGenerated[] = {"main.css", "index.html", "photos/photo1.jpg", "photos/thumb1.jpg",
                                  "photos/photo1.html"};

class GeneratedFiles : public SiteTest {
protected:
    enum class User { Root, Ordinary };

    GeneratedFiles() : settings(dir.Str() + "/") { AddPhoto("Beach"); }

    // A complete run into `output`, in a child that ends after five seconds,
    // so that a write that waits for ever fails the test. Gives the number of
    // questions asked, or the failure.
    std::string RunInto(const std::string& output, User user = User::Root)
    {
        fs::create_directories(output);
        album.SetOutputDirectory(output);
        return RunInChild([&] {
            if (user == User::Ordinary && !BecomeOrdinaryUser())
                return std::string("still root");
            const Deadline deadline(5);
            CompleteRun();
            return std::to_string(prompt.questions.size());
        });
    }

    // Every step of a run, ended as the wizard ends a complete run.
    void CompleteRun()
    {
        RunImagePhase();
        RunPagePhase(settings);
        album.RemoveStaleTempFiles();
    }

    // The bytes of each generated file of a run into a fresh folder.
    std::map<std::string, std::string> CleanRun()
    {
        EXPECT_EQ(RunInto(dir.File("clean")), "0");
        std::map<std::string, std::string> bytes;
        for (const char* name : kGenerated)
            bytes[name] = files::ReadWholeFile(dir.File("clean/Trip/") + name);
        return bytes;
    }

    TGlobalSettings settings;
};

// The generated file replaces the link, pipe or device in its place; a link's
// target elsewhere keeps its bytes. Existing files are asked about as usual
// (main.css never is) and answered Yes.
TEST_F(GeneratedFiles, ReplaceWhatStandsInTheirPlaceAndWriteNothingElsewhere)
{
    std::map<std::string, std::string> expected = CleanRun();

    fs::create_directory(dir.Path() / "elsewhere");
    dir.Write("elsewhere/victim.txt", "victim");
    const fs::path victim = dir.Path() / "elsewhere" / "victim.txt";
    const Planted plants[] = {
        {"a link to a file elsewhere", [&](const fs::path& place) { fs::create_symlink(victim, place); }},
        {"a pipe", PlantPipe},
        {"a link to a device", [](const fs::path& place) { fs::create_symlink("/dev/null", place); }},
    };
    int run = 0;
    for (const Planted& planted : plants) {
        for (const std::string name : kGenerated) {
            SCOPED_TRACE(name + " is " + planted.what);
            const std::string output = dir.File("run" + std::to_string(++run));
            const fs::path albumFolder = fs::path(output) / "Trip";
            fs::create_directories(albumFolder / "photos");
            planted.plant(albumFolder / name);
            prompt = name == "main.css" ? ScriptedPrompt{} : ScriptedPrompt{OverwriteAnswer::Yes};

            EXPECT_EQ(RunInto(output), name == "main.css" ? "0" : "1");
            EXPECT_EQ(fs::symlink_status(albumFolder / name).type(), fs::file_type::regular);
            EXPECT_EQ(files::ReadWholeFile((albumFolder / name).string()), expected[name]);
            EXPECT_EQ(dir.Read("elsewhere/victim.txt"), "victim");
            EXPECT_EQ(FileNames(dir.Path() / "elsewhere"), std::set<std::string>{"victim.txt"});
        }
    }
}

// Runs ended by force (as kill -9 ends them) leave their temporary files in
// the photo folder and the album folder; the next complete run removes them
// all and writes the site as ever.
TEST_F(GeneratedFiles, ACompleteRunLeavesNoTemporaryFileThatKilledRunsLeft)
{
    const std::map<std::string, std::string> expected = CleanRun();
    const std::string output = dir.File("out");
    const fs::path albumFolder = fs::path(output) / "Trip";
    ASSERT_EQ(RunInto(output), "0");
    // A photo without its source gets empty images: the first file to stop
    // at is its page, in the photo folder. A run's last step stops at main.css.
    const std::function<void()> wholeRun = [&] {
        RunImagePhase();
        RunPagePhase(settings);
    };
    const std::function<void()> lastStep = [&] { album.GenerateIndex(settings); };
    for (const auto& steps : {wholeRun, wholeRun, lastStep}) {
        prompt = ScriptedPrompt{OverwriteAnswer::YesToAll, OverwriteAnswer::YesToAll};
        ChildProcess run([&] {
            StopAtFileSize(100);
            steps();
            return std::string("not stopped");
        });
        ASSERT_TRUE(run.WaitUntilStopped());
        run.Kill();
        run.Wait();
    }
    ASSERT_EQ(TempFiles(albumFolder / "photos").size(), 2u);
    ASSERT_EQ(TempFiles(albumFolder).size(), 1u);

    prompt = ScriptedPrompt{OverwriteAnswer::YesToAll, OverwriteAnswer::YesToAll};
    EXPECT_EQ(RunInto(output), "2");
    EXPECT_TRUE(TempFiles(albumFolder).empty());
    EXPECT_TRUE(TempFiles(albumFolder / "photos").empty());
    for (const char* name : kGenerated)
        EXPECT_EQ(files::ReadWholeFile((albumFolder / name).string()), expected.at(name)) << name;
}

// Each run ends by removing the temporary files it finds left behind; it
// must not take those of the other, which is still at work.
TEST_F(GeneratedFiles, TwoRunsIntoOneFolderAtOnceBothEndWithoutAnError)
{
    for (const char* title : {"Harbour", "Market", "Hills"})
        AddPhoto(title);
    const std::string output = dir.File("out");
    fs::create_directories(output);
    album.SetOutputDirectory(output);
    auto runs = [&] {
        for (int round = 0; round < 30; ++round) {
            prompt = ScriptedPrompt{OverwriteAnswer::YesToAll, OverwriteAnswer::YesToAll};
            CompleteRun();
        }
        return std::string("none");
    };
    ChildProcess first(runs);
    ChildProcess second(runs);
    EXPECT_EQ(first.Wait(), "none");
    EXPECT_EQ(second.Wait(), "none");
    EXPECT_TRUE(TempFiles(fs::path(output) / "Trip").empty());
    EXPECT_TRUE(TempFiles(fs::path(output) / "Trip" / "photos").empty());
}

// An album folder and photo folder that take no new file, as the user
// "nobody" sees them, with old files nobody may write: the run writes each
// of them in place. A link there is still never followed: the run stops at
// it, and the file it names keeps its bytes.
TEST_F(GeneratedFiles, AFolderThatTakesNoNewFileIsRegeneratedInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::map<std::string, std::string> expected = CleanRun();
    const fs::path albumFolder = dir.Path() / "readonly" / "Trip";
    fs::create_directories(albumFolder / "photos");
    fs::create_directory(dir.Path() / "elsewhere");
    auto nobodys = [](const fs::path& path, fs::perms mode) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        fs::permissions(path, mode);
    };
    std::map<std::string, ino_t> inodes;
    for (const char* name : kGenerated) {
        std::ofstream(albumFolder / name) << "an older version";
        nobodys(albumFolder / name, fs::perms(0644));
        struct stat st {};
        ::stat((albumFolder / name).c_str(), &st);
        inodes[name] = st.st_ino;
    }
    nobodys(albumFolder / "photos", fs::perms(0555));
    nobodys(albumFolder, fs::perms(0555));

    prompt = ScriptedPrompt{OverwriteAnswer::YesToAll, OverwriteAnswer::YesToAll};
    EXPECT_EQ(RunInto(albumFolder.parent_path().string(), User::Ordinary), "2");
    for (const char* name : kGenerated) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files::ReadWholeFile((albumFolder / name).string()), expected.at(name));
        struct stat st {};
        ::stat((albumFolder / name).c_str(), &st);
        EXPECT_EQ(st.st_ino, inodes[name]);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }

    // The album's copy, which Finish saves there first, is rewritten alike.
    const fs::path copy = albumFolder / "Trip.alb";
    fs::permissions(albumFolder, fs::perms::all);
    std::ofstream(copy) << "[Settings]\r\nAlbumTitle=Older\r\n";
    nobodys(copy, fs::perms(0644));
    nobodys(albumFolder, fs::perms(0555));
    struct stat copyBefore {};
    ::stat(copy.c_str(), &copyBefore);
    EXPECT_EQ(RunInChild([&] {
                  if (!BecomeOrdinaryUser())
                      return std::string("still root");
                  album.SaveToFile(copy.string(), files::DocumentKind::Site);
                  return std::string("saved");
              }),
              "saved");
    struct stat copyAfter {};
    ::stat(copy.c_str(), &copyAfter);
    EXPECT_EQ(copyAfter.st_ino, copyBefore.st_ino);
    EXPECT_NE(dir.Read("readonly/Trip/Trip.alb").find("AlbumTitle=Trip\r\n"), std::string::npos);

    dir.Write("elsewhere/victim.txt", "victim");
    nobodys(dir.Path() / "elsewhere" / "victim.txt", fs::perms(0666));
    fs::remove(albumFolder / "photos" / "photo1.html");
    fs::create_symlink(dir.Path() / "elsewhere" / "victim.txt", albumFolder / "photos" / "photo1.html");
    prompt = ScriptedPrompt{OverwriteAnswer::YesToAll, OverwriteAnswer::YesToAll};
    EXPECT_EQ(RunInto(albumFolder.parent_path().string(), User::Ordinary),
              "exception: Cannot create file \"" + (albumFolder / "photos" / "photo1.html").string()
                  + "\". Permission denied");
    EXPECT_EQ(dir.Read("elsewhere/victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(albumFolder / "photos" / "photo1.html"));
}

// Every file and folder below a folder, with the bytes of each file, so that
// a change anywhere in it shows; a file's time of change is part of it.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink() || !entry.is_regular_file()) {
            entries[name] = "(not a regular file)";
            continue;
        }
        entries[name] = files::ReadWholeFile(entry.path().string()) + " changed at " +
                        std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return entries;
}

// A file that was last changed an hour ago, so that any later write shows in
// its time of change.
void WriteOldFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The album's copy in its folder is part of the site, from the run's save of
// it to every later save until the album's file name changes (a planted link
// or second name at its name would otherwise send the user's next save into
// anyone's album file): whatever stands in its place is replaced by the
// album's own text, and nothing it leads to, or shares its bytes with, is
// read, merged, waited for or changed.
TEST_F(GeneratedFiles, TheAlbumCopyReplacesWhatStandsInItsPlaceAndReadsNothingThroughIt)
{
    album.SaveToFile(dir.File("fresh.alb"));
    const std::string expected = dir.Read("fresh.alb");

    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    WriteOldFile(elsewhere / "notes.txt", "[Settings]\r\nAlbumTitle=Secret\r\n\r\n[Diary]\r\nDear=diary\r\n");
    const Planted plants[] = {
        {"a link to a file elsewhere", [&](const fs::path& place) { fs::create_symlink(elsewhere / "notes.txt", place); }},
        {"a relative link", [](const fs::path& place) { fs::create_symlink("../../elsewhere/notes.txt", place); }},
        {"a dangling link", [&](const fs::path& place) { fs::create_symlink(elsewhere / "new.txt", place); }},
        {"a pipe", PlantPipe},
        {"a link to an endless device", [](const fs::path& place) { fs::create_symlink("/dev/zero", place); }},
        {"a hard link to a file elsewhere",
         [&](const fs::path& place) { fs::create_hard_link(elsewhere / "notes.txt", place); }},
    };
    // Planted before the run saves the copy, or after it and before the
    // main window's next Save.
    struct Save {
        const char* when;
        std::function<void(const fs::path& copy, const Planted& planted)> prepare;
        std::function<void(const fs::path& copy)> save;
    };
    const Save saves[] = {
        {"the run's save", [](const fs::path& copy, const Planted& planted) { planted.plant(copy); },
         [&](const fs::path& copy) { album.SaveToFile(copy.string(), files::DocumentKind::Site); }},
        {"a later save",
         [&](const fs::path& copy, const Planted& planted) {
             album.SaveToFile(copy.string(), files::DocumentKind::Site);
             fs::remove(copy);
             planted.plant(copy);
             album.SetSaved(false);
         },
         [&](const fs::path&) { album.Save(); }},
    };
    const auto before = Snapshot(elsewhere);
    int run = 0;
    for (const Save& save : saves) {
        for (const Planted& planted : plants) {
            SCOPED_TRACE(std::string(save.when) + ", " + planted.what);
            const fs::path albumFolder = dir.Path() / ("run" + std::to_string(++run)) / "Trip";
            fs::create_directories(albumFolder);
            const fs::path copy = albumFolder / "Trip.alb";
            save.prepare(copy, planted);

            std::string result = RunInChild([&] {
                const Deadline deadline(5);
                const MemoryGrowthLimit memory(256 << 20);
                const std::string error = ErrorOf([&] { save.save(copy); });
                return error + (album.GetSaved() ? " (saved)" : " (unsaved)");
            });
            EXPECT_EQ(result, "none (saved)");
            EXPECT_EQ(fs::symlink_status(copy).type(), fs::file_type::regular);
            EXPECT_EQ(files::ReadWholeFile(copy.string()), expected);
            EXPECT_EQ(Snapshot(elsewhere), before);
            EXPECT_EQ(FileNames(albumFolder), std::set<std::string>{"Trip.alb"}) << "nothing is left behind";
        }
    }
}

// An older copy that is a regular file is read and merged as any album file
// is. The copy becomes the album's file, and stays the site's: a later save
// of it replaces a link planted there, and the file it led to keeps its bytes.
TEST_F(GeneratedFiles, AnOlderAlbumCopyIsMergedAndTheCopyBecomesTheAlbumsFile)
{
    fs::create_directories(dir.Path() / "site" / "Trip");
    const std::string copy = dir.File("site/Trip/Trip.alb");
    dir.Write("site/Trip/Trip.alb", "[Settings]\r\nAlbumTitle=Old\r\n\r\n[Notes]\r\nKept=yes\r\n");
    ASSERT_FALSE(album.GetSaved());

    album.SaveToFile(copy, files::DocumentKind::Site);
    EXPECT_EQ(album.GetFileName(), copy);
    EXPECT_TRUE(album.GetSaved());
    const std::string merged = files::ReadWholeFile(copy);
    EXPECT_NE(merged.find("AlbumTitle=Trip\r\n"), std::string::npos);
    EXPECT_NE(merged.find("[Notes]\r\nKept=yes\r\n"), std::string::npos);

    fs::remove(copy);
    dir.Write("mine.alb", "");
    fs::create_symlink(dir.File("mine.alb"), copy);
    album.Save();
    EXPECT_EQ(fs::symlink_status(copy).type(), fs::file_type::regular);
    EXPECT_NE(files::ReadWholeFile(copy).find("AlbumTitle=Trip\r\n"), std::string::npos);
    EXPECT_EQ(dir.Read("mine.alb"), "");

    // A copy that cannot be written changes no saved flag.
    fs::remove(copy);
    fs::create_directory(copy);
    album.SetTitle("Changed");
    EXPECT_EQ(ErrorOf([&] { album.SaveToFile(copy, files::DocumentKind::Site); }),
              "Cannot create file \"" + copy + "\". Is a directory");
    EXPECT_FALSE(album.GetSaved());
}

// The album folder itself swapped for a link or a file after the run: a later
// save is refused, saying what stands there, and writes nothing anywhere.
TEST_F(GeneratedFiles, ALaterSaveRefusesAnAlbumFolderThatIsNoLongerAFolder)
{
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    WriteOldFile(elsewhere / "Trip.alb", "[Settings]\r\n");
    struct Case {
        const char* what;
        std::function<void(const fs::path& place)> plant;
        std::string why;
    };
    const Case cases[] = {
        {"a link to a folder elsewhere",
         [&](const fs::path& place) { fs::create_directory_symlink(elsewhere, place); },
         "it is a symbolic link, and the album folder and its photo folder must be real folders."},
        {"a file", [](const fs::path& place) { std::ofstream(place) << "a file"; }, "it is not a folder."},
    };
    const auto before = Snapshot(elsewhere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path albumFolder = dir.Path() / "site" / "Trip";
        fs::remove_all(dir.Path() / "site");
        fs::create_directories(albumFolder);
        const std::string copy = (albumFolder / "Trip.alb").string();
        album.SaveToFile(copy, files::DocumentKind::Site);
        fs::rename(albumFolder, dir.Path() / "site" / "moved");
        c.plant(albumFolder);
        const auto moved = Snapshot(dir.Path() / "site" / "moved");
        album.SetSaved(false);

        EXPECT_EQ(ErrorOf([&] { album.Save(); }), "Cannot save the album into \"" + albumFolder.string() + "\": " + c.why);
        EXPECT_FALSE(album.GetSaved());
        EXPECT_EQ(album.GetFileName(), copy);
        EXPECT_EQ(Snapshot(elsewhere), before);
        EXPECT_EQ(Snapshot(dir.Path() / "site" / "moved"), moved);
    }
}

// The copy's rules end when the album's file name changes: a link the user
// made to an album file of theirs, chosen by Save As or Open, is saved
// through as any of the user's documents, and stays a link.
TEST_F(GeneratedFiles, TheCopysRulesEndWhenTheAlbumsFileNameChanges)
{
    struct Case {
        const char* how;
        std::function<void(TAlbum& album, const std::string& link)> name;
    };
    const Case cases[] = {
        {"save as", [](TAlbum& album, const std::string& link) { album.SaveToFile(link); }},
        {"open",
         [](TAlbum& album, const std::string& link) {
             album.SetFileName(link);
             album.Load();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove_all(dir.Path() / "site");
        fs::create_directories(dir.Path() / "site" / "Trip");
        album.SaveToFile(dir.File("site/Trip/Trip.alb"), files::DocumentKind::Site);
        ASSERT_EQ(album.GetFileKind(), files::DocumentKind::Site);
        fs::create_directories(dir.Path() / "albums");
        dir.Write("albums/mine.alb", "[Settings]\r\nAlbumTitle=Mine\r\n\r\n[Notes]\r\nKept=yes\r\n");
        const std::string link = dir.File("mine.alb");
        fs::remove(link);
        fs::create_symlink("albums/mine.alb", link);

        c.name(album, link);
        EXPECT_EQ(album.GetFileKind(), files::DocumentKind::User);
        album.SetTitle("Trip");
        album.Save();
        EXPECT_TRUE(fs::is_symlink(link));
        const std::string saved = dir.Read("albums/mine.alb");
        EXPECT_NE(saved.find("AlbumTitle=Trip\r\n"), std::string::npos);
        EXPECT_NE(saved.find("[Notes]\r\nKept=yes\r\n"), std::string::npos);
    }
}

// ------------------------------------------------------ the site's folders

// How a step refuses to write into `folder`.
std::string Refusal(const fs::path& folder, const std::string& why)
{
    return "Cannot generate the album into \"" + folder.string() + "\": " + why;
}
const std::string kIsALink =
    "it is a symbolic link, and the album folder and its photo folder must be real folders.";
const std::string kNotAFolder = "it is not a folder.";

// A one-photo album titled "Trip" that generates into `output` and keeps its
// photos in the sub-folder the registry names.
class SiteFolderAlbum {
public:
    SiteFolderAlbum(const fs::path& output, const std::string& photoFolder) : settings(output.string() + "/")
    {
        registry.WriteValue("Settings", "DefaultPhotoDirectory", photoFolder);
        album = std::make_unique<TAlbum>(registry);
        album->SetOutputDirectory(output.string());
        album->SetTitle("Trip");
        album->SetOverwritePrompt(&prompt);
        album->GetPhotographs().Add(std::make_unique<TPhotograph>())->SetFileName(output.string() + "/none.jpg");
    }
    fs::path AlbumFolder() const { return album->GetAlbumDirectory(); }

    // The run as far as its page phase: the album folder, as Finish makes
    // it, and the image step.
    void GenerateImages()
    {
        fs::create_directories(AlbumFolder());
        album->ResetOverwritePrompts();
        album->GeneratePhotograph(0);
        album->BeginPageGeneration();
    }

    MemoryRegistryKey registry;
    ScriptedPrompt prompt;
    TGlobalSettings settings;
    std::unique_ptr<TAlbum> album;
};

// The album folder and its photo folder, at every level of a nested name,
// are the run's own: a link or anything but a folder in their place stops
// every step that writes into them, naming it, before anything is written,
// and nothing a link leads to is touched. The index step writes into the
// album folder only.
TEST(SiteFolders, ALinkOrNoFolderInTheirPlaceStopsEveryStepThatWritesIntoThem)
{
    struct Case {
        const char* photoFolder; // as the registry names it
        const char* place;       // below the album folder, or the album folder itself
        const std::string& why;
        std::function<void(const fs::path& place, const fs::path& elsewhere)> plant;
    };
    const auto linkElsewhere = [](const fs::path& place, const fs::path& elsewhere) {
        fs::create_symlink(elsewhere, place);
    };
    const Case cases[] = {
        {"photos", "", kIsALink, linkElsewhere},
        {"photos", "photos", kIsALink, linkElsewhere},
        {"photos", "photos", kIsALink,
         [](const fs::path& place, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "new", place); }},
        {"pics/big", "pics", kIsALink, linkElsewhere},
        {"pics/big", "pics/big", kIsALink, linkElsewhere},
        {"pics/big/", "pics/big", kIsALink, linkElsewhere},
        {"photos", "", kNotAFolder, [](const fs::path& place, const fs::path&) { PlantPipe(place); }},
        {"photos", "photos", kNotAFolder,
         [](const fs::path& place, const fs::path&) { std::ofstream(place) << "a file"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.photoFolder) + ": " + c.why + " at '" + c.place + "'");
        TempDir dir;
        const fs::path elsewhere = dir.Path() / "elsewhere";
        fs::create_directories(elsewhere / "big");
        WriteOldFile(elsewhere / "victim.txt", "victim");
        SiteFolderAlbum site(dir.Path() / "out", c.photoFolder);
        const bool albumFolder = *c.place == '\0';
        const fs::path place = albumFolder ? site.AlbumFolder() : site.AlbumFolder() / c.place;
        fs::create_directories(place.parent_path());
        c.plant(place, elsewhere);
        const auto elsewhereBefore = Snapshot(elsewhere);
        const auto outputBefore = Snapshot(dir.Path() / "out");

        EXPECT_EQ(ErrorOf([&] { site.album->GeneratePhotograph(0); }), Refusal(place, c.why));
        EXPECT_EQ(ErrorOf([&] { site.album->GeneratePhotoPage(0, 0); }), Refusal(place, c.why));
        if (albumFolder) {
            EXPECT_EQ(ErrorOf([&] { site.album->GenerateIndex(site.settings); }), Refusal(place, c.why));
        }
        EXPECT_EQ(Snapshot(elsewhere), elsewhereBefore);
        EXPECT_EQ(Snapshot(dir.Path() / "out"), outputBefore);
        EXPECT_TRUE(site.prompt.questions.empty());
    }
}

// A link may take a folder's place while a run is under way: each step looks
// again.
TEST(SiteFolders, ALinkPlantedBetweenStepsStopsTheNextStep)
{
    TempDir dir;
    SiteFolderAlbum site(dir.Path() / "out", "photos");
    site.GenerateImages();

    // The photo folder moves away, and a link to it takes its place.
    const fs::path photos = site.AlbumFolder() / "photos";
    fs::rename(photos, dir.Path() / "moved photos");
    fs::create_symlink(dir.Path() / "moved photos", photos);
    const auto moved = Snapshot(dir.Path() / "moved photos");
    EXPECT_EQ(ErrorOf([&] { site.album->GeneratePhotoPage(0, 0); }), Refusal(photos, kIsALink));
    EXPECT_EQ(Snapshot(dir.Path() / "moved photos"), moved);

    // Then the whole album folder.
    fs::rename(site.AlbumFolder(), dir.Path() / "moved album");
    fs::create_symlink(dir.Path() / "moved album", site.AlbumFolder());
    EXPECT_EQ(ErrorOf([&] { site.album->GenerateIndex(site.settings); }),
              Refusal(site.AlbumFolder(), kIsALink));
    EXPECT_FALSE(fs::exists(dir.Path() / "moved album" / "main.css"));
    EXPECT_FALSE(fs::exists(dir.Path() / "moved album" / "index.html"));
}

// Answers the overwrite question from a script, after acting as another
// program may while the question is open.
class ActingPrompt : public ScriptedPrompt {
public:
    ActingPrompt(OverwriteAnswer answer, std::function<void()> act) : ScriptedPrompt{answer}, FAct(std::move(act)) {}
    OverwriteAnswer Ask(const std::string& text) override
    {
        FAct();
        return ScriptedPrompt::Ask(text);
    }

private:
    std::function<void()> FAct;
};

// Moves the folder away and puts a link to `target` in its place.
void SwapForLink(const fs::path& folder, const fs::path& target)
{
    fs::rename(folder, folder.string() + ".real");
    fs::create_directory_symlink(target, folder);
}

// A folder swapped for a link while a step's question is open, whatever the
// answer, sends nothing of that step or the next one where the link leads:
// the step opens its folders again after the answer and refuses the link.
TEST(SiteFolders, AFolderSwappedForALinkWhileAQuestionIsOpenTakesNothingOutside)
{
    struct Case {
        const char* step;
        bool photoFolder; // else the album folder is swapped
        std::function<void(SiteFolderAlbum&)> run;
    };
    const Case cases[] = {
        {"image step", true, [](SiteFolderAlbum& site) { site.album->GeneratePhotograph(0); }},
        {"photo page", true, [](SiteFolderAlbum& site) { site.album->GeneratePhotoPage(0, 0); }},
        {"index page", false, [](SiteFolderAlbum& site) { site.album->GenerateIndex(site.settings); }},
    };
    for (const Case& c : cases) {
        for (OverwriteAnswer answer : {OverwriteAnswer::Yes, OverwriteAnswer::YesToAll, OverwriteAnswer::No}) {
            SCOPED_TRACE(std::string(c.step) + ", answer " + std::to_string(static_cast<int>(answer)));
            TempDir dir;
            SiteFolderAlbum site(dir.Path() / "out", "photos");
            site.GenerateImages();
            site.album->GeneratePhotoPage(0, 0);
            site.album->GenerateIndex(site.settings);

            // Where the link leads: files under the site's names, which must
            // keep their bytes, and no new ones, and one under the name a
            // killed run leaves, which the sweep must not take.
            const fs::path elsewhere = dir.Path() / "elsewhere";
            fs::create_directories(elsewhere);
            for (const char* name : {"photo1.jpg", "thumb1.jpg", "photo1.html", "index.html", "main.css",
                                     ".zendrik-0123abcd.tmp"})
                WriteOldFile(elsewhere / name, "victim");
            const auto before = Snapshot(elsewhere);
            const fs::path swapped = c.photoFolder ? site.AlbumFolder() / "photos" : site.AlbumFolder();
            ActingPrompt prompt(answer, [&] { SwapForLink(swapped, elsewhere); });
            site.album->SetOverwritePrompt(&prompt);
            site.album->BeginPageGeneration();

            EXPECT_EQ(ErrorOf([&] { c.run(site); }), Refusal(swapped, kIsALink));
            EXPECT_EQ(prompt.questions.size(), 1u);
            EXPECT_EQ(ErrorOf([&] { site.album->GeneratePhotoPage(0, 0); }), Refusal(swapped, kIsALink));
            site.album->RemoveStaleTempFiles();
            EXPECT_EQ(Snapshot(elsewhere), before);
        }
    }
}

// Finish asks before it saves the album copy; when the album folder has
// become a link meanwhile, the look after the answer refuses it. A link or a
// file that takes the folder's place after that look, just before the copy
// is saved, is refused as clearly: the save says what stands there, and
// reads and writes nothing where a link leads.
TEST(SiteFolders, AnAlbumFolderThatBecameALinkKeepsTheAlbumCopyOutOfItsTarget)
{
    TempDir dir;
    SiteFolderAlbum site(dir.Path() / "out", "photos");
    fs::create_directories(site.AlbumFolder());
    site.album->CheckSiteFolders();
    const fs::path victim = dir.Path() / "victim";
    fs::create_directories(victim);
    WriteOldFile(victim / "Trip.alb", "[Settings]\r\nAlbumTitle=Secret\r\n\r\n[Diary]\r\nDear=diary\r\n");
    const auto before = Snapshot(victim);
    SwapForLink(site.AlbumFolder(), victim);

    EXPECT_EQ(ErrorOf([&] { site.album->CheckSiteFolders(); }), Refusal(site.AlbumFolder(), kIsALink));
    const std::string copy = (site.AlbumFolder() / "Trip.alb").string();
    EXPECT_EQ(ErrorOf([&] { site.album->SaveToFile(copy, files::DocumentKind::Site); }),
              Refusal(site.AlbumFolder(), kIsALink));
    EXPECT_EQ(Snapshot(victim), before);

    fs::remove(site.AlbumFolder());
    std::ofstream(site.AlbumFolder()) << "a file";
    EXPECT_EQ(ErrorOf([&] { site.album->SaveToFile(copy, files::DocumentKind::Site); }),
              Refusal(site.AlbumFolder(), kNotAFolder));
    EXPECT_EQ(files::ReadWholeFile(site.AlbumFolder().string()), "a file");
}

// The sweep after a run removes what killed runs left in the site's own
// folders, and nothing where a link planted in a folder's place leads.
TEST(SiteFolders, TheSweepNeverFollowsALinkInAFoldersPlace)
{
    TempDir dir;
    SiteFolderAlbum site(dir.Path() / "out", "photos");
    fs::create_directories(site.AlbumFolder());
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string left = ".zendrik-0123abcd.tmp"; // as a killed run leaves it
    WriteOldFile(elsewhere / left, "not the site's");
    WriteOldFile(site.AlbumFolder() / left, "left by a killed run");
    fs::create_directory_symlink(elsewhere, site.AlbumFolder() / "photos");

    site.album->RemoveStaleTempFiles();
    EXPECT_TRUE(TempFiles(site.AlbumFolder()).empty());
    EXPECT_EQ(TempFiles(elsewhere), std::set<std::string>{left});
}

// The output folder is the user's choice, and it and its parents may be links:
// the album folder goes where they lead.
TEST(SiteFolders, AnOutputFolderThatIsALinkIsUsedAsChosen)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "disk" / "www");
    fs::create_symlink(dir.Path() / "disk", dir.Path() / "mounted");
    fs::create_symlink("www", dir.Path() / "disk" / "site");
    SiteFolderAlbum site(dir.Path() / "mounted" / "site", "photos");
    site.album->CheckSiteFolders();
    site.GenerateImages();
    site.album->GeneratePhotoPage(0, 0);
    site.album->GenerateIndex(site.settings);

    EXPECT_EQ(FileNames(dir.Path() / "disk" / "www" / "Trip"),
              (std::set<std::string>{"index.html", "main.css", "photos"}));
    EXPECT_EQ(FileNames(dir.Path() / "disk" / "www" / "Trip" / "photos"),
              (std::set<std::string>{"photo1.html", "photo1.jpg", "thumb1.jpg"}));
}

// What the program does with each of its documents, and the failure that a
// document which cannot be read or replaced gives first.
struct DocumentAction {
    const char* action;
    const char* document;
    const char* failure;
    std::function<void(const std::string& folder, TGlobalSettings& settings)> act;
};

std::vector<DocumentAction> DocumentActions(MemoryRegistryKey& registry)
{
    return {
        {"open the album", "album.alb", "Cannot read file",
         [&](const std::string& folder, TGlobalSettings&) {
             TAlbum album(registry);
             album.SetFileName(folder + "album.alb");
             album.Load();
         }},
        {"save the album", "album.alb", "Cannot read file",
         [&](const std::string& folder, TGlobalSettings&) {
             TAlbum(registry).SaveToFile(folder + "album.alb");
         }},
        {"load the schemes", "schemes.ini", "Cannot read file",
         [](const std::string& folder, TGlobalSettings&) { TColourSchemes(folder + "schemes.ini").Load(); }},
        {"save the schemes", "schemes.ini", "Cannot read file",
         [](const std::string& folder, TGlobalSettings&) { TColourSchemes(folder + "schemes.ini").Save(); }},
        {"load the template", "stylesheet.template", "Cannot read file",
         [](const std::string& folder, TGlobalSettings&) { TGlobalSettings settings(folder); }},
        {"save the template", "stylesheet.template", "Cannot create file",
         [](const std::string&, TGlobalSettings& settings) { settings.SaveStylesheet(); }},
    };
}

const char* const kDocuments[] = {"album.alb", "schemes.ini", "stylesheet.template"};

// A pipe or an endless device in a document's place is refused at once,
// naming the document, and stays as it was.
TEST(Documents, ThatAreNoRegularFilesAreRefusedAtOnce)
{
    MemoryRegistryKey registry;
    const Planted plants[] = {
        {"a pipe", PlantPipe},
        {"a link to an endless device", [](const fs::path& place) { fs::create_symlink("/dev/zero", place); }},
    };
    TempDir dir;
    for (const Planted& planted : plants) {
        const std::string folder = dir.File(planted.what) + "/";
        fs::create_directory(folder);
        TGlobalSettings settings(folder); // before the template's place is taken
        for (const char* document : kDocuments)
            planted.plant(folder + document);

        for (const DocumentAction& c : DocumentActions(registry)) {
            SCOPED_TRACE(std::string(c.action) + " from " + planted.what);
            const fs::file_type type = fs::symlink_status(folder + c.document).type();
            std::string result = RunInChild([&] {
                const Deadline deadline(5);
                const MemoryGrowthLimit memory(256 << 20);
                return ErrorOf([&] { c.act(folder, settings); });
            });
            EXPECT_EQ(result, std::string(c.failure) + " \"" + folder + c.document + "\". Not a regular file");
            EXPECT_EQ(fs::symlink_status(folder + c.document).type(), type);
        }
        EXPECT_EQ(FileNames(folder), (std::set<std::string>{"album.alb", "schemes.ini", "stylesheet.template"}));
    }
}

// A document far larger than any real one, as a damaged disk or a mistaken
// link may give, is refused before it is read: neither the time nor the
// memory to read it is spent. Saving reads the old file first, so it is
// refused too, except where the document is only written.
TEST(Documents, LargerThanTheCeilingAreRefusedBeforeTheyAreRead)
{
    MemoryRegistryKey registry;
    TempDir dir;
    const std::string folder = dir.Str() + "/";
    TGlobalSettings settings(folder);
    constexpr off_t kHundredGigabytes = off_t{100} << 30;
    for (const char* document : kDocuments) {
        dir.Write(document, "");
        ASSERT_EQ(::truncate((folder + document).c_str(), kHundredGigabytes), 0);
    }
    for (const DocumentAction& c : DocumentActions(registry)) {
        if (std::string(c.failure) != "Cannot read file")
            continue;
        SCOPED_TRACE(c.action);
        std::string result = RunInChild([&] {
            const Deadline deadline(5);
            const MemoryGrowthLimit memory(256 << 20);
            return ErrorOf([&] { c.act(folder, settings); });
        });
        EXPECT_EQ(result, "Cannot read file \"" + folder + c.document + "\". File too large");
        EXPECT_EQ(fs::file_size(folder + c.document), static_cast<std::uintmax_t>(kHundredGigabytes));
    }
}

} // namespace
