#pragma once

#include "albumclasses.h"
#include "files.h"
#include "registry.h"
#include "scriptedprompt.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// An album titled "Trip" that generates into a fresh folder and answers the
// overwrite question from a script (an unexpected question fails the test).
class SiteTest : public testing::Test {
protected:
    SiteTest() : album(registry)
    {
        album.SetOutputDirectory(dir.Str());
        album.SetTitle("Trip");
        album.SetOverwritePrompt(&prompt);
    }

    // A photo whose source does not exist: the image step then writes empty
    // files quickly, and still records the generated names the pages use
    // (photoN.jpg and thumbN.jpg).
    zendrik::TPhotograph* AddPhoto(const std::string& title, const std::string& caption = "")
    {
        auto* photo = album.GetPhotographs().Add(std::make_unique<zendrik::TPhotograph>());
        int number = album.GetPhotoCount();
        photo->SetFileName(dir.File("sources/p" + std::to_string(number) + ".jpg"));
        photo->SetTitle(title);
        photo->SetCaption(caption);
        return photo;
    }

    void AddPhotos(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles)
            AddPhoto(title);
    }

    // The image phase of a run into the album folder, which it creates.
    void RunImagePhase()
    {
        zendrik::files::CreateDir(album.GetAlbumDirectory());
        album.ResetOverwritePrompts();
        for (int i = 0; i < album.GetPhotoCount(); ++i)
            album.GeneratePhotograph(i);
    }

    // The page phase as a run does it: every photo page, told which index
    // page lists it, then main.css and the index pages. For grids of at
    // least one cell.
    void RunPagePhase(const zendrik::TGlobalSettings& settings)
    {
        album.BeginPageGeneration();
        int perPage = album.GetIndexRows() * album.GetIndexCols();
        for (int i = 0; i < album.GetPhotoCount(); ++i)
            album.GeneratePhotoPage(i, i / perPage);
        album.GenerateIndex(settings);
    }

    // A file in the album folder, and one in its photo sub-folder.
    std::string AlbumPath(const std::string& name) const
    {
        return album.GetAlbumDirectory() + "/" + name;
    }
    std::string PhotoPath(const std::string& name) const
    {
        return album.GetAlbumDirectory() + "/photos/" + name;
    }
    std::string ReadAlbumFile(const std::string& name) const
    {
        return zendrik::files::ReadWholeFile(AlbumPath(name));
    }
    std::string ReadPhotoFile(const std::string& name) const
    {
        return zendrik::files::ReadWholeFile(PhotoPath(name));
    }
    bool AlbumFileExists(const std::string& name) const
    {
        return zendrik::files::FileExists(AlbumPath(name));
    }

    TempDir dir;
    zendrik::MemoryRegistryKey registry;
    ScriptedPrompt prompt;
    zendrik::TAlbum album;
};

// Lines joined the way generated pages end them: CR LF after every line but
// the last.
inline std::string PageText(std::initializer_list<std::string> lines)
{
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first)
            text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

// A page split at CR LF; a lone CR or LF stays inside its line.
inline std::vector<std::string> PageLines(const std::string& page)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = page.find("\r\n"); end != std::string::npos; end = page.find("\r\n", start)) {
        lines.push_back(page.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(page.substr(start));
    return lines;
}

// The question asked before an existing photo page or index page is replaced.
inline std::string PageQuestion(const std::string& path)
{
    return "The page '" + path + "' already exists. Would you like to overwrite it?";
}
inline std::string IndexQuestion(const std::string& path)
{
    return "The file, '" + path + "' already exists. Would you like to overwrite it?";
}
