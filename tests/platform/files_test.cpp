#include "files.h"

#include "childprocess.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace zendrik;

namespace {

TEST(Files, ExtractFileNameSplitsAtTheLastDelimiterOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/IMG_12.JPG", "IMG_12.JPG"}, {"IMG_7.jpg", "IMG_7.jpg"}, {"/home/me/", ""},
        {"a\\b:c.jpg", "a\\b:c.jpg"},          {"", ""},                   {"/x", "x"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(files::ExtractFileName(path), name) << path;
}

TEST(Files, ExistenceTellsFilesFromFolders)
{
    TempDir dir;
    dir.Write("a.txt", "x");
    EXPECT_TRUE(files::FileExists(dir.File("a.txt")));
    EXPECT_FALSE(files::DirectoryExists(dir.File("a.txt")));
    EXPECT_FALSE(files::FileExists(dir.Str()));
    EXPECT_TRUE(files::DirectoryExists(dir.Str()));
    EXPECT_FALSE(files::FileExists(dir.File("missing")));
}

TEST(Files, CreateDirMakesOneLevel)
{
    TempDir dir;
    EXPECT_TRUE(files::CreateDir(dir.File("one")));
    EXPECT_FALSE(files::CreateDir(dir.File("one")));
    EXPECT_FALSE(files::CreateDir(dir.File("two/three")));
    EXPECT_TRUE(files::DirectoryExists(dir.File("one")));
    EXPECT_FALSE(files::DirectoryExists(dir.File("two")));
}

TEST(Files, WholeFileWriteReplacesAndReadGivesEveryByte)
{
    TempDir dir;
    std::string bytes("a\0b\r\n\xFF", 6);
    files::WriteWholeFile(dir.File("f"), "a much longer earlier content");
    files::WriteWholeFile(dir.File("f"), bytes);
    EXPECT_EQ(files::ReadWholeFile(dir.File("f")), bytes);
    files::WriteWholeFile(dir.File("f"), "");
    EXPECT_EQ(files::ReadWholeFile(dir.File("f")), "");
}

TEST(Files, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    try {
        files::WriteWholeFile(dir.File("missing/f"), "x");
        FAIL();
    } catch (const files::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + dir.File("missing/f") + "\". No such file or directory");
    }
    EXPECT_THROW(files::WriteWholeFile(dir.Str(), "x"), files::FileError);
    EXPECT_THROW(files::ReadWholeFile(dir.File("missing")), files::FileError);
    EXPECT_THROW(files::ReadWholeFile("/proc/self/mem"), files::FileError);
}

TEST(Files, PathsInTheCodePageBecomeUtf8FileNames)
{
    TempDir dir;
    std::string latin1Name = dir.File("\xC9t\xE9.txt"); // Été.txt
    files::WriteWholeFile(latin1Name, "x");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "\xC3\x89t\xC3\xA9.txt"));
    EXPECT_TRUE(files::FileExists(latin1Name));
    EXPECT_EQ(files::ReadWholeFile(latin1Name), "x");
}

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

fs::perms Mode(const fs::path& path)
{
    return fs::status(path).permissions();
}

// The message a failure gives, or "none".
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
        return "none";
    } catch (const files::FileError& error) {
        return error.what();
    }
}

// A socket file, as a program listening there leaves it.
void MakeSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A pipe without a writer would hold a reader for ever, an endless device
// would fill its memory: both are refused before anything is read.
TEST(Files, ReadingRefusesAnythingButARegularFileAtOnce)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.File("zero"));
    MakeSocket(dir.File("socket"));
    fs::create_directory(dir.File("folder"));
    for (std::string path : {dir.File("pipe"), dir.File("zero"), std::string("/dev/zero"), dir.File("socket"),
                             dir.File("folder")}) {
        SCOPED_TRACE(path);
        std::string result = RunInChild([&] {
            const Deadline deadline(5);
            const MemoryGrowthLimit memory(256 << 20);
            return ErrorOf([&] { files::ReadWholeFile(path); });
        });
        EXPECT_EQ(result, "Cannot read file \"" + path + "\". Not a regular file");
    }
    // Through a link, the file it names is read.
    dir.Write("real", "bytes");
    fs::create_symlink("real", dir.File("link"));
    EXPECT_EQ(files::ReadWholeFile(dir.File("link")), "bytes");
}

// ------------------------------------------------------------ ReplaceFile

TEST(ReplaceFile, GivesExactlyTheNewBytesAndLeavesNothingElse)
{
    TempDir dir;
    std::string bytes("a\0b\r\n\xFF", 6);
    files::ReplaceFile(dir.File("f"), "a much longer earlier content");
    files::ReplaceFile(dir.File("f"), bytes);
    EXPECT_EQ(dir.Read("f"), bytes);
    files::ReplaceFile(dir.File("f"), "");
    EXPECT_EQ(dir.Read("f"), "");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"f"});
}

TEST(ReplaceFile, KeepsTheOldFilesPermissionBits)
{
    TempDir dir;
    for (auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(02750)}) {
        dir.Write("f", "old");
        fs::permissions(dir.File("f"), mode);
        files::ReplaceFile(dir.File("f"), "new");
        EXPECT_EQ(Mode(dir.File("f")), mode) << std::oct << static_cast<int>(mode);
        EXPECT_EQ(dir.Read("f"), "new");
    }
}

TEST(ReplaceFile, ANewFileGetsTheModeTheUmaskAllows)
{
    TempDir dir;
    std::string result = RunInChild([&] {
        ::umask(027);
        files::ReplaceFile(dir.File("new"), "x");
        return std::to_string(static_cast<int>(Mode(dir.File("new"))));
    });
    EXPECT_EQ(result, std::to_string(0640));
}

TEST(ReplaceFile, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    dir.Write("real/album.alb", "old");
    fs::create_symlink("real/album.alb", dir.File("link.alb"));
    fs::create_symlink(dir.File("link.alb"), dir.File("second.alb")); // a link to a link
    fs::create_symlink("real/later.alb", dir.File("dangling.alb"));

    files::ReplaceFile(dir.File("link.alb"), "through the link");
    EXPECT_EQ(dir.Read("real/album.alb"), "through the link");
    files::ReplaceFile(dir.File("second.alb"), "through two links");
    EXPECT_EQ(dir.Read("real/album.alb"), "through two links");
    files::ReplaceFile(dir.File("dangling.alb"), "made");
    EXPECT_EQ(dir.Read("real/later.alb"), "made");

    EXPECT_EQ(fs::read_symlink(dir.File("link.alb")), "real/album.alb");
    EXPECT_EQ(fs::read_symlink(dir.File("second.alb")), dir.File("link.alb"));
    EXPECT_EQ(fs::read_symlink(dir.File("dangling.alb")), "real/later.alb");
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{"real", "link.alb", "second.alb", "dangling.alb"}));
    EXPECT_EQ(Names(dir.File("real")), (std::set<std::string>{"album.alb", "later.alb"}));
}

TEST(ReplaceFile, TheNewFileIsMadeBesideTheFileALinkNames)
{
    // A rename cannot cross file systems: a link to a file on another one
    // shows where the new file was made.
    TempDir dir;
    const fs::path other = "/dev/shm";
    std::error_code error;
    if (!fs::is_directory(other, error) || ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to link to";
    struct stat here {}, there {};
    ::stat(dir.Str().c_str(), &here);
    ::stat(other.c_str(), &there);
    if (here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";

    const fs::path target = other / ("zendrik-test-" + dir.Path().filename().string() + ".alb");
    std::ofstream(target) << "old";
    fs::create_symlink(target, dir.File("album.alb"));
    std::string result = ErrorOf([&] { files::ReplaceFile(dir.File("album.alb"), "new"); });
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(target);

    EXPECT_EQ(result, "none");
    EXPECT_EQ(content, "new");
    EXPECT_TRUE(fs::is_symlink(dir.File("album.alb")));
}

TEST(ReplaceFile, AFileTheUserMayNotWriteIsRefusedAsBefore)
{
    TempDir dir;
    // Only the file forbids writing: its folder would allow the rename.
    fs::permissions(dir.Path(), fs::perms::all);
    dir.Write("locked.alb", "old");
    fs::permissions(dir.File("locked.alb"), fs::perms(0444));

    std::string result = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return std::string("still root");
        return ErrorOf([&] { files::ReplaceFile(dir.File("locked.alb"), "new"); });
    });
    EXPECT_EQ(result, "Cannot create file \"" + dir.File("locked.alb") + "\". Permission denied");
    EXPECT_EQ(dir.Read("locked.alb"), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"locked.alb"});
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileByteForByte)
{
    TempDir dir;
    const std::string old = "[Photographs]\r\nCount=1\r\nPhoto0=/a.jpg\r\n";
    dir.Write("album.alb", old);

    // As on a full disk: the new bytes stop midway.
    std::string result = RunInChild([&] {
        LimitFileSize(4096);
        return ErrorOf([&] { files::ReplaceFile(dir.File("album.alb"), std::string(10000, 'x')); });
    });
    EXPECT_EQ(result, "Cannot write file \"" + dir.File("album.alb") + "\". File too large");
    EXPECT_EQ(dir.Read("album.alb"), old);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"album.alb"});
}

TEST(ReplaceFile, FailuresNameTheFileAsWholeFileWritesDo)
{
    TempDir dir;
    for (std::string path : {dir.File("missing/f"), dir.Str()}) {
        std::string replaced = ErrorOf([&] { files::ReplaceFile(path, "x"); });
        EXPECT_EQ(replaced, ErrorOf([&] { files::WriteWholeFile(path, "x"); }));
        EXPECT_NE(replaced, "none");
    }
    EXPECT_TRUE(fs::is_directory(dir.Path()));
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(ReplaceFile, APipeIsWrittenInPlace)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    int reader = ::open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    files::ReplaceFile(dir.File("pipe"), "through");
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
    ::close(reader);
    EXPECT_EQ(std::string(buffer), "through");
    EXPECT_TRUE(fs::is_fifo(dir.File("pipe")));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"pipe"});
}

} // namespace
