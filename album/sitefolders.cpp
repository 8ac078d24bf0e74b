#include "sitefolders.h"

#include <stdexcept>
#include <vector>

namespace zendrik {

namespace {

// The levels of a photo folder's name, which may be nested.
std::vector<std::string> Levels(const std::string& name)
{
    std::vector<std::string> levels;
    for (size_t start = 0; start < name.size();) {
        size_t end = start;
        while (end < name.size() && !files::IsDelimiter(name[end]))
            ++end;
        if (end > start)
            levels.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

} // namespace

// A link in a folder's place would send the files wherever it leads, outside
// the site; anything else could take no file.
void RefuseNoSiteFolder(const files::Folder& folder, std::string_view doing, bool links, bool others)
{
    const files::EntryType found = folder.Found();
    if (found == files::EntryType::Link && links)
        throw AlbumError(std::string(doing) + " \"" + folder.Path()
                         + "\": it is a symbolic link, and the album folder and its photo folder must be "
                           "real folders.");
    if (found == files::EntryType::Other && others)
        throw AlbumError(std::string(doing) + " \"" + folder.Path() + "\": it is not a folder.");
}

SiteFolders::SiteFolders(const TAlbum& album, Use use, OverwritePrompt* prompt)
    : FAlbumPath(album.GetAlbumDirectory()), FPhotoDirectory(album.GetPhotoDirectory()), FUse(use), FPrompt(prompt)
{
    Open();
}

OverwriteAnswer SiteFolders::Ask(const std::string& text)
{
    if (FPrompt == nullptr)
        throw std::logic_error("The album has no overwrite question to ask.");
    const OverwriteAnswer answer = FPrompt->Ask(text);
    Open();
    return answer;
}

void SiteFolders::Open()
{
    FAlbum.emplace(files::OpenOwnFolder(FAlbumPath));
    Check(*FAlbum);
    if (!FUse.photoFolder)
        return;
    const std::vector<std::string> levels = Levels(FPhotoDirectory);
    if (levels.empty()) {
        FPhotos.emplace(files::OpenOwnFolder(*FAlbum, "."));
        return;
    }
    // Each level inside the one before, none through a link; the levels
    // below a missing one are missing too.
    files::Folder level = OpenLevel(*FAlbum, levels[0], levels.size() == 1);
    for (size_t i = 1; i < levels.size(); ++i)
        level = OpenLevel(level, levels[i], i + 1 == levels.size());
    FPhotos.emplace(std::move(level));
}

files::Folder SiteFolders::OpenLevel(const files::Folder& parent, const std::string& name, bool last) const
{
    files::Folder folder = files::OpenOwnFolder(parent, name);
    // Made as one folder level: a failure shows when a file is made in it.
    // Another run may make it at the same moment, so it is opened again
    // whether or not this one made it.
    if (last && FUse.createPhotoFolder && folder.Found() == files::EntryType::None) {
        files::CreateDir(parent, name);
        folder = files::OpenOwnFolder(parent, name);
    }
    Check(folder);
    return folder;
}

void SiteFolders::Check(const files::Folder& folder) const
{
    RefuseNoSiteFolder(folder, "Cannot generate the album into", FUse.refuseLinks, FUse.refuseOthers);
}

} // namespace zendrik
