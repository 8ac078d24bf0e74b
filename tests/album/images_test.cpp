#include "albumclasses.h"
#include "files.h"
#include "images.h"
#include "jpeg.h"
#include "registry.h"
#include "scriptedprompt.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zendrik;
using Answer = OverwriteAnswer;

namespace {

TEST(FitToBox, FollowsTheFitRule)
{
    struct Case {
        ImageSize source, box, target;
    };
    const Case cases[] = {
        {{3000, 2000}, {640, 480}, {640, 427}},
        {{2000, 3000}, {640, 480}, {320, 480}},
        {{1600, 1200}, {320, 200}, {267, 200}},
        {{800, 600}, {1024, 768}, {800, 600}},
        {{641, 480}, {640, 480}, {640, 479}},
        {{3000, 2000}, {100, 75}, {100, 67}},
        {{1944, 2592}, {100, 75}, {56, 75}},
        {{101, 128}, {100, 64}, {50, 64}}, // 50.5: halfway goes to even
        {{103, 128}, {100, 64}, {52, 64}}, // 51.5: halfway goes to even
        {{1, 1000}, {100, 75}, {0, 75}},
        // Extended precision decides: in double these give 7 and 14.
        {{15, 22}, {100, 11}, {8, 11}},
        {{29, 22}, {100, 11}, {15, 11}},
        {{0, 0}, {100, 75}, {0, 0}},
    };
    for (const Case& c : cases) {
        ImageSize result = FitToBox(c.source, c.box);
        EXPECT_EQ(result, c.target) << c.source.width << "x" << c.source.height << " into "
                                    << c.box.width << "x" << c.box.height << " gave "
                                    << result.width << "x" << result.height;
    }
}

TEST(GeneratedExtension, IsTheLowerCaseExtensionOfTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/pics/IMG_0042.JPG", ".jpg"}, {"/pics/Holiday.JPEG", ".jpeg"}, {"/pics/scan", ""},
        {"/pics.d/scan", ""},           {"/pics/map.BmP", ".bmp"},        {"/p/a.tar.GZ", ".gz"},
        {"/p/\xC9T\xC9.\xC9X", ".\xC9x"}, {"/p/trailing.", "."},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(GeneratedExtension(path), extension) << path;
}

// A small JPEG of one colour.
void WriteJpeg(const std::string& path, int width, int height, Color32 color = 0xFF808080)
{
    Bitmap32 image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, color);
    files::WriteWholeFile(path, jpeg::Encode(image, 95));
}

// The first value of the first quantisation table, read from the file's DQT
// segment: 5 at quality 85, 11 at quality 65 for the standard table.
int FirstQuantValue(const std::string& bytes)
{
    for (size_t i = 0; i + 5 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xDB)
            return static_cast<unsigned char>(bytes[i + 5]);
    return -1;
}

class ImageStep : public testing::Test {
protected:
    ImageStep() : album(registry)
    {
        album.SetOutputDirectory(dir.Str());
        album.SetTitle("Trip");
        album.SetOverwritePrompt(&prompt);
        // The run makes the album folder before the image step starts.
        files::CreateDir(album.GetAlbumDirectory());
    }

    TPhotograph* AddPhoto(const std::string& path)
    {
        auto* photo = album.GetPhotographs().Add(std::make_unique<TPhotograph>());
        photo->SetFileName(path);
        return photo;
    }

    std::string Source(const std::string& name, int width, int height)
    {
        std::string path = dir.File(name);
        WriteJpeg(path, width, height);
        return path;
    }

    std::string PhotoPath(const std::string& name) const
    {
        return album.GetAlbumDirectory() + "/photos/" + name;
    }

    std::string Read(const std::string& name) const { return files::ReadWholeFile(PhotoPath(name)); }

    ImageSize SizeOf(const std::string& name) const
    {
        Bitmap32 image = jpeg::DecodeFile(PhotoPath(name));
        return {image.Width(), image.Height()};
    }

    void GenerateAll()
    {
        album.ResetOverwritePrompts();
        for (int i = 0; i < album.GetPhotoCount(); ++i)
            album.GeneratePhotograph(i);
    }

    // Leaves a marker where a generated file would go.
    void Plant(const std::string& name)
    {
        files::CreateDir(album.GetAlbumDirectory() + "/photos");
        files::WriteWholeFile(PhotoPath(name), "old");
    }

    TempDir dir;
    MemoryRegistryKey registry;
    ScriptedPrompt prompt;
    TAlbum album;
};

TEST_F(ImageStep, FirstRunAsksNothingAndWritesBothImages)
{
    AddPhoto(Source("a.jpg", 300, 200));
    TPhotograph* second = AddPhoto(Source("IMG_0042.JPG", 200, 300));
    GenerateAll();

    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(second->GetNumber(), 2);
    EXPECT_EQ(second->GetPhotoFileName(), "photo2.jpg");
    EXPECT_EQ(second->GetThumbFileName(), "thumb2.jpg");
    EXPECT_EQ(SizeOf("photo1.jpg"), (ImageSize{300, 200})) << "never enlarged";
    EXPECT_EQ(SizeOf("thumb1.jpg"), (ImageSize{100, 67}));
    EXPECT_EQ(SizeOf("thumb2.jpg"), (ImageSize{50, 75}));
    EXPECT_EQ(FirstQuantValue(Read("photo1.jpg")), 5) << "quality 85";
    EXPECT_EQ(FirstQuantValue(Read("thumb1.jpg")), 11) << "quality 65";
}

TEST_F(ImageStep, PhotoSizesAndKeepRatio)
{
    struct Case {
        int photoSize;
        bool keepLarge, keepThumb;
        ImageSize photo, thumb;
    };
    const Case cases[] = {
        {0, true, true, {267, 200}, {100, 75}},
        {1, true, true, {640, 480}, {100, 75}},
        {3, true, true, {800, 600}, {100, 75}},
        {3, false, false, {1024, 768}, {100, 75}},
        {0, false, true, {320, 200}, {100, 75}},
        {4, true, true, {800, 600}, {100, 75}},
        {4, false, false, {800, 600}, {100, 75}},
    };
    std::string source = Source("big.jpg", 800, 600);
    for (const Case& c : cases) {
        album.GetPhotographs().Clear();
        AddPhoto(source);
        album.SetPhotoSize(static_cast<uint8_t>(c.photoSize));
        album.SetPreserveLargeRatio(c.keepLarge);
        album.SetPreserveRatio(c.keepThumb);
        std::filesystem::remove_all(files::ToOsPath(album.GetAlbumDirectory()));
        files::CreateDir(album.GetAlbumDirectory());
        GenerateAll();
        EXPECT_EQ(SizeOf("photo1.jpg"), c.photo) << "size " << c.photoSize;
        EXPECT_EQ(SizeOf("thumb1.jpg"), c.thumb) << "size " << c.photoSize;
        EXPECT_EQ(FirstQuantValue(Read("photo1.jpg")), 5);
    }
}

TEST_F(ImageStep, UnreadableSourceGivesEmptyOrBlackImages)
{
    const std::string sources[] = {dir.File("missing.jpg"), dir.File("zero.jpg"), dir.File("junk.JPG"),
                                   dir.File("noextension"), dir.File("map.bmp")};
    files::WriteWholeFile(dir.File("zero.jpg"), "");
    files::WriteWholeFile(dir.File("junk.JPG"), "\xFF\xD8\xFF\xDBthis is no jpeg");
    WriteJpeg(dir.File("map.bmp"), 30, 30); // JPEG data, but no decoder for ".bmp"
    for (const std::string& source : sources)
        AddPhoto(source);

    GenerateAll();
    EXPECT_EQ(Read("photo1.jpg"), "");
    EXPECT_EQ(Read("thumb1.jpg"), "");
    EXPECT_EQ(Read("photo4"), "");
    EXPECT_EQ(Read("thumb5.bmp"), "");

    album.SetPreserveLargeRatio(false);
    album.SetPreserveRatio(false);
    std::filesystem::remove_all(files::ToOsPath(album.GetAlbumDirectory()));
    files::CreateDir(album.GetAlbumDirectory());
    GenerateAll();
    for (int n = 1; n <= 5; ++n) {
        std::string extension = GeneratedExtension(sources[n - 1]);
        Bitmap32 photo = jpeg::DecodeFile(PhotoPath("photo" + std::to_string(n) + extension));
        Bitmap32 thumb = jpeg::DecodeFile(PhotoPath("thumb" + std::to_string(n) + extension));
        EXPECT_EQ((ImageSize{photo.Width(), photo.Height()}), (ImageSize{640, 480}));
        EXPECT_EQ((ImageSize{thumb.Width(), thumb.Height()}), (ImageSize{100, 75}));
        EXPECT_EQ(photo.Pixel(320, 240) & 0xFFFFFF, 0u) << "black";
    }
}

TEST_F(ImageStep, ThumbnailWithoutPixelsIsAnEmptyFile)
{
    AddPhoto(Source("thin.jpg", 1, 1000));
    GenerateAll();
    EXPECT_EQ(Read("thumb1.jpg"), "");
    EXPECT_EQ(Read("photo1.jpg"), "") << "0.48 pixels wide";
}

TEST_F(ImageStep, ExtensionOfTheSourceNamesTheFiles)
{
    for (int i = 0; i < 4; ++i)
        AddPhoto(Source("p" + std::to_string(i) + ".jpg", 8, 8));
    AddPhoto(Source("Holiday.JPEG", 8, 8));
    AddPhoto(dir.File("scan"));
    GenerateAll();
    EXPECT_EQ(album.GetPhotographs()[4]->GetPhotoFileName(), "photo5.jpeg");
    EXPECT_EQ(album.GetPhotographs()[4]->GetThumbFileName(), "thumb5.jpeg");
    EXPECT_EQ(SizeOf("thumb5.jpeg"), (ImageSize{8, 8}));
    EXPECT_EQ(album.GetPhotographs()[5]->GetPhotoFileName(), "photo6");
    EXPECT_TRUE(files::FileExists(PhotoPath("thumb6")));
}

TEST_F(ImageStep, InvalidPhotoSizeOnlyWhenTheLargePhotoIsWritten)
{
    AddPhoto(Source("a.jpg", 50, 50));
    album.SetPhotoSize(7);
    album.ResetOverwritePrompts();
    try {
        album.GeneratePhotograph(0);
        FAIL() << "no error";
    } catch (const AlbumError& error) {
        EXPECT_STREQ(error.what(), "Invalid Photo Size Selected.");
    }
    EXPECT_EQ(album.GetPhotographs()[0]->GetPhotoFileName(), "photo1.jpg");
    EXPECT_FALSE(files::FileExists(PhotoPath("thumb1.jpg")));

    Plant("photo1.jpg");
    prompt.Then(Answer::No);
    album.GeneratePhotograph(0);
    EXPECT_EQ(Read("photo1.jpg"), "old");
    EXPECT_EQ(SizeOf("thumb1.jpg"), (ImageSize{50, 50}));
}

TEST_F(ImageStep, QuestionsNameTheFullPath)
{
    AddPhoto(Source("a.jpg", 20, 20));
    Plant("photo1.jpg");
    Plant("thumb1.jpg");
    prompt.Then(Answer::No);
    prompt.Then(Answer::Yes);
    GenerateAll();
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(prompt.questions[0],
              "The photo '" + PhotoPath("photo1.jpg") + "' already exists. Would you like to overwrite it?");
    EXPECT_EQ(prompt.questions[1],
              "The file, '" + PhotoPath("thumb1.jpg") + "' already exists. Would you like to overwrite it?");
    EXPECT_EQ(Read("photo1.jpg"), "old");
    EXPECT_EQ(SizeOf("thumb1.jpg"), (ImageSize{20, 20})) << "made from the source loaded for it";
}

TEST_F(ImageStep, NoToAllStopsEveryLaterImageOfThePhase)
{
    for (int i = 0; i < 10; ++i)
        AddPhoto(Source("p" + std::to_string(i) + ".jpg", 16, 16));
    Plant("photo3.jpg");
    Plant("thumb5.jpg");
    prompt.Then(Answer::NoToAll);
    GenerateAll();

    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_TRUE(album.GetSkipAll());
    EXPECT_TRUE(files::FileExists(PhotoPath("thumb2.jpg")));
    EXPECT_EQ(Read("photo3.jpg"), "old");
    for (int n = 3; n <= 10; ++n) {
        std::string number = std::to_string(n);
        EXPECT_EQ(files::FileExists(PhotoPath("photo" + number + ".jpg")), n == 3) << n;
        EXPECT_EQ(files::FileExists(PhotoPath("thumb" + number + ".jpg")), n == 5) << n;
    }
    EXPECT_EQ(Read("thumb5.jpg"), "old");
    EXPECT_EQ(album.GetPhotographs()[9]->GetPhotoFileName(), "photo10.jpg") << "names are still set";

    album.BeginPageGeneration();
    EXPECT_FALSE(album.GetSkipAll());
    EXPECT_FALSE(album.GetOverwriteAll());
}

TEST_F(ImageStep, YesToAllReplacesLaterImagesWithoutAsking)
{
    for (int i = 0; i < 3; ++i)
        AddPhoto(Source("p" + std::to_string(i) + ".jpg", 16, 16));
    for (const char* name : {"photo1.jpg", "thumb1.jpg", "photo2.jpg", "thumb3.jpg"})
        Plant(name);
    prompt.Then(Answer::No);
    prompt.Then(Answer::YesToAll);
    GenerateAll();

    EXPECT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(Read("photo1.jpg"), "old");
    for (const char* name : {"thumb1.jpg", "photo2.jpg", "thumb3.jpg"})
        EXPECT_EQ(SizeOf(name), (ImageSize{16, 16})) << name;
}

TEST_F(ImageStep, ClosedQuestionCountsAsYes)
{
    AddPhoto(Source("a.jpg", 12, 12));
    Plant("photo1.jpg");
    prompt.Then(Answer::Closed);
    GenerateAll();
    EXPECT_EQ(SizeOf("photo1.jpg"), (ImageSize{12, 12}));
    EXPECT_FALSE(album.GetOverwriteAll());
}

TEST_F(ImageStep, MissingAlbumFolderFailsWithTheFileError)
{
    AddPhoto(Source("a.jpg", 12, 12));
    album.SetOutputDirectory(dir.File("not there"));
    album.ResetOverwritePrompts();
    EXPECT_THROW(album.GeneratePhotograph(0), files::FileError);
}

} // namespace
