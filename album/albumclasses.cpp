/*
 * Derives an album's folder name and border colour from its title and page colour, keeps the photo
 * list's items owned and in order behind checked indexes, and builds the album's folder paths from
 * the output directory, the folder name and the photo sub-folder. The setters that derive a field
 * recompute it, then clear the saved flag through Changed. The site-folder check and the stale
 * temporary-file sweep both go through SiteFolders.
 */
#include "albumclasses.h"

#include "files.h"
#include "preparation.h"
#include "registry.h"
#include "sitefolders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// The border colour must come out exactly as the program has always made it,
// which needs the 80-bit extended type with its 64-bit significand. Computing
// in double gives other colours for some pages, so refuse to build instead.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended type");

namespace zendrik {

bool IsBlank(std::string_view text)
{
    // A byte counts as blank when, read unsigned, it is 0..32, so bytes above 127 count as text;
    // empty text is blank.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

std::string MakeFolderName(std::string_view title)
{
    std::string name;
    for (char c : title) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        // A digit is kept only once a letter or "_" has been kept, so "9 Lives" becomes "Lives"
        // and "Day 3" becomes "Day3".
        if (letter || (digit && !name.empty()))
            name += c;
    }
    return name.empty() ? "MyAlbum" : name;
}

TColor MakeBorderColor(TColor pageColor)
{
    auto value = static_cast<uint32_t>(pageColor);
    // The masks drop the high byte, so it never reaches the border colour.
    int channels[3] = {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                       static_cast<int>((value >> 16) & 0xFF)};

    // Each product and sum is rounded to extended precision, in this order;
    // a luminance exactly halfway goes to the even integer.
    long double sum = (channels[0] * 0.56L + channels[1] * 0.33L) + channels[2] * 0.11L;
    auto luminance = static_cast<int>(std::nearbyint(sum));

    // Example: a white page (255,255,255) sums to 255, so each channel drops to 191; black sums to
    // 0, so each rises to 64. A luminance of exactly 128 counts as dark.
    int shift = luminance > 128 ? -64 : 64;
    uint32_t border = 0;
    for (int i = 0; i < 3; ++i) {
        // The clamp keeps each channel within a byte: on the page (30,255,255) the luminance is
        // 129, so red becomes 0 rather than -34.
        int channel = std::clamp(channels[i] + shift, 0, 255);
        border |= static_cast<uint32_t>(channel) << (8 * i);
    }
    return static_cast<TColor>(border);
}

void TPhotograph::SetFileName(const std::string& value)
{
    FFileName = value;
    SetTitle(files::ExtractFileName(value));
}

TPhotograph* TPhotoList::Add(std::unique_ptr<TPhotograph> photo)
{
    FItems.push_back(std::move(photo));
    return FItems.back().get();
}

void TPhotoList::Delete(int index)
{
    // Checked throws before anything is erased, so a bad index leaves the list as it was; erasing
    // frees the photo.
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(Checked(index)));
}

void TPhotoList::Move(int from, int to)
{
    size_t source = Checked(from);
    size_t target = Checked(to);
    // Both indexes are checked against the count before removal, and insertion after the erase
    // leaves the item at position `to`: moving 0 to 2 in [A,B,C] gives [B,C,A].
    auto photo = std::move(FItems[source]);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(source));
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(target), std::move(photo));
}

int TPhotoList::IndexOf(const TPhotograph* photo) const
{
    // Compares pointers only; a photo held in another list gives -1.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == photo)
            return static_cast<int>(i);
    return -1;
}

size_t TPhotoList::Checked(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return static_cast<size_t>(index);
}

TAlbum::TAlbum(const RegistryKey& registry) : FPreparer(std::make_unique<PhotoPreparer>())
{
    SetTitle("My Untitled Album");
    // SetTitle cleared the saved flag through Changed, so a new album starts out saved again.
    FSaved = true;
    FOutputDirectory = registry.ReadString("Settings", "DefaultOutputDirectory", "");
    FPhotoDirectory = registry.ReadString("Settings", "DefaultPhotoDirectory", "photos");
}

TAlbum::~TAlbum() = default; // the preparer stops as it goes

void TAlbum::SetTitle(const std::string& value)
{
    FTitle = value;
    // The folder name follows every title change, so GetAlbumDirectory uses the current title.
    FFolderName = MakeFolderName(value);
    Changed();
}

void TAlbum::SetPageColor(TColor value)
{
    FPageColor = value;
    FBorderColor = MakeBorderColor(value);
    Changed();
}

std::string TAlbum::GetAlbumDirectory() const
{
    std::string directory = FOutputDirectory;
    // A delimiter is added unless one is already last, so an empty output directory gives a path
    // that starts with the delimiter.
    if (directory.empty() || directory.back() != files::PathDelimiter)
        directory += files::PathDelimiter;
    return directory + FFolderName;
}

std::string TAlbum::PhotoFolderPath() const
{
    return GetAlbumDirectory() + files::PathDelimiter + FPhotoDirectory;
}

void TAlbum::CheckSiteFolders() const
{
    // The temporary is built only for its constructor's check and then discarded.
    SiteFolders(*this, SiteFolders::kBeforeRun);
}

void TAlbum::RemoveStaleTempFiles() const
{
    const SiteFolders folders(*this, SiteFolders::kSweep);
    files::RemoveStaleTempFiles(folders.Album());
    files::RemoveStaleTempFiles(folders.Photos());
}

void TAlbum::ResetOverwritePrompts()
{
    // Clearing both flags makes the next existing file ask again, instead of following an earlier
    // Yes to All or No to All.
    FOverwriteAll = false;
    FSkipAll = false;
}

void TAlbum::BeginPageGeneration()
{
    FOverwriteAll = false;
    FSkipAll = false;
}

} // namespace zendrik
