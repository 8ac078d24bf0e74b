// Album file text, as anyone may write it: load it, save it, load the saved
// file again, and write the site's pages from it into a scratch folder.
// Saving what was loaded and loading it again must give the same file.

#include "albumclasses.h"
#include "files.h"
#include "registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace zendrik;

namespace {

// Page generation writes a file per photo, and every index page links to all
// the others: larger albums only make a run slower, not different.
constexpr int kMaxGeneratedPhotos = 64;

class AlwaysReplace : public OverwritePrompt {
public:
    OverwriteAnswer Ask(const std::string&) override { return OverwriteAnswer::YesToAll; }
};

// A folder for the whole run of the fuzzer, removed with what it holds at
// its end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zendrik-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        FPath = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::remove_all(FPath); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A broken promise of the album file: reported as a crash, with its reason.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "album fuzz: %s\n", what);
    std::abort();
}

// Loads the album at `path` into `album`; false when it cannot be read.
bool Load(TAlbum& album, const std::string& path)
{
    album.SetFileName(path);
    try {
        album.Load();
        return true;
    } catch (const files::FileError&) {
        return false;
    }
}

void GeneratePages(TAlbum& album, const std::string& outputFolder)
{
    if (album.GetPhotoCount() > kMaxGeneratedPhotos || album.GetIndexRows() < 1 ||
        album.GetIndexCols() < 1)
        return;
    // The folder named in the file is anyone's; the pages go to scratch.
    album.SetOutputDirectory(outputFolder);
    files::CreateDir(album.GetAlbumDirectory());
    AlwaysReplace prompt;
    album.SetOverwritePrompt(&prompt);
    TGlobalSettings settings(outputFolder + "/");
    const int64_t perPage = int64_t{album.GetIndexRows()} * album.GetIndexCols();
    try {
        album.BeginPageGeneration();
        for (int i = 0; i < album.GetPhotoCount(); ++i)
            album.GeneratePhotoPage(i, static_cast<int>(i / perPage));
        album.GenerateIndex(settings);
    } catch (const AlbumError&) {
    } catch (const files::FileError&) {
    }
    album.SetOverwritePrompt(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFolder folder;
    const std::filesystem::path& scratch = folder.Path();
    const std::string input = (scratch / "input.alb").string();
    const std::string saved = (scratch / "saved.alb").string();
    const std::string again = (scratch / "again.alb").string();
    files::WriteWholeFile(input, std::string_view(reinterpret_cast<const char*>(data), size));

    MemoryRegistryKey registry;
    TAlbum album(registry);
    if (Load(album, input)) {
        album.SaveToFile(saved);
        TAlbum reloaded(registry);
        if (!Load(reloaded, saved))
            Fail("the saved album cannot be loaded");
        reloaded.SaveToFile(again);
        if (files::ReadWholeFile(saved) != files::ReadWholeFile(again))
            Fail("saving the reloaded album gives another file");
        GeneratePages(reloaded, (scratch / "site").string());
    }

    std::filesystem::remove_all(scratch / "site");
    std::filesystem::remove(saved);
    std::filesystem::remove(again);
    return 0;
}
