// One document read as the program reads it, for measuring the time and
// peak memory that a document costs (run it under /usr/bin/time):
//
//   zendrik-docbench album FILE      loads an album, prints its photo count
//   zendrik-docbench schemes FILE    loads a schemes file, prints its scheme count
//   zendrik-docbench tips FILE       reads the tip count and the first tip
//   zendrik-docbench template FILE   loads a stylesheet template and makes
//                                    main.css from it in a scratch folder, as
//                                    the index step of an empty album does
//
// Each prints its own wall time as well; the peak is for the caller's tool.

#include "albumclasses.h"
#include "colourschemes.h"
#include "registry.h"
#ifdef ZENDRIK_DOCBENCH_TIPS
#include "tips.h"
#endif

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace zendrik;
namespace fs = std::filesystem;

namespace {

std::string LoadAlbum(const std::string& file)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetFileName(file);
    album.Load();
    return std::to_string(album.GetPhotoCount()) + " photos";
}

std::string LoadSchemes(const std::string& file)
{
    TColourSchemes schemes(file);
    schemes.Load();
    return std::to_string(schemes.Schemes().size()) + " schemes";
}

#ifdef ZENDRIK_DOCBENCH_TIPS
std::string ReadTips(const std::string& file)
{
    TTips tips(file, -1);
    return std::to_string(tips.NextTip().size()) + " bytes in the first tip";
}
#endif

// The template is read from the program's folder under its fixed name, so
// the file is linked there from a scratch folder, where main.css goes too.
std::string GenerateStylesheet(const std::string& file)
{
    const fs::path scratch = fs::temp_directory_path() / ("zendrik-docbench-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "out");
    fs::create_symlink(fs::absolute(file), scratch / "stylesheet.template");
    std::string result;
    {
        const TGlobalSettings settings(scratch.string() + "/");
        MemoryRegistryKey registry;
        TAlbum album(registry);
        album.SetOutputDirectory((scratch / "out").string());
        album.SetTitle("Bench");
        fs::create_directories(album.GetAlbumDirectory());
        // The index step of an album without photos: its index page and main.css.
        album.GenerateIndex(settings);
        result = std::to_string(settings.GetStylesheet().size()) + " template lines, main.css " +
                 std::to_string(fs::file_size(album.GetAlbumDirectory() + "/main.css")) + " bytes";
    }
    fs::remove_all(scratch);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s album|schemes|tips|template FILE\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string file = argv[2];
    std::function<std::string(const std::string&)> run;
    if (kind == "album")
        run = LoadAlbum;
    else if (kind == "schemes")
        run = LoadSchemes;
#ifdef ZENDRIK_DOCBENCH_TIPS
    else if (kind == "tips")
        run = ReadTips;
#endif
    else if (kind == "template")
        run = GenerateStylesheet;
    else {
        std::fprintf(stderr, "unknown document kind: %s\n", kind.c_str());
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const std::string result = run(file);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("%s: %s in %.2f s\n", kind.c_str(), result.c_str(), seconds.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
