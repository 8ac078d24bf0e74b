#pragma once

#include "albumerror.h"
#include "files.h"
#include "textlines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The album being edited, its photos and the program-wide settings, and the
// generator that turns them into a website. Strings are 8-bit text in the
// build's code page.

namespace zendrik {

class RegistryKey;
class IniDocument;
class TGlobalSettings;
class PhotoPreparer;
struct ImageJob;
class MadeImages;

// Makes a photo's images from a job (see preparation.h), wanting the large
// photo, the thumbnail, or both.
using ImageMaker = std::function<MadeImages(const ImageJob& job, bool wantPhoto, bool wantThumb)>;

// A Windows colour value: red in the low byte, then green, then blue. The
// high byte is kept as given and ignored wherever a colour is used.
using TColor = int32_t;

// True when nothing is left of the text once bytes 0..32 are removed from
// both ends.
bool IsBlank(std::string_view text);

// True when a file at the path holds something other than an album: it is
// not empty and holds a NUL byte or none of the album file's sections. Saving
// an album there would destroy that content. False when no file is there;
// an unreadable file raises FileError.
bool IsOtherThanAlbumFile(const std::string& path);

// The folder name made from an album title: letters and "_" kept, digits kept
// after the first of those, everything else dropped; "MyAlbum" when nothing
// is left.
std::string MakeFolderName(std::string_view title);

// The border colour made from a page colour: 64 darker per channel on a light
// page, 64 lighter on a dark one.
TColor MakeBorderColor(TColor pageColor);

// The answers to "replace this existing file?".
enum class OverwriteAnswer { Yes, No, NoToAll, YesToAll, Closed };

// Asks the user before an existing generated file is replaced. The windows
// provide the real question; tests answer from a script.
class OverwritePrompt {
public:
    virtual ~OverwritePrompt() = default;
    virtual OverwriteAnswer Ask(const std::string& text) = 0;
};

class SiteFolders;

class TPhotograph {
public:
    TPhotograph() = default;
    virtual ~TPhotograph() = default;

    std::string GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    std::string GetFileName() const { return FFileName; }
    // Also sets the title to the bare file name.
    void SetFileName(const std::string& value);
    int GetNumber() const { return FNumber; }
    void SetNumber(int value) { FNumber = value; }
    // The names GenerateImages gave the large photo and the thumbnail; empty
    // before it ran.
    std::string GetPhotoFileName() const { return GeneratedName("photo"); }
    std::string GetThumbFileName() const { return GeneratedName("thumb"); }

    // Writes the large photo and the thumbnail into the photo folder that
    // `folders` holds open (photoDirectory is its path, as questions and
    // errors name it), each only as the overwrite rule allows: the photo's
    // question, the photo, then the thumbnail's question and the thumbnail.
    // The questions are asked through `folders`. The two answers that hold
    // for the rest of the phase are read and updated through the references.
    // The images' bytes come from `make`, asked once: for both images when
    // the photo is written, else for the thumbnail alone once it is to be
    // written.
    void GenerateImages(SiteFolders& folders, const std::string& photoDirectory, int thumbHeight,
                        int thumbWidth, bool preserveRatio, bool& overwriteAll, bool& skipAll,
                        bool fastResize, const ImageMaker& make);

private:
    friend class TAlbum; // copies its size settings in before generating

    std::string FTitle;
    int FNumber = -1;
    std::string FCaption;
    std::string FFileName;
    std::string GeneratedName(const char* kind) const;

    // The two generated names as their number and extension: an album of
    // millions of photos keeps two strings fewer for each.
    std::string FGeneratedExtension;
    int FGeneratedNumber = 0;
    bool FGenerated = false;
    bool FPreserveLargeRatio = true;
    uint8_t FPhotoSize = 1;
};

// The album's photos in album order. The list owns them: deleting or clearing
// frees them, moving does not. Everyone else keeps plain pointers.
class TPhotoList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TPhotograph* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    TPhotograph* operator[](int index) const { return Items(index); }

    TPhotograph* Add(std::unique_ptr<TPhotograph> photo);
    void Delete(int index);
    // Takes the item out at `from` and inserts it at `to`.
    void Move(int from, int to);
    void Clear() { FItems.clear(); }
    int IndexOf(const TPhotograph* photo) const;

private:
    // The index as a position; std::out_of_range when there is no such item.
    size_t Checked(int index) const;

    std::vector<std::unique_ptr<TPhotograph>> FItems;
};

class TAlbum {
public:
    // Reads the default output and photo folders from the registry key.
    explicit TAlbum(const RegistryKey& registry);
    // Stops preparing photographs first.
    ~TAlbum();
    TAlbum(const TAlbum&) = delete;
    TAlbum& operator=(const TAlbum&) = delete;

    std::string GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value);
    std::string GetFolderName() const { return FFolderName; }
    TColor GetPageColor() const { return FPageColor; }
    void SetPageColor(TColor value);
    TColor GetBorderColor() const { return FBorderColor; }
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor value) { FTextColor = value; Changed(); }
    TColor GetLinkColor() const { return FLinkColor; }
    void SetLinkColor(TColor value) { FLinkColor = value; Changed(); }
    TColor GetHotLinkColor() const { return FHotLinkColor; }
    void SetHotLinkColor(TColor value) { FHotLinkColor = value; Changed(); }
    int GetIndexRows() const { return FIndexRows; }
    void SetIndexRows(int value) { FIndexRows = value; Changed(); }
    int GetIndexCols() const { return FIndexCols; }
    void SetIndexCols(int value) { FIndexCols = value; Changed(); }
    int GetThumbWidth() const { return FThumbWidth; }
    void SetThumbWidth(int value) { FThumbWidth = value; Changed(); }
    int GetThumbHeight() const { return FThumbHeight; }
    void SetThumbHeight(int value) { FThumbHeight = value; Changed(); }
    bool GetPreserveRatio() const { return FPreserveRatio; }
    void SetPreserveRatio(bool value) { FPreserveRatio = value; Changed(); }
    bool GetNavigationBar() const { return FNavigationBar; }
    void SetNavigationBar(bool value) { FNavigationBar = value; Changed(); }
    bool GetThumbNavigationBar() const { return FThumbNavigationBar; }
    void SetThumbNavigationBar(bool value) { FThumbNavigationBar = value; Changed(); }
    bool GetNavBelowPhoto() const { return FNavBelowPhoto; }
    void SetNavBelowPhoto(bool value) { FNavBelowPhoto = value; Changed(); }
    bool GetLoopNavigation() const { return FLoopNavigation; }
    void SetLoopNavigation(bool value) { FLoopNavigation = value; Changed(); }
    std::string GetOutputDirectory() const { return FOutputDirectory; }
    void SetOutputDirectory(const std::string& value) { FOutputDirectory = value; Changed(); }
    std::string GetSchemeName() const { return FSchemeName; }
    void SetSchemeName(const std::string& value) { FSchemeName = value; Changed(); }
    uint8_t GetPhotoSize() const { return FPhotoSize; }
    void SetPhotoSize(uint8_t value) { FPhotoSize = value; Changed(); }
    bool GetPreserveLargeRatio() const { return FPreserveLargeRatio; }
    void SetPreserveLargeRatio(bool value) { FPreserveLargeRatio = value; Changed(); }
    bool GetFastResize() const { return FFastResize; }
    void SetFastResize(bool value) { FFastResize = value; Changed(); }
    bool GetLinkHome() const { return FLinkHome; }
    void SetLinkHome(bool value) { FLinkHome = value; Changed(); }
    std::string GetHomeURL() const { return FHomeURL; }
    void SetHomeURL(const std::string& value) { FHomeURL = value; Changed(); }
    std::string GetFileName() const { return FFileName; }
    // A new file name is the user's document unless `kind` says it is the
    // site's copy of the album; either way the name's rules hold until the
    // name is set again.
    void SetFileName(const std::string& value, files::DocumentKind kind = files::DocumentKind::User)
    {
        FFileName = value;
        FFileKind = kind;
    }
    // Whose rules the album's file follows (see Save).
    files::DocumentKind GetFileKind() const { return FFileKind; }
    bool GetSaved() const { return FSaved; }
    void SetSaved(bool value) { FSaved = value; }

    // The photo sub-folder's name inside the album folder.
    std::string GetPhotoDirectory() const { return FPhotoDirectory; }

    TPhotoList& GetPhotographs() { return FPhotographs; }
    const TPhotoList& GetPhotographs() const { return FPhotographs; }
    int GetPhotoCount() const { return FPhotographs.Count(); }

    // The output directory joined with the folder name.
    std::string GetAlbumDirectory() const;

    // The album folder and its photo folder are the program's own: the site
    // is written into nothing else. Throws AlbumError naming the first of
    // them (or of the photo folder's levels) where a symbolic link stands;
    // missing folders are fine, the run makes them, and the run also meets
    // anything else that stands in a folder's place. The output folder
    // itself may be a link. Each step of the run looks again, and writes
    // only into the folders it found.
    void CheckSiteFolders() const;

    // The album file at GetFileName(). Errors of the file layer propagate;
    // the saved flag becomes true only when the file was written. A file of
    // the user's own is saved as the user's document: a link there stays a
    // link. The copy a run saves into the album folder is a site document,
    // and stays one until the file name is set again: its folder is opened
    // as the program's own, a link or anything else in the folder's place
    // refused with an AlbumError that says what stands there; the copy is
    // written in its name's own place, whatever stands there, and the file
    // it names is read and merged only when it is a regular file there with
    // no other name.
    void Save();
    // Makes fileName the album's file name, of the kind given, and saves it
    // there.
    void SaveToFile(const std::string& fileName,
                    files::DocumentKind kind = files::DocumentKind::User);
    void Load();

    // Generation. The prompt must be set before any generating call that may
    // meet an existing file; the album does not own it.
    void SetOverwritePrompt(OverwritePrompt* prompt) { FPrompt = prompt; }
    bool GetOverwriteAll() const { return FOverwriteAll; }
    bool GetSkipAll() const { return FSkipAll; }
    void ResetOverwritePrompts();
    void BeginPageGeneration();
    // The image step for the photo at Index. While its questions wait for
    // answers, and while it writes, the next photos' images are prepared on
    // worker threads (see GetPreparer), for the settings and sources they
    // have at this call; a photo whose settings or source differ by its own
    // step is made afresh there.
    void GeneratePhotograph(int Index);
    // Starts no more preparation, waits for what is being prepared, and drops
    // every prepared result; for a run that ends early. Harmless at any time.
    void StopPreparingPhotographs();
    // The workers and memory budget of the preparation.
    PhotoPreparer& GetPreparer() { return *FPreparer; }
    void GeneratePhotoPage(int Index, int IndexPage);
    void WriteNavigationBar(std::string& page, int Index, int IndexPage) const;
    void WriteThumbNavigationBar(std::string& page, int Index) const;
    int WrapIndex(int I) const;
    void GenerateIndex(const TGlobalSettings& settings);
    // After a run's last step: removes the temporary files that runs ended
    // by force left in the album folder and its photo folder, so that a
    // complete run leaves none to be uploaded with the site.
    void RemoveStaleTempFiles() const;

    // Line with every occurrence of Placeholder replaced by Value; inserted
    // text is not searched again.
    static std::string ReplaceAll(std::string_view Line, std::string_view Placeholder,
                                  std::string_view Value);

private:
    void Changed() { FSaved = false; }
    void WriteFile(std::string_view refusal);
    void WriteEntries(IniDocument& ini) const;
    std::string PhotoFolderPath() const;
    void WriteStylesheet(const TGlobalSettings& settings, const files::Folder& albumFolder) const;
    ImageJob JobFor(const TPhotograph& photo) const;

    std::string FPhotoDirectory;
    TPhotoList FPhotographs;
    std::string FTitle;
    std::string FFolderName;
    std::string FFileName;
    files::DocumentKind FFileKind = files::DocumentKind::User;
    std::string FSchemeName = "Default";
    TColor FBorderColor = 0;
    TColor FPageColor = 0xFFFFFF;
    TColor FTextColor = 0;
    TColor FLinkColor = 0xFF0000;
    TColor FHotLinkColor = 0x0000FF;
    int FIndexRows = 4;
    int FIndexCols = 5;
    int FThumbHeight = 75;
    int FThumbWidth = 100;
    bool FPreserveRatio = true;
    bool FFastResize = false;
    bool FNavigationBar = true;
    bool FThumbNavigationBar = true;
    bool FNavBelowPhoto = false;
    bool FLoopNavigation = false;
    bool FSaved = true;
    std::string FOutputDirectory;
    uint8_t FPhotoSize = 1;
    bool FPreserveLargeRatio = true;
    bool FOverwriteAll = false;
    bool FSkipAll = false;
    bool FLinkHome = false;
    std::string FHomeURL = "http://";
    OverwritePrompt* FPrompt = nullptr;
    std::unique_ptr<PhotoPreparer> FPreparer;
};

// The program-wide stylesheet template: "stylesheet.template" in the
// program's folder, else the built-in default.
class TGlobalSettings {
public:
    // Directory is the program's folder, ending in a path delimiter.
    explicit TGlobalSettings(const std::string& Directory);

    void LoadDefaultStylesheet();
    const textlines::LineList& GetStylesheet() const { return FStylesheet; }
    void SetStylesheet(textlines::LineList lines) { FStylesheet = std::move(lines); }
    // Writes the template to "stylesheet.template" (files::FileError on failure).
    void SaveStylesheet() const;
    std::string GetDirectory() const { return FDirectory; }

    // The built-in template's text, exactly as stored.
    static std::string_view DefaultStylesheetText();

private:
    textlines::LineList FStylesheet;
    std::string FDirectory;
};

} // namespace zendrik
