#pragma once

#include "albumclasses.h"
#include "files.h"

#include <optional>
#include <string>
#include <string_view>

// The album folder and its photo folder held open for one step of a run:
// everything the step writes goes into the folders it opened, even when a
// link takes a folder's name while the step works. The step's overwrite
// question is asked through them too, since its answer may come much later:
// after every answer they are opened, and looked at, again.

namespace zendrik {

// Throws AlbumError when something the program refuses to write through
// stands in a site folder's place, saying what: a link (when `links`), or
// anything else that is no folder (when `others`). `doing` leads the text:
// Cannot generate the album into "/srv/Trip": it is not a folder.
void RefuseNoSiteFolder(const files::Folder& folder, std::string_view doing, bool links, bool others);

class SiteFolders : public OverwritePrompt {
public:
    // What a step needs of the folders, and what it refuses to find there.
    struct Use {
        bool photoFolder;       // the photo folder's levels are opened too
        bool createPhotoFolder; // its last level is made where it is missing
        bool refuseLinks;       // a link at any level stops the step
        bool refuseOthers;      // so does anything else that is no folder
    };
    static constexpr Use kAlbumFolderStep{false, false, true, true};
    static constexpr Use kPhotoFolderStep{true, true, true, true};
    // Before a run: links are refused; what else stands in a folder's place
    // is met where the run makes the folder or writes into it.
    static constexpr Use kBeforeRun{true, false, true, false};
    // After a run: only what really is the site's is swept.
    static constexpr Use kSweep{true, false, false, false};

    // Opens them at once; throws AlbumError naming the first level where
    // something refused stands. A folder that is missing (or cannot be
    // opened) stays closed, and every write into it fails, naming the file.
    // `prompt` may be null for a use that asks nothing.
    SiteFolders(const TAlbum& album, Use use, OverwritePrompt* prompt = nullptr);

    const files::Folder& Album() const { return *FAlbum; }
    // The album folder itself when the photo folder's name is empty.
    const files::Folder& Photos() const { return *FPhotos; }

    // Asks the run's question, then opens the folders again.
    OverwriteAnswer Ask(const std::string& text) override;

private:
    void Open();
    files::Folder OpenLevel(const files::Folder& parent, const std::string& name, bool last) const;
    void Check(const files::Folder& folder) const;

    std::string FAlbumPath;
    std::string FPhotoDirectory;
    Use FUse;
    OverwritePrompt* FPrompt;
    std::optional<files::Folder> FAlbum;
    std::optional<files::Folder> FPhotos;
};

} // namespace zendrik
