#include "albumclasses.h"
#include "childprocess.h"
#include "files.h"
#include "imagequality.h"
#include "libjpegfixture.h"
#include "images.h"
#include "jpeg.h"
#include "photolike.h"
#include "processfigures.h"
#include "registry.h"
#include "scriptedprompt.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Sources that are not regular files count as unreadable at once: a FIFO
// nobody writes to, a link to an endless device, a folder.
TEST_F(ImageStep, SourceThatIsNoRegularFileIsUnreadable)
{
    ASSERT_EQ(::mkfifo(dir.File("x.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.jpg");
    std::filesystem::create_directory(dir.Path() / "folder.jpg");
    for (const char* name : {"x.jpg", "zero.jpg", "folder.jpg"})
        AddPhoto(dir.File(name));
    GenerateAll();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(Read("photo" + std::to_string(n) + ".jpg"), "") << n;
        EXPECT_EQ(Read("thumb" + std::to_string(n) + ".jpg"), "") << n;
    }
}

// A source that starts like a JPEG and then holds only a hole of many
// gigabytes is unreadable as soon as it holds more than its image could
// need, instead of being read to its end; a photo followed by such a hole
// is made as ever, for nothing after its end is read.
TEST_F(ImageStep, SourceOfHolesIsUnreadableAtOnce)
{
    constexpr std::uintmax_t kHole = std::uintmax_t{64} << 30; // minutes to read through
    const std::string photo = files::ReadWholeFile(Source("photo.jpg", 300, 200));
    ASSERT_TRUE(dir.WriteWithHole("holes.jpg", "\xFF\xD8", kHole)) << "the file system keeps no holes";
    ASSERT_TRUE(dir.WriteWithHole("trailing.jpg", photo, kHole));
    AddPhoto(dir.File("holes.jpg"));
    AddPhoto(dir.File("trailing.jpg"));
    {
        const Deadline deadline(30); // only catches reading the hole through
        GenerateAll();
    }
    EXPECT_EQ(Read("photo1.jpg"), "");
    EXPECT_EQ(Read("thumb1.jpg"), "");
    EXPECT_EQ(SizeOf("photo2.jpg"), (ImageSize{300, 200}));
    EXPECT_EQ(SizeOf("thumb2.jpg"), (ImageSize{100, 67}));
}

// A source whose header claims a frame of gigabytes, followed by a hole that
// runs to the end of a sparse file, is unreadable as soon as the decoder
// reaches the hole: its zeros are not decoded into images, nor is the
// progressive frame's gigabyte of coefficients filled in. The step runs in a
// child, whose resident memory must grow by far less; a photo after them is
// made as ever.
TEST_F(ImageStep, LargeFrameThenAHoleIsUnreadableAtOnce)
{
    constexpr std::uintmax_t kHole = std::uintmax_t{64} << 30;
    constexpr uint64_t kGrowth = uint64_t{256} << 20;
    const std::vector<ClaimingHeader> headers = LargeFrameHeaders();
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string name = "frame" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(dir.WriteWithHole(name, headers[i].bytes, kHole)) << "the file system keeps no holes";
        AddPhoto(dir.File(name));
    }
    AddPhoto(Source("photo.jpg", 300, 200));
    const std::string growth = RunInChild([&] {
        const Deadline deadline(30); // only catches reading the hole through
        const uint64_t before = StatusBytes("VmRSS");
        GenerateAll();
        const uint64_t grown = StatusBytes("VmHWM") - before;
        return grown < kGrowth ? std::string("small") : std::to_string(grown >> 20) + " MiB";
    });
    EXPECT_EQ(growth, "small");
    for (size_t i = 0; i < headers.size(); ++i) {
        SCOPED_TRACE(headers[i].name);
        EXPECT_EQ(Read("photo" + std::to_string(i + 1) + ".jpg").size(), 0u);
        EXPECT_EQ(Read("thumb" + std::to_string(i + 1) + ".jpg").size(), 0u);
    }
    EXPECT_EQ(SizeOf("photo4.jpg"), (ImageSize{300, 200}));
    EXPECT_EQ(SizeOf("thumb4.jpg"), (ImageSize{100, 67}));
}

// A stretched thumbnail is as large as its box, whatever the source: a box
// larger than any image the program decodes is an error, raised before its
// pixels are made. A fitted thumbnail is never larger than its source.
TEST_F(ImageStep, HugeStretchedThumbnailIsAnError)
{
    AddPhoto(dir.File("missing.jpg"));
    album.SetPreserveRatio(false);
    const std::pair<int, std::string> sizes[] = {
        {40000, "The thumbnail size 40000 x 40000 is too large."},
        {2000000000, "The thumbnail size 2000000000 x 2000000000 is too large."},
    };
    for (const auto& [side, message] : sizes) {
        album.SetThumbWidth(side);
        album.SetThumbHeight(side);
        album.ResetOverwritePrompts();
        try {
            album.GeneratePhotograph(0);
            ADD_FAILURE() << "no error";
        } catch (const AlbumError& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_FALSE(files::FileExists(PhotoPath("thumb1.jpg")));
        EXPECT_EQ(Read("photo1.jpg"), "") << "the large photo comes first";
        std::filesystem::remove(PhotoPath("photo1.jpg"));
    }
    album.SetPreserveRatio(true);
    GenerateAll();
    EXPECT_EQ(Read("thumb1.jpg"), "");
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

// ---- One decode, row by row --------------------------------------------------

// Counts how often a file is opened, through the kernel's inotify, so the
// step needs no hook of its own for the tests to see whether it read the
// source.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd < 0 || inotify_add_watch(FFd, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("cannot watch " + path);
    }
    ~OpenCounter() { close(FFd); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens since the last call.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(FFd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens += (event->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int FFd;
};

// The source is read (and so decoded) once when either image is to be
// written, and not at all when neither is.
TEST_F(ImageStep, SourceIsReadOnceOrNotAtAll)
{
    struct Case {
        bool photoExists, thumbExists;
        std::vector<Answer> answers;
        int opens;
        bool photoWritten, thumbWritten;
    };
    const Case cases[] = {
        {false, false, {}, 1, true, true},
        {true, true, {Answer::No, Answer::No}, 0, false, false},
        {true, true, {Answer::Yes, Answer::No}, 1, true, false},
        {true, true, {Answer::No, Answer::Yes}, 1, false, true},
        {true, false, {Answer::NoToAll}, 0, false, false},
    };
    const std::string source = Source("a.jpg", 40, 30);
    AddPhoto(source);
    OpenCounter counter(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        std::filesystem::remove_all(files::ToOsPath(album.GetAlbumDirectory()));
        files::CreateDir(album.GetAlbumDirectory());
        if (c.photoExists)
            Plant("photo1.jpg");
        if (c.thumbExists)
            Plant("thumb1.jpg");
        for (Answer answer : c.answers)
            prompt.Then(answer);
        counter.Take();
        GenerateAll();
        EXPECT_EQ(counter.Take(), c.opens);
        EXPECT_EQ(prompt.Unused(), 0u);
        EXPECT_EQ(files::FileExists(PhotoPath("photo1.jpg")) && Read("photo1.jpg") != "old", c.photoWritten);
        EXPECT_EQ(files::FileExists(PhotoPath("thumb1.jpg")) && Read("thumb1.jpg") != "old", c.thumbWritten);
    }
}

// Both questions are answered before either file is written.
// Each question comes just before its own file is written: the large
// photo's question, the large photo, the thumbnail's question, the
// thumbnail. A prompt that looks at the disk when it is asked sees that.
TEST_F(ImageStep, EachQuestionComesJustBeforeItsOwnFile)
{
    class LookingAtTheDisk : public OverwritePrompt {
    public:
        explicit LookingAtTheDisk(std::function<std::string()> look) : FLook(std::move(look)) {}
        Answer Ask(const std::string& text) override
        {
            seen.push_back(text.substr(0, text.find(' ', 4)) + ": " + FLook());
            return Answer::Yes;
        }
        std::vector<std::string> seen;

    private:
        std::function<std::string()> FLook;
    };
    auto state = [this](const std::string& name) { return std::string(Read(name) == "old" ? "old" : "new"); };
    AddPhoto(Source("a.jpg", 40, 30));
    Plant("photo1.jpg");
    Plant("thumb1.jpg");
    LookingAtTheDisk looking([&] { return "photo " + state("photo1.jpg") + ", thumb " + state("thumb1.jpg"); });
    album.SetOverwritePrompt(&looking);
    GenerateAll();
    EXPECT_EQ(looking.seen,
              (std::vector<std::string>{"The photo: photo old, thumb old", "The file,: photo new, thumb old"}));
    EXPECT_EQ(SizeOf("photo1.jpg"), (ImageSize{40, 30}));
    EXPECT_EQ(SizeOf("thumb1.jpg"), (ImageSize{40, 30}));
}

// A large photo that cannot be written stops the step before the
// thumbnail's question is asked.
TEST_F(ImageStep, ALargePhotoThatCannotBeWrittenFailsBeforeTheThumbnailsQuestion)
{
    AddPhoto(Source("a.jpg", 40, 30));
    Plant("thumb1.jpg");
    std::filesystem::create_directory(PhotoPath("photo1.jpg"));
    album.ResetOverwritePrompts();
    EXPECT_THROW(album.GeneratePhotograph(0), files::FileError);
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(Read("thumb1.jpg"), "old");
}

// An invalid size is found as soon as the large photo is to be written: the
// thumbnail is then neither asked about nor written, and the source not read.
TEST_F(ImageStep, InvalidPhotoSizeStopsBeforeTheThumbnailsQuestion)
{
    const std::string source = Source("a.jpg", 50, 50);
    AddPhoto(source);
    album.SetPhotoSize(5);
    Plant("photo1.jpg");
    Plant("thumb1.jpg");
    prompt.Then(Answer::Yes);
    OpenCounter counter(source);
    album.ResetOverwritePrompts();
    EXPECT_THROW(album.GeneratePhotograph(0), AlbumError);
    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(Read("photo1.jpg"), "old");
    EXPECT_EQ(Read("thumb1.jpg"), "old");
    EXPECT_EQ(counter.Take(), 0);
}

// A noisy source, so that every way of making an image from it gives
// different bytes.
std::string NoisySource(const TempDir& dir, const std::string& name, int width, int height)
{
    Bitmap32 image(width, height);
    std::mt19937 random(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, 0xFF000000 | (static_cast<Color32>(random()) & 0xFFFFFF));
    files::WriteWholeFile(dir.File(name), jpeg::Encode(image, 90));
    return dir.File(name);
}

struct Made {
    const char* name;
    ImageSize box; // {} for the source's own size
    bool keepRatio;
    StretchFilter filter;
};

const Made kMade[] = {
    {"fitted, linear", {100, 75}, true, StretchFilter::Linear},
    {"fitted, nearest", {100, 75}, true, StretchFilter::Nearest},
    {"stretched, linear", {64, 200}, false, StretchFilter::Linear},
    {"stretched, nearest", {64, 200}, false, StretchFilter::Nearest},
    {"original size", {}, false, StretchFilter::Linear},
};

std::unique_ptr<GeneratedImage> MakeImage(const Made& made)
{
    if (made.box == ImageSize{})
        return std::make_unique<GeneratedImage>(kPhotoQuality);
    return std::make_unique<GeneratedImage>(made.box, made.keepRatio, made.filter, kPhotoQuality);
}

// The files made row by row, several from one decode, are the files made from
// the whole decoded source.
TEST(GeneratedImage, MakesTheFilesTheWholeSourceGave)
{
    TempDir dir;
    const std::string source = NoisySource(dir, "s.jpg", 203, 157);
    const Bitmap32 whole = jpeg::DecodeFile(source);

    std::vector<std::unique_ptr<GeneratedImage>> images;
    std::vector<jpeg::RowSink*> sinks;
    for (const Made& made : kMade) {
        images.push_back(MakeImage(made));
        sinks.push_back(images.back().get());
    }
    DecodeSource(source, sinks);
    for (size_t i = 0; i < std::size(kMade); ++i) {
        const Made& made = kMade[i];
        SCOPED_TRACE(made.name);
        Bitmap32 expected = whole;
        if (made.box != ImageSize{}) {
            ImageSize size = made.keepRatio ? FitToBox({whole.Width(), whole.Height()}, made.box) : made.box;
            expected.SetSize(size.width, size.height);
            StretchDraw(whole, expected, made.filter);
        }
        EXPECT_EQ(images[i]->Finish(), jpeg::Encode(expected, kPhotoQuality));
    }
}

// Stands in for a decoder that libjpeg stops with a fatal error halfway down
// the image, after the images have been given the first rows.
void FailsHalfway(const std::string& path, jpeg::RowSink& sink)
{
    class Halfway : public jpeg::RowSink {
    public:
        explicit Halfway(jpeg::RowSink& to) : FTo(to) {}
        void Start(int width, int height) override
        {
            FLeft = height / 2;
            FTo.Start(width, height);
        }
        void PushRow(const Color32* row) override
        {
            if (FLeft-- == 0)
                throw jpeg::JpegError("Corrupt JPEG data");
            FTo.PushRow(row);
        }

    private:
        jpeg::RowSink& FTo;
        int FLeft = 0;
    };
    Halfway halfway(sink);
    jpeg::DecodeFileRows(path, halfway);
}

// An image never started is the image of a source without pixels, made
// only when it is finished.
TEST(GeneratedImage, NeverStartedIsTheImageOfAnEmptySource)
{
    for (const Made& made : kMade) {
        SCOPED_TRACE(made.name);
        const bool stretched = made.box != ImageSize{} && !made.keepRatio;
        const std::string empty = stretched ? jpeg::Encode(Bitmap32(made.box.width, made.box.height), kPhotoQuality) : "";
        EXPECT_EQ(MakeImage(made)->Finish(), empty);
    }
}

// A source that fails part way through counts as one without pixels: no
// image keeps the rows it had been given.
TEST(DecodeSource, SourceFailingMidwayGivesTheImagesOfAnEmptySource)
{
    TempDir dir;
    const std::string source = NoisySource(dir, "s.jpg", 203, 157);
    for (const Made& made : kMade) {
        SCOPED_TRACE(made.name);
        const bool stretched = made.box != ImageSize{} && !made.keepRatio;
        const std::string empty = stretched ? jpeg::Encode(Bitmap32(made.box.width, made.box.height), kPhotoQuality) : "";

        std::unique_ptr<GeneratedImage> image = MakeImage(made);
        jpeg::RowSink* sinks[] = {image.get()};
        DecodeSource(source, sinks, FailsHalfway);
        EXPECT_EQ(image->Finish(), empty);

        // The same image decoded in full is something else.
        image = MakeImage(made);
        sinks[0] = image.get();
        DecodeSource(source, sinks);
        EXPECT_NE(image->Finish(), empty);
    }
}

// An image's own failure is not the source's: it is passed on, not written
// as an empty image.
TEST(DecodeSource, WhatAnImageThrowsIsPassedOn)
{
    class Full : public jpeg::RowSink {
    public:
        void Start(int, int) override {}
        void PushRow(const Color32*) override { throw std::length_error("no room"); }
    };
    TempDir dir;
    const std::string source = NoisySource(dir, "s.jpg", 20, 20);
    GeneratedImage thumb({10, 10}, false, StretchFilter::Linear, kThumbQuality);
    Full full;
    jpeg::RowSink* sinks[] = {&thumb, &full};
    EXPECT_THROW(DecodeSource(source, sinks), std::length_error);
}

// ---- Decoding only what the images need ---------------------------------------

TEST(DecodeScaleFor, SmallestScaleWithItsMargin)
{
    struct Case {
        ImageSize source, target;
        StretchFilter filter;
        int scale;
    };
    const Case cases[] = {
        {{6000, 4000}, {640, 427}, StretchFilter::Linear, 2},   // 1500 x 1000: 2.34 times
        {{6000, 4000}, {100, 67}, StretchFilter::Linear, 2},
        {{5760, 3840}, {640, 400}, StretchFilter::Linear, 2},   // 1440 wide: just 2.25 times
        {{5757, 3840}, {640, 400}, StretchFilter::Linear, 2},   // 1440, rounded up
        {{5756, 3840}, {640, 400}, StretchFilter::Linear, 4},   // 1439
        {{5760, 3840}, {600, 427}, StretchFilter::Linear, 4},   // 960 high, short of 960.75
        {{2560, 3837}, {320, 480}, StretchFilter::Linear, 4},   // 2/8 is 640 x 960: only twice
        {{1920, 1280}, {640, 427}, StretchFilter::Linear, 4},   // 960 x 640: 1.5 times
        {{1599, 1200}, {640, 480}, StretchFilter::Linear, 4},   // 800 x 600: just 1.25 times
        {{1598, 1200}, {640, 480}, StretchFilter::Linear, 8},   // 799 wide
        {{1920, 1280}, {640, 427}, StretchFilter::Nearest, 4},  // covering it is enough
        {{6000, 4000}, {640, 427}, StretchFilter::Nearest, 1},  // 750 x 500
        {{4000, 3000}, {640, 480}, StretchFilter::Nearest, 2},  // 1/8 is 500 wide
        {{800, 600}, {800, 600}, StretchFilter::Linear, 8},     // copied
        {{800, 600}, {1024, 768}, StretchFilter::Nearest, 8},   // enlarged
        {{800, 600}, {64, 700}, StretchFilter::Linear, 8},      // enlarged one way
        {{800, 600}, {0, 75}, StretchFilter::Linear, 1},        // nothing to draw
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeScaleFor(c.source, c.target, c.filter), c.scale)
            << c.source.width << "x" << c.source.height << " to " << c.target.width << "x" << c.target.height;
}

// Decoded at a smaller scale, the images keep the size the fit rule gives for
// the full source (1300 x 901 into 320 x 200 is 289 x 200; the 650 x 451
// decoded would give 288 x 200), and look the same as when drawn from the
// full size, from 4/8 and from 2/8.
TEST(GeneratedImage, ScaledDecodingKeepsTheSizeAndTheLook)
{
    TempDir dir;
    const std::string source = dir.File("s.jpg");
    files::WriteWholeFile(source, jpeg::Encode(PhotoLike(1300, 901, 3), 90));
    const Made made[] = {
        {"fitted photo", {320, 200}, true, StretchFilter::Linear},
        {"fitted thumbnail", {100, 75}, true, StretchFilter::Linear},
        {"stretched thumbnail", {100, 75}, false, StretchFilter::Linear},
    };
    const ImageSize sizes[] = {{289, 200}, {100, 69}, {100, 75}};
    const int scales[] = {4, 2, 2};
    for (size_t i = 0; i < std::size(made); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(DecodeScaleFor({1300, 901}, sizes[i], made[i].filter), scales[i]) << "fixture";
        std::unique_ptr<GeneratedImage> scaled = MakeImage(made[i]);
        std::unique_ptr<GeneratedImage> full = MakeImage(made[i]);
        FullSizeDecode fullSize;
        jpeg::RowSink* scaledSinks[] = {scaled.get()};
        jpeg::RowSink* fullSinks[] = {full.get(), &fullSize};
        DecodeSource(source, scaledSinks);
        DecodeSource(source, fullSinks);
        const Bitmap32 fromScaled = jpeg::Decode(scaled->Finish());
        const Bitmap32 fromFull = jpeg::Decode(full->Finish());
        ASSERT_EQ((ImageSize{fromScaled.Width(), fromScaled.Height()}), sizes[i]);
        ASSERT_EQ((ImageSize{fromFull.Width(), fromFull.Height()}), sizes[i]);
        EXPECT_GE(Psnr(fromScaled, fromFull), 40.0);
    }
}

} // namespace
