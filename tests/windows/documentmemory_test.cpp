// Documents of millions of lines that the program keeps little of: each is
// read in a child whose memory may grow by far less than one record per line
// would take, but comfortably more than the document's own bytes need.

#include "albumclasses.h"
#include "childprocess.h"
#include "colourschemes.h"
#include "registry.h"
#include "tempdir.h"
#include "tips.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace zendrik;

namespace {

constexpr std::size_t kDocumentBytes = 12 << 20;
constexpr rlim_t kMemoryGrowth = 192 << 20;

// `head`, then `line` repeated to about kDocumentBytes.
std::string Junk(const std::string& head, const std::string& line)
{
    std::string text = head;
    text.reserve(kDocumentBytes + line.size());
    while (text.size() < kDocumentBytes)
        text += line;
    return text;
}

std::string LoadAlbum(const std::string& path)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetFileName(path);
    album.Load();
    return std::to_string(album.GetPhotoCount()) + " photos";
}

std::string LoadSchemes(const std::string& path)
{
    TColourSchemes schemes(path);
    schemes.Load();
    return std::to_string(schemes.Schemes().size()) + " schemes";
}

std::string ReadFirstTip(const std::string& path)
{
    TTips tips(path, -1);
    return tips.NextTip();
}

// The template is read under its fixed name in the program's folder; main.css
// is made from it as the index step makes it.
std::string GenerateStylesheet(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const TGlobalSettings settings(folder.string() + "/");
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetOutputDirectory(folder.string());
    album.SetTitle("Site");
    std::filesystem::create_directory(album.GetAlbumDirectory());
    album.GenerateIndex(settings);
    return std::to_string(settings.GetStylesheet().size()) + " lines, main.css " +
           std::to_string(std::filesystem::file_size(album.GetAlbumDirectory() + "/main.css")) + " bytes";
}

TEST(DocumentMemory, LinesThatAreNotKeptCostNothingLasting)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator pads every block it hands out";
#endif
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::function<std::string(const std::string&)> read;
        std::string result;
    };
    const Case cases[] = {
        {"album: a huge count, then empty keys", "a.alb", Junk("[Photographs]\r\nCount=2147483647\r\n", "=\n"),
         LoadAlbum, "1000 photos"},
        {"album: lines without an equals sign", "a.alb", Junk("[Photographs]\r\nCount=5\r\n", "x\n"), LoadAlbum,
         "5 photos"},
        {"album: one section name over and over", "a.alb", Junk("", "[a]\n"), LoadAlbum, "0 photos"},
        {"album: two section names in turn", "a.alb", Junk("", "[a]\n[b]\nk=v\n"), LoadAlbum, "0 photos"},
        {"album: two keys in turn", "a.alb", Junk("[Photographs]\r\nCount=2\r\n", "a=1\nb=2\n"), LoadAlbum,
         "2 photos"},
        {"schemes: a huge count, then one key over and over", "schemes.ini",
         Junk("[Schemes]\r\nNumSchemes=2147483647\r\n", "a=\n"), LoadSchemes, "1000 schemes"},
        {"tips: the tip, then empty keys", "tips.ini", Junk("[Info]\r\nCount=1\r\n[Tips]\r\nTip0=Hello\r\n", "=\n"),
         ReadFirstTip, "Hello"},
        {"template: empty lines", "stylesheet.template", Junk("", "\n"), GenerateStylesheet,
         std::to_string(kDocumentBytes) + " lines, main.css " + std::to_string(2 * kDocumentBytes) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write(c.file, c.text);
        const std::string result = RunInChild([&] {
            const Deadline deadline(30);
            const MemoryGrowthLimit memory(kMemoryGrowth);
            return c.read(dir.File(c.file));
        });
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
