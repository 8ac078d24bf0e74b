// A stress tool, not a test: while the core regenerates a small album again
// and again, another thread swaps the photo folder with a link to a folder
// outside the site (an atomic exchange, on for a moment, then off). Every
// step either writes into the real folders or is refused; afterwards nothing
// may stand in the other folder. Prints what it saw; exits 1 when anything
// landed outside.
//
//   zendrik-swapstress [runs] [photos]

#include "albumclasses.h"
#include "libjpegfixture.h"
#include "registry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zendrik;

namespace {

class YesToAll : public OverwritePrompt {
public:
    OverwriteAnswer Ask(const std::string&) override { return OverwriteAnswer::YesToAll; }
};

// Swaps `folder` and `link` until told to stop: 300 microseconds swapped,
// 20 milliseconds not. Counts the swaps.
void SwapLoop(const fs::path& folder, const fs::path& link, const std::atomic<bool>& stop, int& swaps)
{
    using namespace std::chrono_literals;
    while (!stop) {
        if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) {
            ++swaps;
            std::this_thread::sleep_for(300us);
            ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
        std::this_thread::sleep_for(20ms);
    }
}

// One step of the run; a refusal is counted, any other failure too, and the
// first few of each are shown.
template <typename F>
void Step(F step, int& refused, int& failed)
{
    try {
        step();
    } catch (const AlbumError& error) {
        if (++refused <= 3)
            std::printf("refused: %s\n", error.what());
    } catch (const std::exception& error) {
        if (++failed <= 3)
            std::printf("failed: %s\n", error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    const int photos = argc > 2 ? std::atoi(argv[2]) : 200;

    const fs::path root = fs::temp_directory_path() / ("zendrik-swapstress-" + std::to_string(::getpid()));
    const fs::path sources = root / "sources";
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(sources);
    fs::create_directories(elsewhere);
    fs::create_directories(root / "out" / "Trip" / "photos");
    const std::string jpeg = Compress({.width = 64, .height = 48, .scans = {}}, std::vector<uint8_t>(64 * 48 * 3, 128));

    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetTitle("Trip");
    album.SetOutputDirectory((root / "out").string());
    YesToAll prompt;
    album.SetOverwritePrompt(&prompt);
    for (int i = 0; i < photos; ++i) {
        const fs::path source = sources / ("p" + std::to_string(i) + ".jpg");
        std::ofstream(source, std::ios::binary) << jpeg;
        album.GetPhotographs().Add(std::make_unique<TPhotograph>())->SetFileName(source.string());
    }
    const TGlobalSettings settings(root.string() + "/");
    const fs::path link = root / "out" / "Trip" / "swap";
    fs::create_directory_symlink(elsewhere, link);

    std::atomic<bool> stop = false;
    int swaps = 0;
    std::thread swapper(SwapLoop, root / "out" / "Trip" / "photos", link, std::cref(stop), std::ref(swaps));
    int refused = 0, failed = 0, outside = 0;
    for (int run = 0; run < runs; ++run) {
        album.ResetOverwritePrompts();
        for (int i = 0; i < photos; ++i)
            Step([&] { album.GeneratePhotograph(i); }, refused, failed);
        album.BeginPageGeneration();
        for (int i = 0; i < photos; ++i)
            Step([&] { album.GeneratePhotoPage(i, 0); }, refused, failed);
        Step([&] { album.GenerateIndex(settings); }, refused, failed);
        Step([&] { album.RemoveStaleTempFiles(); }, refused, failed);
        const auto landed = std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator());
        outside += static_cast<int>(landed);
        std::printf("run %2d: %ld files outside the site\n", run + 1, static_cast<long>(landed));
    }
    stop = true;
    swapper.join();
    album.StopPreparingPhotographs();
    std::printf("%d runs of %d photos, %d swaps: %d steps refused, %d failed otherwise, %d files outside\n", runs,
                photos, swaps, refused, failed, outside);
    fs::remove_all(root);
    return outside == 0 ? 0 : 1;
}
