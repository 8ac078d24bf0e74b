/*
 * Checks the album model against an in-memory registry: how a title becomes a folder name, how the
 * page colour yields a border colour, the defaults a new album starts with, which setters clear
 * the saved flag, how a photo's title follows its file name, how the album folder path is joined,
 * and that the photo list owns its photos. Each test builds its own MemoryRegistryKey and TAlbum,
 * so no state passes between tests. TAlbum reads its directory defaults from the registry it is
 * given at construction, so values must be written before the album is made.
 */
#include "albumclasses.h"
#include "files.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zendrik;

namespace {

// One title, and the folder name the album must derive from it.
struct FolderNameCase {
    const char* title;
    const char* folder;
};

class FolderName : public testing::TestWithParam<FolderNameCase> {};

// The folder name is derived while the title itself must come back unchanged, so both getters are
// checked.
TEST_P(FolderName, IsMadeFromTheTitle)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetTitle(GetParam().title);
    EXPECT_EQ(album.GetFolderName(), GetParam().folder);
    EXPECT_EQ(album.GetTitle(), GetParam().title);
}

// The cases show the rule: only ASCII letters, digits and underscores survive, and leading digits
// go ("12 Days in Rome" gives "DaysinRome"). An underscore lets digits follow it ("_05"), and
// bytes above 0x7F are dropped ("\xC9t\xE9 05" gives "t05"). A title with nothing left, such as
// "42" or "", gives "MyAlbum".
INSTANTIATE_TEST_SUITE_P(Titles, FolderName,
                         testing::Values(FolderNameCase{"My Untitled Album", "MyUntitledAlbum"},
                                         FolderNameCase{"12 Days in Rome", "DaysinRome"},
                                         FolderNameCase{"Rome 05", "Rome05"},
                                         FolderNameCase{"_05", "_05"},
                                         FolderNameCase{"my-album.x3", "myalbumx3"},
                                         FolderNameCase{"\xC9t\xE9 05", "t05"}, // Été 05 in Latin-1
                                         FolderNameCase{"42", "MyAlbum"},
                                         FolderNameCase{"", "MyAlbum"},
                                         FolderNameCase{"a/b\\c:d\t7", "abcd7"}));

// A page colour, and the border colour expected from it.
struct BorderCase {
    TColor page;
    TColor border;
};

class BorderColor : public testing::TestWithParam<BorderCase> {};

// The page colour is streamed in hex so that a failing case names itself. The page colour must
// come back exactly as set, high byte included.
TEST_P(BorderColor, IsMadeFromThePageColor)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetPageColor(GetParam().page);
    EXPECT_EQ(album.GetBorderColor(), GetParam().border) << std::hex << GetParam().page;
    EXPECT_EQ(album.GetPageColor(), GetParam().page);
}

// Each byte moves by 0x40 in one direction, clamped to 0..0xFF. A light page darkens: 0xFFFFFF
// gives 0xBFBFBF, and 0x0000FF gives 0x0000BF with its zero bytes held at 0. A dark one lightens:
// 0xFF0000 gives 0xFF4040. The direction comes from a brightness figure whose threshold these
// cases pin down, since 0x808080 lightens and 0x818181 darkens.
INSTANTIATE_TEST_SUITE_P(Colors, BorderColor,
                         testing::Values(BorderCase{0xFFFFFF, 0xBFBFBF}, BorderCase{0x000000, 0x404040},
                                         BorderCase{0x808080, 0xC0C0C0}, BorderCase{0x818181, 0x414141},
                                         BorderCase{0xFF0000, 0xFF4040}, BorderCase{0x0000FF, 0x0000BF},
                                         // Exactly halfway: 128.5 goes to the even 128.
                                         BorderCase{0x0032C8, 0x4072FF}, BorderCase{0xFFF523, 0xFFFF63},
                                         // Just above 128.5 in extended precision.
                                         BorderCase{0xDFED2E, 0x9FAD00},
                                         // The high byte is ignored, and kept in the page colour.
                                         BorderCase{static_cast<TColor>(0xFF0000FFu), 0x0000BF}));

// Pins every default of an album made over an empty registry. A new album counts as saved, and its
// border colour is 0 beside a page colour of 0xFFFFFF, so construction does not derive the border
// from the default page colour.
TEST(Album, NewAlbumHasTheDefaults)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    EXPECT_EQ(album.GetTitle(), "My Untitled Album");
    EXPECT_EQ(album.GetFolderName(), "MyUntitledAlbum");
    EXPECT_TRUE(album.GetSaved());
    EXPECT_EQ(album.GetBorderColor(), 0);
    EXPECT_EQ(album.GetPageColor(), 0xFFFFFF);
    EXPECT_EQ(album.GetTextColor(), 0);
    EXPECT_EQ(album.GetLinkColor(), 0xFF0000);
    EXPECT_EQ(album.GetHotLinkColor(), 0x0000FF);
    EXPECT_EQ(album.GetIndexRows(), 4);
    EXPECT_EQ(album.GetIndexCols(), 5);
    EXPECT_EQ(album.GetThumbWidth(), 100);
    EXPECT_EQ(album.GetThumbHeight(), 75);
    EXPECT_TRUE(album.GetPreserveRatio());
    EXPECT_FALSE(album.GetFastResize());
    EXPECT_TRUE(album.GetNavigationBar());
    EXPECT_TRUE(album.GetThumbNavigationBar());
    EXPECT_FALSE(album.GetNavBelowPhoto());
    EXPECT_FALSE(album.GetLoopNavigation());
    EXPECT_EQ(album.GetOutputDirectory(), "");
    EXPECT_EQ(album.GetPhotoDirectory(), "photos");
    EXPECT_EQ(album.GetSchemeName(), "Default");
    EXPECT_EQ(album.GetPhotoSize(), 1);
    EXPECT_TRUE(album.GetPreserveLargeRatio());
    EXPECT_FALSE(album.GetLinkHome());
    EXPECT_EQ(album.GetHomeURL(), "http://");
    EXPECT_EQ(album.GetFileName(), "");
    EXPECT_FALSE(album.GetOverwriteAll());
    EXPECT_FALSE(album.GetSkipAll());
    EXPECT_EQ(album.GetPhotoCount(), 0);
}

// Directory values stored under "Settings" replace the built-in defaults. An empty stored string
// is used as it stands instead of falling back to "photos", and reading these values leaves the
// album saved.
TEST(Album, RegistryDefaultsAreTakenAsStoredEvenWhenEmpty)
{
    MemoryRegistryKey registry;
    registry.WriteValue("Settings", "DefaultOutputDirectory", "/srv/sites");
    registry.WriteValue("Settings", "DefaultPhotoDirectory", "");
    TAlbum album(registry);
    EXPECT_EQ(album.GetOutputDirectory(), "/srv/sites");
    EXPECT_EQ(album.GetPhotoDirectory(), "");
    EXPECT_TRUE(album.GetSaved());
}

// Every setter of a site setting clears the saved flag, even when the value
// does not change; the file name and the photos never touch it.
TEST(Album, SavedFlag)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    // Each entry sets a property to its own current value, so a cleared flag can come only from
    // the setter call and not from a changed value.
    const std::vector<std::pair<const char*, std::function<void(TAlbum&)>>> clearing = {
        {"Title", [](TAlbum& a) { a.SetTitle(a.GetTitle()); }},
        {"PageColor", [](TAlbum& a) { a.SetPageColor(a.GetPageColor()); }},
        {"TextColor", [](TAlbum& a) { a.SetTextColor(a.GetTextColor()); }},
        {"LinkColor", [](TAlbum& a) { a.SetLinkColor(a.GetLinkColor()); }},
        {"HotLinkColor", [](TAlbum& a) { a.SetHotLinkColor(a.GetHotLinkColor()); }},
        {"IndexRows", [](TAlbum& a) { a.SetIndexRows(a.GetIndexRows()); }},
        {"IndexCols", [](TAlbum& a) { a.SetIndexCols(a.GetIndexCols()); }},
        {"ThumbWidth", [](TAlbum& a) { a.SetThumbWidth(a.GetThumbWidth()); }},
        {"ThumbHeight", [](TAlbum& a) { a.SetThumbHeight(a.GetThumbHeight()); }},
        {"PreserveRatio", [](TAlbum& a) { a.SetPreserveRatio(a.GetPreserveRatio()); }},
        {"NavigationBar", [](TAlbum& a) { a.SetNavigationBar(a.GetNavigationBar()); }},
        {"ThumbNavigationBar", [](TAlbum& a) { a.SetThumbNavigationBar(a.GetThumbNavigationBar()); }},
        {"NavBelowPhoto", [](TAlbum& a) { a.SetNavBelowPhoto(a.GetNavBelowPhoto()); }},
        {"LoopNavigation", [](TAlbum& a) { a.SetLoopNavigation(a.GetLoopNavigation()); }},
        {"OutputDirectory", [](TAlbum& a) { a.SetOutputDirectory(a.GetOutputDirectory()); }},
        {"SchemeName", [](TAlbum& a) { a.SetSchemeName(a.GetSchemeName()); }},
        {"PhotoSize", [](TAlbum& a) { a.SetPhotoSize(a.GetPhotoSize()); }},
        {"PreserveLargeRatio", [](TAlbum& a) { a.SetPreserveLargeRatio(a.GetPreserveLargeRatio()); }},
        {"FastResize", [](TAlbum& a) { a.SetFastResize(a.GetFastResize()); }},
        {"LinkHome", [](TAlbum& a) { a.SetLinkHome(a.GetLinkHome()); }},
        {"HomeURL", [](TAlbum& a) { a.SetHomeURL(a.GetHomeURL()); }},
    };
    // The flag is raised again before each setter so that every entry is judged on its own.
    for (const auto& [name, set] : clearing) {
        album.SetSaved(true);
        set(album);
        EXPECT_FALSE(album.GetSaved()) << name;
    }

    album.SetSaved(true);
    album.SetFileName("/tmp/a.alb");
    auto* photo = album.GetPhotographs().Add(std::make_unique<TPhotograph>());
    photo->SetFileName("/tmp/a.jpg");
    photo->SetTitle("t");
    photo->SetCaption("c");
    // With one photo in the list, Move(0, 0) is in range and must not throw.
    album.GetPhotographs().Move(0, 0);
    album.GetPhotographs().Delete(0);
    EXPECT_TRUE(album.GetSaved());

    // SetFileName never raises the flag either: a false flag stays false.
    album.SetSaved(false);
    album.SetFileName("/tmp/b.alb");
    EXPECT_FALSE(album.GetSaved());
}

// Setters do no range checks. A negative row count, a zero width, a photo size of 200, a full
// 32-bit colour and untrimmed text all come back as given.
TEST(Album, SettersStoreValuesUntested)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetIndexRows(-3);
    album.SetThumbWidth(0);
    album.SetPhotoSize(200);
    album.SetTextColor(static_cast<TColor>(0x12345678));
    album.SetHomeURL("  padded  ");
    EXPECT_EQ(album.GetIndexRows(), -3);
    EXPECT_EQ(album.GetThumbWidth(), 0);
    EXPECT_EQ(album.GetPhotoSize(), 200);
    EXPECT_EQ(album.GetTextColor(), 0x12345678);
    EXPECT_EQ(album.GetHomeURL(), "  padded  ");
}

// A new photo has a number of -1 and all its names empty.
TEST(Photograph, NewPhotoIsEmpty)
{
    TPhotograph photo;
    EXPECT_EQ(photo.GetTitle(), "");
    EXPECT_EQ(photo.GetCaption(), "");
    EXPECT_EQ(photo.GetFileName(), "");
    EXPECT_EQ(photo.GetNumber(), -1);
    EXPECT_EQ(photo.GetPhotoFileName(), "");
    EXPECT_EQ(photo.GetThumbFileName(), "");
}

TEST(Photograph, TitleIsTheBareFileName)
{
    // Only the platform's delimiter separates folders; anything else is part
    // of the name.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/IMG_12.JPG", "IMG_12.JPG"},
        {"IMG_7.jpg", "IMG_7.jpg"},
        {"/home/me/", ""},
        {"C:\\Photos\\IMG_12.JPG", "C:\\Photos\\IMG_12.JPG"},
        {"D:IMG_7.jpg", "D:IMG_7.jpg"},
        {"trip/rome/a.jpg", "a.jpg"},
    };
    // The expected titles assume '/' separates folders, so on any other platform the build stops
    // here instead of the cases failing.
    static_assert(files::PathDelimiter == '/', "these cases are for a '/' platform");
    for (const auto& [path, title] : cases) {
        TPhotograph photo;
        // A title set beforehand must be replaced by the bare name. A path ending in the delimiter
        // gives an empty title.
        photo.SetTitle("old");
        photo.SetFileName(path);
        EXPECT_EQ(photo.GetFileName(), path);
        EXPECT_EQ(photo.GetTitle(), title) << path;
    }
}

TEST(Album, AlbumDirectoryJoinsOutputFolderAndFolderName)
{
    // Output folder, and the album folder expected for the title "Rome". A '/' is added only when
    // the output does not already end in one, so "/srv/sites/" and "/srv/sites" agree and "/"
    // gives "/Rome".
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/sites", "/srv/sites/Rome"},
        {"/srv/sites/", "/srv/sites/Rome"},
        {"/", "/Rome"},
        {"C:\\Sites", "C:\\Sites/Rome"},
        // Only the platform's delimiter counts as already there.
        {"/srv/sites\\", "/srv/sites\\/Rome"},
    };
    MemoryRegistryKey registry;
    TAlbum album(registry);
    album.SetTitle("Rome");
    for (const auto& [output, folder] : cases) {
        album.SetOutputDirectory(output);
        EXPECT_EQ(album.GetAlbumDirectory(), folder) << output;
    }
}

// Counts its own destructions so that ownership can be seen.
class CountedPhoto : public TPhotograph {
public:
    // Holds the caller's counter by reference, so the counter must outlive every photo made with
    // it.
    explicit CountedPhoto(int& destroyed) : FDestroyed(destroyed) {}
    // override requires TPhotograph's destructor to be virtual, so a delete through the list's
    // base pointers reaches this count.
    ~CountedPhoto() override { ++FDestroyed; }

private:
    int& FDestroyed;
};

TEST(PhotoList, OwnsItsPhotos)
{
    // The counter lives outside the block so that the album's own destructions at the block's end
    // can be counted.
    int destroyed = 0;
    {
        MemoryRegistryKey registry;
        TAlbum album(registry);
        TPhotoList& list = album.GetPhotographs();
        for (int i = 0; i < 5; ++i)
            list.Add(std::make_unique<CountedPhoto>(destroyed))->SetTitle(std::to_string(i));

        TPhotograph* second = list[1];
        // Move takes the photo out and reinserts it at the target index. "01234" loses 1 to give
        // "0234", and inserting at 3 gives "02314". The same object moves and none is destroyed.
        list.Move(1, 3);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(list.IndexOf(second), 3);
        std::string order;
        for (int i = 0; i < list.Count(); ++i)
            order += list[i]->GetTitle();
        EXPECT_EQ(order, "02314");

        // Delete destroys the photo it removes, and the album's photo count follows the list.
        list.Delete(0);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(album.GetPhotoCount(), 4);
        // With four photos left, index 4 is out of range for both Move and Delete, and a failed
        // Move leaves the count unchanged.
        EXPECT_THROW(list.Move(0, 4), std::out_of_range);
        EXPECT_EQ(album.GetPhotoCount(), 4);
        EXPECT_THROW(list.Delete(4), std::out_of_range);
    }
    // Destroying the album freed the four photos left, which with the one deleted makes five.
    EXPECT_EQ(destroyed, 5);
}

} // namespace
