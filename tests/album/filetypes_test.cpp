// Links, pipes and devices where the album reads and writes its files, as an
// unpacked archive or a shared folder may leave them.

#include "childprocess.h"
#include "colourschemes.h"
#include "files.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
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
    GeneratedFiles() : settings(dir.Str() + "/") { AddPhoto("Beach"); }

    // A whole run into `output`, in a child that ends after five seconds, so
    // that a write that waits for ever fails the test. Gives the number of
    // questions asked, or the failure.
    std::string RunInto(const std::string& output)
    {
        fs::create_directories(output);
        album.SetOutputDirectory(output);
        return RunInChild([&] {
            const Deadline deadline(5);
            RunImagePhase();
            RunPagePhase(settings);
            return std::to_string(prompt.questions.size());
        });
    }

    TGlobalSettings settings;
};

// The generated file replaces the link, pipe or device in its place; a link's
// target elsewhere keeps its bytes. Existing files are asked about as usual
// (main.css never is) and answered Yes.
TEST_F(GeneratedFiles, ReplaceWhatStandsInTheirPlaceAndWriteNothingElsewhere)
{
    ASSERT_EQ(RunInto(dir.File("clean")), "0");
    std::map<std::string, std::string> expected;
    for (const char* name : kGenerated)
        expected[name] = files::ReadWholeFile(dir.File("clean/Trip/") + name);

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
