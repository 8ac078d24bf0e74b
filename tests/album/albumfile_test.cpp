/*
 * Checks how TAlbum writes and reads its file: each test either saves an album and compares the
 * bytes with dir.Read, or writes a text with dir.Write and loads it into a fresh album. Every
 * album is built on the fixture's in-memory registry key and its temporary folder, so tests share
 * nothing on disk. The groups cover a worked example written byte for byte, round trips of every
 * stored setting, the reading rules for odd, absent and repeated entries, and multi-line captions.
 * They also cover the cap on photo counts above the file's entries, telling albums apart from
 * other files, and what failed loads and saves leave behind. Some saves run in a child process
 * under a file size limit or as an ordinary user, so that the failure comes from the system.
 */
#include "albumclasses.h"
#include "childprocess.h"
#include "files.h"
#include "registry.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zendrik;

namespace {

// Builds a text by the writing rule of textlines: each line, the last one too, is followed by CR
// LF. So {"a", ""} gives "a\r\n\r\n" and an empty list gives an empty string.
std::string CrLf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Each test gets a new temporary folder and registry key, and every album made within one test
// shares that key.
class AlbumFile : public testing::Test {
protected:
    // Appends a new photo and returns the pointer that Add hands back, while the list keeps owning
    // the photo. A null title leaves the photo's own title untouched; the worked example shows
    // such a photo being written with its file's name as title. The caption is set in every case,
    // to empty unless given.
    TPhotograph* AddPhoto(TAlbum& album, const std::string& path, const char* title = nullptr,
                          const std::string& caption = "")
    {
        auto* photo = album.GetPhotographs().Add(std::make_unique<TPhotograph>());
        photo->SetFileName(path);
        if (title)
            photo->SetTitle(title);
        photo->SetCaption(caption);
        return photo;
    }

    // Loads a file's text into a fresh album.
    std::unique_ptr<TAlbum> LoadText(const std::string& text)
    {
        // Every call writes to the same name, in.alb, so a later call in a test replaces the
        // earlier file. The file name must be set before Load, which reads from it.
        dir.Write("in.alb", text);
        auto album = std::make_unique<TAlbum>(registry);
        album->SetFileName(dir.File("in.alb"));
        album->Load();
        return album;
    }

    TempDir dir;
    MemoryRegistryKey registry;
};

// The exact bytes of a fresh album given only an output folder, a title and two photos. Settings
// come first, then Photographs with its count, then captions and titles, and each section is
// followed by one empty line. The second photo has an empty caption and its file's name as title.
const std::string kWorkedExample = CrLf({
    "[Settings]",
    "PageColor=16777215",
    "TextColor=0",
    "LinkColor=16711680",
    "HotLinkColor=255",
    "NavBelowPhoto=0",
    "NavigationBar=1",
    "ThumbNavigationBar=1",
    "IndexRows=4",
    "IndexCols=5",
    "ThumbWidth=100",
    "ThumbHeight=75",
    "PreserveRatio=1",
    "OutputDirectory=/srv/sites",
    "SchemeName=Default",
    "AlbumTitle=Rome",
    "PhotoSize=1",
    "PreserveLargeRatio=1",
    "FastResize=0",
    "LinkHome=0",
    "HomeURL=http://",
    "",
    "[Photographs]",
    "Count=2",
    "Photo0=/home/me/pics/IMG_1.JPG",
    "Photo1=/home/me/pics/IMG_2.JPG",
    "",
    "[PhotoCaptions]",
    "Caption0=The Colosseum at dusk",
    "Caption1=",
    "",
    "[PhotoTitles]",
    "Title0=Colosseum",
    "Title1=IMG_2.JPG",
    "",
});

// Only the output folder, the title and the photos differ from a fresh album, so every other
// Settings line is what a new TAlbum writes.
TEST_F(AlbumFile, WorkedExampleIsWrittenByteForByte)
{
    TAlbum album(registry);
    album.SetOutputDirectory("/srv/sites");
    album.SetTitle("Rome");
    AddPhoto(album, "/home/me/pics/IMG_1.JPG", "Colosseum", "The Colosseum at dusk");
    AddPhoto(album, "/home/me/pics/IMG_2.JPG");
    album.SaveToFile(dir.File("rome.alb"));

    EXPECT_EQ(dir.Read("rome.alb"), kWorkedExample);
    // SaveToFile takes the path on as the album's file name and marks the album saved.
    EXPECT_EQ(album.GetFileName(), dir.File("rome.alb"));
    EXPECT_TRUE(album.GetSaved());
}

TEST_F(AlbumFile, WorkedExampleReadsBackIntoEverySetting)
{
    // Every stored setting starts away from the file's value, so that a key
    // that is not read shows.
    dir.Write("in.alb", kWorkedExample);
    auto album = std::make_unique<TAlbum>(registry);
    album->SetPageColor(1);
    album->SetTextColor(2);
    album->SetLinkColor(3);
    album->SetHotLinkColor(4);
    album->SetNavBelowPhoto(true);
    album->SetNavigationBar(false);
    album->SetThumbNavigationBar(false);
    album->SetIndexRows(6);
    album->SetIndexCols(7);
    album->SetThumbWidth(8);
    album->SetThumbHeight(9);
    album->SetPreserveRatio(false);
    album->SetOutputDirectory("/elsewhere");
    album->SetSchemeName("Ocean");
    album->SetPhotoSize(3);
    album->SetPreserveLargeRatio(false);
    album->SetFastResize(true);
    album->SetLinkHome(true);
    album->SetHomeURL("http://example.org/");
    album->SetFileName(dir.File("in.alb"));
    album->Load();

    // AlbumTitle fills both the title and the folder name.
    EXPECT_EQ(album->GetTitle(), "Rome");
    EXPECT_EQ(album->GetFolderName(), "Rome");
    EXPECT_EQ(album->GetOutputDirectory(), "/srv/sites");
    EXPECT_EQ(album->GetPageColor(), 0xFFFFFF);
    EXPECT_EQ(album->GetTextColor(), 0);
    EXPECT_EQ(album->GetLinkColor(), 0xFF0000);
    EXPECT_EQ(album->GetHotLinkColor(), 0x0000FF);
    EXPECT_FALSE(album->GetNavBelowPhoto());
    EXPECT_TRUE(album->GetNavigationBar());
    EXPECT_TRUE(album->GetThumbNavigationBar());
    EXPECT_EQ(album->GetIndexRows(), 4);
    EXPECT_EQ(album->GetIndexCols(), 5);
    EXPECT_EQ(album->GetThumbWidth(), 100);
    EXPECT_EQ(album->GetThumbHeight(), 75);
    EXPECT_TRUE(album->GetPreserveRatio());
    EXPECT_EQ(album->GetSchemeName(), "Default");
    EXPECT_EQ(album->GetPhotoSize(), 1);
    EXPECT_TRUE(album->GetPreserveLargeRatio());
    EXPECT_FALSE(album->GetFastResize());
    EXPECT_FALSE(album->GetLinkHome());
    EXPECT_EQ(album->GetHomeURL(), "http://");
    // The album reports unsaved after this load even though it matches its file.
    EXPECT_FALSE(album->GetSaved());
    ASSERT_EQ(album->GetPhotoCount(), 2);
    const TPhotoList& photos = album->GetPhotographs();
    EXPECT_EQ(photos[0]->GetFileName(), "/home/me/pics/IMG_1.JPG");
    EXPECT_EQ(photos[0]->GetTitle(), "Colosseum");
    EXPECT_EQ(photos[0]->GetCaption(), "The Colosseum at dusk");
    EXPECT_EQ(photos[1]->GetFileName(), "/home/me/pics/IMG_2.JPG");
    // The title comes from Title1 as written, and the present but empty Caption1 gives an empty
    // caption.
    EXPECT_EQ(photos[1]->GetTitle(), "IMG_2.JPG");
    EXPECT_EQ(photos[1]->GetCaption(), "");
}

// Every stored setting is given a value unlike the worked example's, saved, and loaded into a
// second album on the same registry key.
TEST_F(AlbumFile, EverySettingSurvivesARoundTrip)
{
    TAlbum album(registry);
    album.SetPageColor(0x123456);
    // A colour with its top byte set checks that the full unsigned value comes back unchanged
    // through its text form.
    album.SetTextColor(static_cast<TColor>(0xFF000010u));
    album.SetLinkColor(1);
    album.SetHotLinkColor(2);
    album.SetNavBelowPhoto(true);
    album.SetNavigationBar(false);
    album.SetThumbNavigationBar(false);
    album.SetIndexRows(7);
    album.SetIndexCols(9);
    album.SetThumbWidth(120);
    album.SetThumbHeight(90);
    album.SetPreserveRatio(false);
    // A space in the folder and the characters & < > in the title check that such values come back
    // exactly as set.
    album.SetOutputDirectory("/out dir");
    album.SetSchemeName("Ocean");
    album.SetTitle("A & B <C>");
    album.SetPhotoSize(4);
    album.SetPreserveLargeRatio(false);
    album.SetFastResize(true);
    album.SetLinkHome(true);
    album.SetHomeURL("http://example.org/?a=b");
    album.SetLoopNavigation(true);
    album.SaveToFile(dir.File("all.alb"));

    TAlbum loaded(registry);
    loaded.SetFileName(dir.File("all.alb"));
    loaded.Load();
    EXPECT_EQ(loaded.GetPageColor(), 0x123456);
    // The border colour is never set here, and the loaded album reports 0 for it.
    EXPECT_EQ(loaded.GetBorderColor(), 0) << "loading does not make the border colour";
    EXPECT_EQ(loaded.GetTextColor(), static_cast<TColor>(0xFF000010u));
    EXPECT_EQ(loaded.GetLinkColor(), 1);
    EXPECT_EQ(loaded.GetHotLinkColor(), 2);
    EXPECT_TRUE(loaded.GetNavBelowPhoto());
    EXPECT_FALSE(loaded.GetNavigationBar());
    EXPECT_FALSE(loaded.GetThumbNavigationBar());
    EXPECT_EQ(loaded.GetIndexRows(), 7);
    EXPECT_EQ(loaded.GetIndexCols(), 9);
    EXPECT_EQ(loaded.GetThumbWidth(), 120);
    EXPECT_EQ(loaded.GetThumbHeight(), 90);
    EXPECT_FALSE(loaded.GetPreserveRatio());
    EXPECT_EQ(loaded.GetOutputDirectory(), "/out dir");
    EXPECT_EQ(loaded.GetSchemeName(), "Ocean");
    EXPECT_EQ(loaded.GetTitle(), "A & B <C>");
    EXPECT_EQ(loaded.GetPhotoSize(), 4);
    EXPECT_FALSE(loaded.GetPreserveLargeRatio());
    EXPECT_TRUE(loaded.GetFastResize());
    EXPECT_TRUE(loaded.GetLinkHome());
    EXPECT_EQ(loaded.GetHomeURL(), "http://example.org/?a=b");
    // Loop navigation is set before saving but comes back false, and the worked example has no key
    // for it.
    EXPECT_FALSE(loaded.GetLoopNavigation()) << "loop navigation is not stored";
}

TEST_F(AlbumFile, AnAlbumWithoutPhotosWritesSettingsAndACountOfZero)
{
    TAlbum album(registry);
    album.SaveToFile(dir.File("empty.alb"));
    std::string text = dir.Read("empty.alb");
    // The settings block ends with an empty line before [Photographs]. With no photos the file
    // ends right after Count=0 and its empty line, and no caption or title section is written.
    EXPECT_NE(text.find("\r\n\r\n[Photographs]\r\nCount=0\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("[Photographs]\r\nCount=0\r\n\r\n"));
    EXPECT_EQ(text.find("PhotoCaptions"), std::string::npos);
    EXPECT_EQ(text.find("PhotoTitles"), std::string::npos);
}

// The old file holds a comment line, a foreign section with a line that has no equals sign, and a
// second settings section in lower case with a spaced key.
TEST_F(AlbumFile, SavingKeepsWhatElseTheFileHolds)
{
    // A second Settings section, a lower-case key, foreign keys and sections.
    dir.Write("old.alb", CrLf({"; a comment", "[Settings]", "PageColor=1", "", "[Mine]", "Keep=me",
                               "no equals sign", "[settings]", "pagecolor = 255", "Other=x",
                               "[Photographs]", "Count=1", "Photo0=/a.jpg"}));
    TAlbum album(registry);
    album.SetFileName(dir.File("old.alb"));
    album.Load();
    // Both [Settings] and [settings] hold PageColor, and the value of the later section is the one
    // read.
    EXPECT_EQ(album.GetPageColor(), 255) << "read from the last Settings section";
    album.Save();

    std::string text = dir.Read("old.alb");
    // The leading comment is gone, and the foreign section with its line without an equals sign is
    // kept. An empty line now comes before [settings]. The first section's PageColor=1 stays as it
    // was, while the spaced lower-case key in the later section is rewritten as PageColor=255.
    std::string expected = CrLf({"[Settings]", "PageColor=1", "", "[Mine]", "Keep=me", "no equals sign", "",
                                 "[settings]", "PageColor=255", "Other=x"});
    EXPECT_TRUE(text.starts_with(expected)) << text;
    // Keys the file lacked are appended after the last existing line of the section that is
    // written into, here after Other=x.
    EXPECT_NE(text.find("Other=x\r\nTextColor=0\r\n"), std::string::npos) << "new keys follow at the end";
    // A photo with no title or caption still gets empty Caption0 and Title0 entries, each in its
    // own section.
    EXPECT_NE(text.find("HomeURL=http://\r\n\r\n[Photographs]\r\nCount=1\r\nPhoto0=/a.jpg\r\n\r\n"
                        "[PhotoCaptions]\r\nCaption0=\r\n\r\n[PhotoTitles]\r\nTitle0=\r\n\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("comment"), std::string::npos);
}

TEST_F(AlbumFile, FewerPhotosLeaveTheOldEntriesBeyondTheCount)
{
    TAlbum album(registry);
    for (int i = 0; i < 5; ++i)
        AddPhoto(album, "/p/" + std::to_string(i) + ".jpg");
    album.SaveToFile(dir.File("a.alb"));
    // Removing the last two photos and saving again rewrites the count as 3, yet the old Photo3,
    // Photo4 and Title3 lines stay in the file.
    album.GetPhotographs().Delete(4);
    album.GetPhotographs().Delete(3);
    album.Save();

    std::string text = dir.Read("a.alb");
    EXPECT_NE(text.find("Count=3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Photo4=/p/4.jpg\r\n"), std::string::npos);
    // Title3=3.jpg shows that a photo saved without a title is written with its file's name as
    // title.
    EXPECT_NE(text.find("Title3=3.jpg\r\n"), std::string::npos);

    TAlbum loaded(registry);
    loaded.SetFileName(dir.File("a.alb"));
    loaded.Load();
    // Only entries below the count are loaded, so the leftover lines bring no photos back.
    EXPECT_EQ(loaded.GetPhotoCount(), 3);
}

TEST_F(AlbumFile, ReadingRulesForPhotoEntries)
{
    // Count is 4 but there is no Photo2, Photo0 and Title0 are padded with spaces, Title1 is empty
    // and Caption0 appears twice.
    auto album = LoadText(CrLf({"[Photographs]", "Count=4", "Photo0=  /a b.jpg  ", "Photo1=/b.jpg",
                                "Photo3=/d.jpg", "[PhotoTitles]", "Title0=  Spaced  ", "Title1=",
                                "[PhotoCaptions]", "Caption0=x", "Caption0=second wins"}));
    ASSERT_EQ(album->GetPhotoCount(), 4);
    const TPhotoList& photos = album->GetPhotographs();
    // Values lose their surrounding spaces, while inner spaces stay.
    EXPECT_EQ(photos[0]->GetFileName(), "/a b.jpg");
    EXPECT_EQ(photos[0]->GetTitle(), "Spaced");
    // For a key given twice, the later line wins.
    EXPECT_EQ(photos[0]->GetCaption(), "second wins");
    EXPECT_EQ(photos[1]->GetTitle(), "") << "an empty title entry replaces the file name";
    // A photo within the count that has no Photo entry still exists, with every field empty.
    EXPECT_EQ(photos[2]->GetFileName(), "");
    EXPECT_EQ(photos[2]->GetTitle(), "");
    EXPECT_EQ(photos[2]->GetCaption(), "");
    EXPECT_EQ(photos[3]->GetFileName(), "/d.jpg");
    EXPECT_EQ(photos[3]->GetTitle(), "") << "an absent title entry replaces the file name too";
}

TEST_F(AlbumFile, UnparsableValuesGiveTheirDefaults)
{
    struct Case {
        const char* value;
        int photoSize;
    };
    // A leading $ marks hexadecimal and 0x03 also reads as 3. A trailing space is ignored, and -1
    // gives 255, while 257, a word and an empty value give the fixed default 1.
    const Case cases[] = {{"257", 1}, {"-1", 255}, {"big", 1}, {"$2", 2}, {"0x03", 3}, {"", 1}, {"4 ", 4}};
    for (const Case& c : cases) {
        // Each case loads into a fresh album, so the expected 1 is never left over from the case
        // before.
        auto album = LoadText(CrLf({"[Settings]", (std::string("PhotoSize=") + c.value).c_str()}));
        EXPECT_EQ(album->GetPhotoSize(), c.photoSize) << c.value;
    }

    // The second half starts from values unlike the defaults, so that keeping the current value
    // can be told apart from falling back to a default.
    TAlbum album(registry);
    album.SetNavigationBar(false);
    album.SetIndexRows(9);
    dir.Write("b.alb", CrLf({"[Settings]", "NavigationBar=no", "IndexRows=99999999999", "LinkHome=2"}));
    album.SetFileName(dir.File("b.alb"));
    album.Load();
    EXPECT_FALSE(album.GetNavigationBar()) << "keeps the current value";
    EXPECT_EQ(album.GetIndexRows(), 9) << "out of range keeps the current value";
    // LinkHome=2 reads as true.
    EXPECT_TRUE(album.GetLinkHome());
}

TEST_F(AlbumFile, AbsentKeysGiveFixedDefaultsOrKeepCurrentValues)
{
    TAlbum album(registry);
    album.SetPageColor(0x111111);
    album.SetTextColor(0x222222);
    album.SetPhotoSize(3);
    album.SetFastResize(true);
    album.SetLoopNavigation(true);
    album.GetPhotographs().Add(std::make_unique<TPhotograph>());
    // The file does not exist, and Load treats that as an empty album rather than as an error.
    album.SetFileName(dir.File("missing.alb"));
    album.Load();

    // Loading the absent file does not create it.
    EXPECT_FALSE(dir.Exists("missing.alb"));
    EXPECT_EQ(album.GetTitle(), "My Untitled Album");
    // The photo added before the load is dropped.
    EXPECT_EQ(album.GetPhotoCount(), 0);
    EXPECT_FALSE(album.GetSaved());
    // Which absent keys take a fixed default and which keep the current value differs from key to
    // key: PageColor, PhotoSize and FastResize reset, while TextColor stays.
    EXPECT_EQ(album.GetPageColor(), 0xFFFFFF) << "fixed default";
    EXPECT_EQ(album.GetPhotoSize(), 1) << "fixed default";
    EXPECT_FALSE(album.GetFastResize()) << "fixed default";
    EXPECT_EQ(album.GetTextColor(), 0x222222) << "current value";
    EXPECT_TRUE(album.GetLoopNavigation()) << "not stored";
}

TEST_F(AlbumFile, AJpegOpenedAsAnAlbumGivesDefaults)
{
    using namespace std::string_literals;
    std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s
                       "\r\n[\x01\x02\r\n=\xFF\xD9\r\n[Photographs]\r\nCount=2\r\n"s;
    // A [Photographs] section with Count=2 follows the binary bytes, yet the album gets the
    // default title and no photos.
    auto album = LoadText(jpeg);
    EXPECT_EQ(album->GetTitle(), "My Untitled Album");
    EXPECT_EQ(album->GetPhotoCount(), 0);
}

TEST_F(AlbumFile, CaptionWithLineBreaksSurvivesSaveAndLoad)
{
    // The captions hold CR LF pairs, a blank line, text shaped like a section header and a key, a
    // literal backslash-n, breaks at either end, and a lone LF and a lone CR.
    const std::string captions[] = {
        "First line\r\nsecond line",
        "a\r\n\r\n  indented\r\n[Section]\r\nkey=value\\n",
        "ends with a break\r\n",
        "\r\nstarts with one",
        "lone\nLF and lone\rCR",
    };
    for (const std::string& caption : captions) {
        TAlbum album(registry);
        AddPhoto(album, "/a.jpg", "A", caption);
        AddPhoto(album, "/b.jpg", "B", "plain");
        album.SaveToFile(dir.File("c.alb"));
        std::string first = dir.Read("c.alb");
        // A second save of the unchanged album must give the same bytes, so the entry that holds a
        // multi-line caption replaces its earlier copy instead of adding another.
        album.Save();
        EXPECT_EQ(dir.Read("c.alb"), first) << "saving again adds nothing";

        TAlbum loaded(registry);
        loaded.SetFileName(dir.File("c.alb"));
        loaded.Load();
        ASSERT_EQ(loaded.GetPhotoCount(), 2);
        EXPECT_EQ(loaded.GetPhotographs()[0]->GetCaption(), caption);
        EXPECT_EQ(loaded.GetPhotographs()[1]->GetCaption(), "plain");
        // The second photo's title is found after the first caption, so the caption's breaks did
        // not swallow the lines that follow.
        EXPECT_EQ(loaded.GetPhotographs()[1]->GetTitle(), "B") << "later entries are still found";
        // The file is removed so that each case starts with SaveToFile onto no file.
        std::filesystem::remove(dir.File("c.alb"));
    }
}

TEST_F(AlbumFile, CaptionLosingItsLineBreakStaysSingleLine)
{
    TAlbum album(registry);
    TPhotograph* photo = AddPhoto(album, "/a.jpg", "A", "two\r\nlines");
    album.SaveToFile(dir.File("c.alb"));
    // The album is saved once with a two-line caption and again with one line, and loading must
    // not bring back the old second line.
    photo->SetCaption("one line now");
    album.Save();

    TAlbum loaded(registry);
    loaded.SetFileName(dir.File("c.alb"));
    loaded.Load();
    EXPECT_EQ(loaded.GetPhotographs()[0]->GetCaption(), "one line now");
}

TEST_F(AlbumFile, CaptionChangedByAnotherProgramWins)
{
    // The whole-caption key no longer agrees with the first line.
    auto album = LoadText(CrLf({"[Photographs]", "Count=1", "Photo0=/a.jpg", "[PhotoCaptions]",
                                "Caption0=edited elsewhere", "MultiLineCaption0=old\\r\\ncaption"}));
    // A MultiLineCaption entry whose first line differs from Caption0 is ignored, and Caption0 is
    // taken as it stands.
    EXPECT_EQ(album->GetPhotographs()[0]->GetCaption(), "edited elsewhere");
}

TEST_F(AlbumFile, FilesWrittenWithRawLineBreaksReadAsBefore)
{
    // The caption's further line stands in the file as an entry of its own.
    auto album = LoadText(CrLf({"[Photographs]", "Count=1", "Photo0=/a.jpg", "[PhotoCaptions]",
                                "Caption0=first", "second line", "[PhotoTitles]", "Title0=T"}));
    // The stray line "second line" has no equals sign and is not joined to the caption, and the
    // next section is still read.
    EXPECT_EQ(album->GetPhotographs()[0]->GetCaption(), "first");
    EXPECT_EQ(album->GetPhotographs()[0]->GetTitle(), "T");
}

// Whether saving over a file would destroy something that is no album.
TEST_F(AlbumFile, FilesOtherThanAlbumsAreToldApart)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        bool other;
    };
    // From these cases, an empty file counts as an album, and so does any file with a known
    // section name, whatever its case, surrounding spaces or the lines before it. Plain text, bare
    // line ends and unknown sections count as other. Both texts with a NUL byte count as other,
    // even one whose first line is [Settings].
    const Case cases[] = {
        {"empty", "", false},
        {"an album as written", kWorkedExample, false},
        {"one section, another letter case", "[phototitles]\nTitle0=x\n", false},
        {"a section after other lines", "notes\r\n[Photographs]\r\nCount=0\r\n", false},
        {"a section indented", "  [ Settings ]  \n", false},
        {"plain text", "Shopping list\r\nmilk\r\n", true},
        {"only line ends", "\r\n\r\n", true},
        {"another INI file", "[Desktop Entry]\nName=x\n", true},
        {"a picture", "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\r\n[Settings]\r\n"s, true},
        {"a section before a NUL byte", "[Settings]\r\nPageColor=0\r\n\x00\x01"s, true},
        {"a section that is no album's", "[Setting]\n", true},
    };
    for (const Case& c : cases) {
        dir.Write("file", c.bytes);
        EXPECT_EQ(IsOtherThanAlbumFile(dir.File("file")), c.other) << c.what;
    }
    // A missing file and a folder count as no other file, so saving may go ahead.
    EXPECT_FALSE(IsOtherThanAlbumFile(dir.File("missing.alb")));
    EXPECT_FALSE(IsOtherThanAlbumFile(dir.Str())) << "a folder is no file";
    // A file that exists but cannot be read throws FileError rather than giving either answer.
    EXPECT_THROW(IsOtherThanAlbumFile("/proc/self/mem"), files::FileError);
}

TEST_F(AlbumFile, FailedSaveLeavesTheAlbumUnsaved)
{
    TAlbum album(registry);
    album.SetTitle("Unsaved");
    ASSERT_FALSE(album.GetSaved());

    // Saving into a folder that does not exist throws, yet the album keeps the new path as its
    // file name.
    std::string target = dir.File("no such folder/a.alb");
    EXPECT_THROW(album.SaveToFile(target), files::FileError);
    EXPECT_FALSE(album.GetSaved());
    EXPECT_EQ(album.GetFileName(), target) << "the new path stays the album's file name";

    album.SaveToFile(dir.File("ok.alb"));
    ASSERT_TRUE(album.GetSaved());
    // A folder under the album's name also makes the save throw, and the flag from the earlier
    // save stays set.
    std::filesystem::create_directory(dir.File("a folder.alb"));
    EXPECT_THROW(album.SaveToFile(dir.File("a folder.alb")), files::FileError);
    EXPECT_TRUE(album.GetSaved()) << "a saved album stays saved";
}

TEST_F(AlbumFile, FailedLoadKeepsTheSavedFlag)
{
    std::filesystem::create_directory(dir.File("folder.alb"));
    TAlbum album(registry);
    album.SetTitle("Kept");
    album.GetPhotographs().Add(std::make_unique<TPhotograph>());
    ASSERT_FALSE(album.GetSaved());

    // A folder is no file: it reads as an album that does not exist.
    album.SetFileName(dir.File("folder.alb"));
    // A folder under the album's name loads without throwing, as the defaults of an album that
    // does not exist.
    album.Load();
    EXPECT_EQ(album.GetTitle(), "My Untitled Album");

    // An existing file that cannot be read, whoever runs the test: reading
    // the start of this process's memory fails.
    const std::string unreadable = "/proc/self/mem";
    ASSERT_TRUE(files::FileExists(unreadable));
    album.SetTitle("Kept");
    album.GetPhotographs().Add(std::make_unique<TPhotograph>());
    // The flag is set before loading so that the test can see a failed load does not clear it.
    album.SetSaved(true);
    album.SetFileName(unreadable);
    // Reading fails, so the load throws and leaves the title and the photo list as they were.
    EXPECT_THROW(album.Load(), files::FileError);
    EXPECT_TRUE(album.GetSaved());
    EXPECT_EQ(album.GetTitle(), "Kept");
    EXPECT_EQ(album.GetPhotoCount(), 1) << "the photos are kept";

    album.SetSaved(false);
    // Saving to the same unreadable path also throws, and the flag stays false.
    EXPECT_THROW(album.Save(), files::FileError) << "an unreadable file is not overwritten";
    EXPECT_FALSE(album.GetSaved());
}

// ------------------------------------------------------- counts above the entries

// The file paths of an album's photos, in order.
std::vector<std::string> PathsOf(const TAlbum& album)
{
    // Walks indexes 0 to GetPhotoCount() - 1, so a photo without a Photo entry shows as an empty
    // path.
    std::vector<std::string> paths;
    for (int i = 0; i < album.GetPhotoCount(); ++i)
        paths.push_back(album.GetPhotographs()[i]->GetFileName());
    return paths;
}

TEST_F(AlbumFile, ACountAboveTheEntriesGivesEmptyPhotosForTheMissingOnes)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> paths; // of the photos loaded, in order
    };
    // A count above the entries gives empty photos up to the count. Entries before the first
    // section or in another section fill no Photographs slot, and blank lines and lines starting
    // with ; between entries are skipped.
    const Case cases[] = {
        {"three photos, only the first listed", "[Photographs]\r\nCount=3\r\nPhoto0=/a.jpg\r\n\r\n",
         {"/a.jpg", "", ""}},
        {"a count without entries", "[Photographs]\r\nCount=2\r\n", {"", ""}},
        {"entries of other sections", "[Photographs]\r\nCount=4\r\nPhoto0=/a.jpg\r\n\r\n"
                                      "[PhotoTitles]\r\nTitle0=A\r\nTitle9=\r\n",
         {"/a.jpg", "", "", ""}},
        {"entries before the first section", "Photo0=/a.jpg\r\nPhoto1=/b.jpg\r\n[Photographs]\r\nCount=2\r\n",
         {"", ""}},
        {"an honest file with blank lines and comments between its entries",
         "; saved by hand\r\n\r\n[Photographs]\r\n\r\nCount=3\r\n; first\r\nPhoto0=/a.jpg\r\n\r\n\r\n"
         "Photo1=/b.jpg\r\n;\r\n  \t  \r\nPhoto2=/c.jpg\r\n\r\n",
         {"/a.jpg", "/b.jpg", "/c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathsOf(*LoadText(c.text)), c.paths);
    }
    // The empty photos have empty titles and captions too.
    auto album = LoadText("[Photographs]\r\nCount=3\r\nPhoto0=/a.jpg\r\n[PhotoTitles]\r\nTitle0=A\r\n");
    ASSERT_EQ(album->GetPhotoCount(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(album->GetPhotographs()[i]->GetTitle(), "");
        EXPECT_EQ(album->GetPhotographs()[i]->GetCaption(), "");
    }
}

// `line` `count` times, each with "{}" replaced by its number.
std::string Repeated(const std::string& line, int count)
{
    // Only the first {} in each copy is replaced, so Repeated("Photo0{}=x\r\n", 3) gives Photo00,
    // Photo01 and Photo02, each with its own line end.
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string numbered = line;
        if (size_t at = numbered.find("{}"); at != std::string::npos)
            numbered.replace(at, 2, std::to_string(i));
        text += numbered;
    }
    return text;
}

TEST_F(AlbumFile, AHugeCountGivesAtMostAThousandPhotosOrAsManyAsTheFileHasEntries)
{
    const std::string twoThousandTitles = [] {
        std::string text = "[PhotoTitles]\r\n";
        for (int i = 0; i < 2000; ++i)
            text += "Title" + std::to_string(i) + "=t\r\n";
        return text;
    }();
    // The loaded count is the file's count, capped at the larger of 1000 and the number of
    // distinct numbered Photo, Caption and Title entries. A negative count gives 0. Example: 700
    // Photo and 700 Caption keys are 1400 distinct entries, above 1000 and below the count of
    // 5000, so 1400 photos load.
    const std::pair<std::string, int> cases[] = {
        {"[Photographs]\r\nCount=2000000000\r\n", 1000},
        {"[Photographs]\r\nCount=$7FFFFFFF\r\nPhoto0=/a.jpg\r\n", 1000},
        {"[Photographs]\r\nCount=1000\r\n", 1000},
        {"[Photographs]\r\nCount=1001\r\n", 1000},
        // 2000 numbered entries: the titles; the count is no photo's entry.
        {"[Photographs]\r\nCount=5000\r\n" + twoThousandTitles, 2000},
        {"[Photographs]\r\nCount=1500\r\n" + twoThousandTitles, 1500},
        // Only numbered photo, caption and title entries count, and each
        // once however often it is repeated.
        {"[Photographs]\r\nCount=5000\r\n" + Repeated("k{}=v\r\n", 3000), 1000},
        {"[Photographs]\r\nCount=5000\r\n" + Repeated("Photo0=/a.jpg\r\n", 3000), 1000},
        {"[Photographs]\r\nCount=5000\r\n" + Repeated("Photo{}=/a.jpg\r\n", 700) + "[PhotoCaptions]\r\n" +
             Repeated("Caption{}=c\r\n", 700),
         1400},
        {"[Photographs]\r\nCount=-3\r\n", 0},
    };
    for (const auto& [text, photos] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        auto album = LoadText(text);
        EXPECT_EQ(album->GetPhotoCount(), photos);
        if (photos > 0) {
            // Every case has fewer photo entries than the photos loaded, so the last photo has an
            // empty path.
            EXPECT_EQ(album->GetPhotographs()[photos - 1]->GetFileName(), "");
        }
    }
}

// Loading asks for "Photo" and the number as the album writes it, below the
// count: entries it never asks for make no room for photos.
TEST_F(AlbumFile, EntriesNoLoadReadsRaiseNoCount)
{
    // Worked case 4: Count=3000 with Photo0 to Photo2999 gives 3000 read entries, while Photo3000
    // onwards lie at or beyond the count. In case 5, Photo0{} with 0 gives Photo00, so all 2000 of
    // those keys have a leading zero and only Photo0 to Photo1999 count.
    const std::pair<std::string, int> cases[] = {
        // Every number with leading zeros: none is ever read.
        {"[Photographs]\r\nCount=5000\r\n" + Repeated("Photo0{}=/a.jpg\r\n", 3000), 1000},
        {"[Photographs]\r\nCount=5000\r\n" + Repeated("Photo00{}=/a.jpg\r\n", 3000) + "[PhotoTitles]\r\n" +
             Repeated("Title000{}=t\r\n", 3000),
         1000},
        // Numbers at or beyond the count.
        {"[Photographs]\r\nCount=1500\r\n" + Repeated("Photo1500{}=/a.jpg\r\n", 3000), 1000},
        {"[Photographs]\r\nCount=3000\r\n" + Repeated("Photo{}=/a.jpg\r\n", 3000) +
             Repeated("Photo300{}=/a.jpg\r\n", 3000),
         3000},
        // Read as written, numbers below the count still count.
        {"[Photographs]\r\nCount=2500\r\n" + Repeated("Photo{}=/a.jpg\r\n", 2000) +
             Repeated("Photo0{}=/a.jpg\r\n", 2000),
         2000},
    };
    for (const auto& [text, photos] : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(LoadText(text)->GetPhotoCount(), photos);
    }
}

// An album the program saved, with one of its lines lost: every photo is
// still there, the one that lost a line without that field.
TEST_F(AlbumFile, AnAlbumMissingALineKeepsEveryPhoto)
{
    // With 5000 photos the file holds 15000 numbered entries, so losing any one line still leaves
    // more than the count and the cap never bites.
    constexpr int kPhotos = 5000;
    TAlbum album(registry);
    for (int i = 0; i < kPhotos; ++i)
        AddPhoto(album, "/p/" + std::to_string(i) + ".jpg", ("T" + std::to_string(i)).c_str(), "c");
    album.SaveToFile(dir.File("saved.alb"));
    const std::string saved = dir.Read("saved.alb");
    for (const std::string lost : {"Photo4321=/p/4321.jpg\r\n", "Title4999=T4999\r\n", "Caption0=c\r\n"}) {
        SCOPED_TRACE(lost);
        const std::size_t at = saved.find(lost);
        ASSERT_NE(at, std::string::npos);
        auto loaded = LoadText(std::string(saved).erase(at, lost.size()));
        ASSERT_EQ(loaded->GetPhotoCount(), kPhotos);
        // Only the field whose line was removed comes back empty, and each other photo keeps its
        // values.
        EXPECT_EQ(loaded->GetPhotographs()[4321]->GetFileName(), lost.starts_with("Photo") ? "" : "/p/4321.jpg");
        EXPECT_EQ(loaded->GetPhotographs()[4999]->GetTitle(), lost.starts_with("Title") ? "" : "T4999");
        EXPECT_EQ(loaded->GetPhotographs()[kPhotos - 1]->GetFileName(), "/p/4999.jpg");
    }
}

TEST_F(AlbumFile, MegabytesOfBlankLinesMakeNoRoomForPhotos)
{
    // Ten million empty lines once loaded as ten million empty photos.
    dir.Write("blank.alb", "[Photographs]\r\nCount=10000000\r\n" + std::string(10'000'000, '\n'));
    TAlbum album(registry);
    album.SetFileName(dir.File("blank.alb"));
    album.Load();
    // Empty lines are no numbered entries, so the count of ten million falls to the floor of 1000.
    EXPECT_EQ(album.GetPhotoCount(), 1000);
}

TEST_F(AlbumFile, ALargeAlbumComesBackWhole)
{
    // Large enough that lookups which scan a section make loading and saving
    // take many seconds; the time itself is for the benchmark to judge.
    constexpr int kPhotos = 40000;
    TAlbum album(registry);
    for (int i = 0; i < kPhotos; ++i)
        AddPhoto(album, "/p/" + std::to_string(i) + ".jpg", "T", i % 2 ? "c" : "c\r\nd");
    album.SaveToFile(dir.File("large.alb"));
    // A second save over the file just written goes through the path that reads the existing file
    // and writes it again.
    album.Save();

    TAlbum loaded(registry);
    loaded.SetFileName(dir.File("large.alb"));
    loaded.Load();
    ASSERT_EQ(loaded.GetPhotoCount(), kPhotos);
    // The step of 997 is odd, so the checked indexes alternate between both caption forms.
    for (int i = 0; i < kPhotos; i += 997) {
        const TPhotograph& photo = *loaded.GetPhotographs()[i];
        EXPECT_EQ(photo.GetFileName(), "/p/" + std::to_string(i) + ".jpg");
        EXPECT_EQ(photo.GetCaption(), i % 2 ? "c" : "c\r\nd");
    }
}

// ------------------------------------------------------------ safe saves

TEST_F(AlbumFile, ASaveThatFailsMidwayLeavesTheOldAlbumByteForByte)
{
    TAlbum album(registry);
    for (int i = 0; i < 300; ++i)
        AddPhoto(album, "/photos/p" + std::to_string(i) + ".jpg", "Title", "A caption");
    album.SaveToFile(dir.File("big.alb"));
    const std::string old = dir.Read("big.alb");
    for (int i = 300; i < 500; ++i)
        AddPhoto(album, "/photos/p" + std::to_string(i) + ".jpg", "Title", "A caption");
    // Adding photos after the save is followed by clearing the flag, so the test can see whether
    // the failed save sets it.
    album.SetSaved(false);

    // As on a disk that fills up while the longer album is written.
    std::string result = RunInChild([&] {
        // The limit allows only 1000 bytes beyond the old file, far less than the 200 extra photos
        // need.
        LimitFileSize(old.size() + 1000);
        try {
            album.Save();
            return std::string("saved");
        } catch (const files::FileError& error) {
            return std::string(error.what()) + (album.GetSaved() ? " (saved)" : " (unsaved)");
        }
    });
    EXPECT_EQ(result, "Cannot write file \"" + dir.File("big.alb") + "\". File too large (unsaved)");
    EXPECT_EQ(dir.Read("big.alb"), old);
    // Only big.alb remains in the folder, so nothing written during the failed save is left over.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "nothing is left behind";
}

// An album that its reader would refuse could be kept only under a new name:
// its save is refused, as the user's save and as the album folder's copy.
TEST_F(AlbumFile, AnAlbumTooLargeToOpenAgainIsNotSaved)
{
    // Both the user's document kind and the site's copy must be refused.
    for (const files::DocumentKind kind : {files::DocumentKind::User, files::DocumentKind::Site}) {
        SCOPED_TRACE(kind == files::DocumentKind::User ? "user" : "site");
        TAlbum album(registry);
        AddPhoto(album, "/a.jpg", "A", "a caption");
        album.SaveToFile(dir.File("big.alb"), kind);
        const std::string old = dir.Read("big.alb");
        // 1,000 captions of 70 KB: 70 MB.
        const std::string caption(70'000, 'c');
        // A thousand captions of 70,000 bytes are 70,000,000 bytes, which the save refuses as File
        // too large with the old file unchanged.
        for (int i = 0; i < 1000; ++i)
            AddPhoto(album, "/p" + std::to_string(i) + ".jpg", "T", caption.c_str());
        album.SetSaved(false);

        try {
            album.SaveToFile(dir.File("big.alb"), kind);
            ADD_FAILURE() << "saved";
        } catch (const files::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + dir.File("big.alb") + "\". File too large");
        }
        EXPECT_FALSE(album.GetSaved());
        EXPECT_EQ(dir.Read("big.alb"), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing is left behind";
        // The file is removed so that the next kind starts again from a one-photo album.
        std::filesystem::remove(dir.File("big.alb"));
    }
}

TEST_F(AlbumFile, ASymlinkedAlbumStaysALink)
{
    std::filesystem::create_directory(dir.File("albums"));
    // rome.alb is a relative link to albums/rome.alb, which does not exist yet, so the first save
    // goes through the link to create its target.
    std::filesystem::create_symlink("albums/rome.alb", dir.File("rome.alb"));
    TAlbum album(registry);
    AddPhoto(album, "/a.jpg");
    album.SaveToFile(dir.File("rome.alb"));
    AddPhoto(album, "/b.jpg");
    album.Save();

    // After both saves the name is still the same link, and the target holds the second photo.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("rome.alb")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("rome.alb")), "albums/rome.alb");
    EXPECT_NE(dir.Read("albums/rome.alb").find("Photo1=/b.jpg"), std::string::npos);
}

TEST_F(AlbumFile, AReadOnlyAlbumIsRefusedAsBefore)
{
    TAlbum album(registry);
    AddPhoto(album, "/a.jpg");
    album.SaveToFile(dir.File("locked.alb"));
    const std::string old = dir.Read("locked.alb");
    // The file is read-only while the folder is fully writable, so the expected refusal comes from
    // the file's own permissions.
    std::filesystem::permissions(dir.File("locked.alb"), std::filesystem::perms(0444));
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    AddPhoto(album, "/b.jpg");

    std::string result = RunInChild([&] {
        // Root ignores permission bits, so the child first becomes an ordinary user, and "still
        // root" makes the expectation fail visibly.
        if (!BecomeOrdinaryUser())
            return std::string("still root");
        try {
            album.Save();
            return std::string("saved");
        } catch (const files::FileError& error) {
            return std::string(error.what());
        }
    });
    EXPECT_EQ(result, "Cannot create file \"" + dir.File("locked.alb") + "\". Permission denied");
    // The refused save leaves the read-only file's bytes unchanged.
    EXPECT_EQ(dir.Read("locked.alb"), old);
}

} // namespace
