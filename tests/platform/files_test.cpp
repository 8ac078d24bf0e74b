#include "files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
