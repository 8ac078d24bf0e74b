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

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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

// `line` with "{}" replaced by each name in turn, after `head`, until the
// text reaches about kDocumentBytes.
template <typename Names>
std::string Named(const std::string& head, const std::string& line, Names next)
{
    std::string text = head;
    text.reserve(kDocumentBytes + 64);
    const std::size_t at = line.find("{}");
    while (text.size() < kDocumentBytes)
        text += line.substr(0, at) + next() + line.substr(at + 2);
    return text;
}

// Distinct names of three and then four bytes, the bytes 33 to 255 without
// the upper-case letters, so that no two are equal when case is ignored.
std::function<std::string()> ShortNames()
{
    std::vector<char> bytes;
    for (int b = 33; b < 256; ++b)
        if (b < 'A' || b > 'Z')
            bytes.push_back(static_cast<char>(b));
    return [bytes, n = std::uint64_t{0}]() mutable {
        const std::uint64_t threeByte = bytes.size() * bytes.size() * bytes.size();
        std::uint64_t i = n++;
        const int length = i < threeByte ? 3 : 4;
        if (i >= threeByte)
            i -= threeByte;
        std::string name;
        for (int k = 0; k < length; ++k, i /= bytes.size())
            name += bytes[i % bytes.size()];
        return name;
    };
}

// Five lower-case letters, all distinct.
std::function<std::string()> FiveLetterNames()
{
    return [n = 0]() mutable {
        std::string name;
        for (int k = 0, i = n++; k < 5; ++k, i /= 26)
            name += static_cast<char>('a' + i % 26);
        return name;
    };
}

std::function<std::string()> Numbers(std::string prefix, std::uint32_t from = 0)
{
    return [prefix, n = from]() mutable { return prefix + std::to_string(n++); };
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

// A document written to a file of its own and read back in a child: what
// reading it gives, and what it should give.
struct DocumentCase {
    const char* name;
    const char* file;
    std::string text;
    std::function<std::string(const std::string&)> read;
    std::string result;
};

// Reads the case's document in a child under a guard against a hang and,
// where given, a limit on how far its memory may grow.
void ExpectReadInChild(const DocumentCase& c, unsigned seconds, std::optional<rlim_t> memoryGrowth)
{
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(c.file, c.text);
    const std::string result = RunInChild([&] {
        const Deadline deadline(seconds);
        std::optional<MemoryGrowthLimit> memory;
        if (memoryGrowth)
            memory.emplace(*memoryGrowth);
        return c.read(dir.File(c.file));
    });
    EXPECT_EQ(result, c.result);
}

TEST(DocumentMemory, LinesThatAreNotKeptCostNothingLasting)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator pads every block it hands out";
#endif
    const DocumentCase cases[] = {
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
        {"album: distinct short section names", "a.alb", Named("", "[{}]\n", ShortNames()), LoadAlbum,
         "0 photos"},
        {"album: distinct sections of one key", "a.alb", Named("", "[{}]\nk=v\n", FiveLetterNames()), LoadAlbum,
         "0 photos"},
        {"album: photo numbers with leading zeros", "a.alb",
         Named("[Photographs]\r\nCount=2147483647\r\n", "Photo0{}=\n", Numbers("")), LoadAlbum, "1000 photos"},
        {"album: photo numbers beyond the count", "a.alb",
         Named("[Photographs]\r\nCount=100000\r\n", "Photo{}=\n", Numbers("", 100000)), LoadAlbum, "1000 photos"},
        {"schemes: distinct short section names", "schemes.ini", Named("", "[{}]\n", ShortNames()), LoadSchemes,
         "0 schemes"},
        {"tips: distinct short section names, then the tip", "tips.ini",
         Named("[Info]\r\nCount=1\r\n", "[{}]\n", ShortNames()) + "[Tips]\r\nTip0=Hello\r\n", ReadFirstTip,
         "Hello"},
        {"template: empty lines", "stylesheet.template", Junk("", "\n"), GenerateStylesheet,
         std::to_string(kDocumentBytes) + " lines, main.css " + std::to_string(2 * kDocumentBytes) + " bytes"},
    };
    for (const DocumentCase& c : cases)
        ExpectReadInChild(c, 30, kMemoryGrowth);
}

// A set of names that a fixed hash, FNV-1a keeping its low 32 bits, gives
// one hash: blocks of six letters, each a pair that leads from the same
// hash state to the same next one, chained, so that 2^blocks names share it.
std::vector<std::string> NamesSharingTheOldHash(int blocks)
{
    constexpr std::uint32_t kPrime = 0x000001b3; // FNV-1a's 64-bit prime, low bits
    auto step = [](std::uint32_t hash, const std::string& bytes) {
        for (unsigned char c : bytes)
            hash = (hash ^ c) * kPrime;
        return hash;
    };
    std::mt19937 random(32);
    std::uint32_t state = 0x84222325; // FNV-1a's 64-bit offset basis, low bits
    std::vector<std::string> names{""};
    for (int b = 0; b < blocks; ++b) {
        std::unordered_map<std::uint32_t, std::string> seen;
        for (;;) {
            std::string block;
            for (int k = 0; k < 6; ++k)
                block += static_cast<char>('a' + random() % 26);
            const std::uint32_t next = step(state, block);
            auto [found, added] = seen.try_emplace(next, block);
            if (added || found->second == block)
                continue;
            std::vector<std::string> longer;
            for (const std::string& name : names)
                for (const std::string& tail : {found->second, block})
                    longer.push_back(name + tail);
            names = std::move(longer);
            state = next;
            break;
        }
    }
    return names;
}

// 65,536 names chosen to share a hash of the kind the index once used took
// tens of seconds to load; random names of the same length take a tenth of
// a second. Any hash the program uses now must make them no slower.
TEST(DocumentTime, NamesChosenToShareAHashLoadAsFastAsAnyOthers)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer slows every step many times";
#endif
    const std::vector<std::string> names = NamesSharingTheOldHash(16);
    ASSERT_EQ(names.size(), 65536u);
    auto lines = [&](const std::string& head, const std::string& before, const std::string& after) {
        std::string text = head;
        for (const std::string& name : names)
            text += before + name + after;
        return text;
    };
    const DocumentCase cases[] = {
        {"album: keys", "a.alb", lines("[Photographs]\r\nCount=2\r\n", "", "=x\r\n"), LoadAlbum, "2 photos"},
        {"album: sections", "a.alb", lines("", "[", "]\r\n"), LoadAlbum, "0 photos"},
        {"schemes: sections", "schemes.ini", lines("", "[", "]\r\n"), LoadSchemes, "0 schemes"},
    };
    // A guard against a hang, far above the time they take: a tenth of a
    // second each where the names' hashes are as good as random.
    for (const DocumentCase& c : cases)
        ExpectReadInChild(c, 5, std::nullopt);
}

} // namespace
