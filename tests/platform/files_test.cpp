#include "files.h"

#include "childprocess.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <vector>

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

// The ceiling holds for the bytes read, not only for the size the file gave
// when it was opened: /proc files tell a size of 0 and still hold text.
TEST(Files, ReadingStopsAtTheCeiling)
{
    TempDir dir;
    dir.Write("ten", "0123456789");
    EXPECT_EQ(files::ReadWholeFile(dir.File("ten"), 10), "0123456789");
    EXPECT_EQ(files::ReadWholeFile(dir.File("ten"), 11), "0123456789");
    try {
        files::ReadWholeFile(dir.File("ten"), 9);
        FAIL();
    } catch (const files::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + dir.File("ten") + "\". File too large");
    }
    EXPECT_THROW(files::ReadWholeFile("/proc/self/maps", 1), files::FileError);
    EXPECT_FALSE(files::ReadWholeFile("/proc/self/maps").empty());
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

// The ways a whole file is written: documents, generated files, and the
// documents kept among the generated files.
using Writer = void (*)(std::string_view path, std::string_view bytes);
const std::pair<const char*, Writer> kWriters[] = {
    {"ReplaceFile", files::ReplaceFile},
    {"WriteWholeFile", files::WriteWholeFile},
    {"WriteSiteDocument", files::WriteSiteDocument},
};

// What `write` gives when the user "nobody" writes `bytes` to `path`, in a
// child that ends after five seconds.
std::string WriteAsOrdinaryUser(Writer write, const std::string& path, std::string_view bytes)
{
    return RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return std::string("still root");
        const Deadline deadline(5);
        return ErrorOf([&] { write(path, bytes); });
    });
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
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"f"});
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
    EXPECT_EQ(FileNames(dir.Path()),
              (std::set<std::string>{"real", "link.alb", "second.alb", "dangling.alb"}));
    EXPECT_EQ(FileNames(dir.File("real")), (std::set<std::string>{"album.alb", "later.alb"}));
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

// Generated files too.
TEST(ReplaceFile, AFileTheUserMayNotWriteIsRefusedAsBefore)
{
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        TempDir dir;
        // Only the file forbids writing: its folder would allow the rename.
        fs::permissions(dir.Path(), fs::perms::all);
        dir.Write("locked.alb", "old");
        fs::permissions(dir.File("locked.alb"), fs::perms(0444));

        EXPECT_EQ(WriteAsOrdinaryUser(write, dir.File("locked.alb"), "new"),
                  "Cannot create file \"" + dir.File("locked.alb") + "\". Permission denied");
        EXPECT_EQ(dir.Read("locked.alb"), "old");
        EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"locked.alb"});
    }
}

// Generated files too.
TEST(ReplaceFile, AFailedWriteLeavesTheOldFileByteForByte)
{
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string old = "[Photographs]\r\nCount=1\r\nPhoto0=/a.jpg\r\n";
        dir.Write("album.alb", old);

        // As on a full disk: the new bytes stop midway.
        std::string result = RunInChild([&, write = write] {
            LimitFileSize(4096);
            return ErrorOf([&] { write(dir.File("album.alb"), std::string(10000, 'x')); });
        });
        EXPECT_EQ(result, "Cannot write file \"" + dir.File("album.alb") + "\". File too large");
        EXPECT_EQ(dir.Read("album.alb"), old);
        EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"album.alb"});
    }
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
    EXPECT_TRUE(FileNames(dir.Path()).empty());
}

TEST(ReplaceFile, AnythingButARegularFileIsRefusedAndLeftAsItIs)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("unread").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.File("read").c_str(), 0600), 0);
    const int reader = ::open(dir.File("read").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink("/dev/null", dir.File("device"));
    MakeSocket(dir.File("socket"));

    // Nothing may wait for a reader, and nothing reaches one.
    for (const char* name : {"unread", "read", "device", "socket"}) {
        SCOPED_TRACE(name);
        const fs::file_type type = fs::symlink_status(dir.File(name)).type();
        std::string result = RunInChild([&] {
            const Deadline deadline(5);
            return ErrorOf([&] { files::ReplaceFile(dir.File(name), "never"); });
        });
        EXPECT_EQ(result, "Cannot create file \"" + dir.File(name) + "\". Not a regular file");
        EXPECT_EQ(fs::symlink_status(dir.File(name)).type(), type);
    }
    char buffer[16];
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "no writer ever came";
    ::close(reader);
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"unread", "read", "device", "socket"}));
}

// The start of a system call filter for this machine: calls made in another
// architecture's way pass, and the call's number is loaded for the checks
// that follow. Nothing where the tests know no such filter.
std::optional<std::vector<sock_filter>> FilterStart()
{
#if defined(__x86_64__)
    constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return std::nullopt;
#endif
    return std::vector<sock_filter>{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
}

// In a child: lets every call through that the checks in `program` passed
// on, from here on. False where the system has no such filter.
bool InstallFilter(std::vector<sock_filter> program)
{
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// In a child: from here on the kernel refuses to create any file (with
// EDOM, which no file system gives) whose requested rights include any for
// its group or others, whatever the umask would make of them. A test thus
// sees the rights a file had as it came into being, not only later ones.
// False where the system has no such filter.
bool RefuseCreatingFilesWithRightsForOthers()
{
    std::optional<std::vector<sock_filter>> program = FilterStart();
    if (!program)
        return false;
    // The low half of a call's argument, on these little-endian machines.
    auto argument = [](int n) { return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * n); };
    // Another call goes on to the next check; an open that creates nothing
    // passes; one that creates with such rights is refused.
    auto check = [&](uint32_t call, int flags, int mode) {
        program->insert(program->end(), {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 6),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(flags)),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT | __O_TMPFILE, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(mode)),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 077, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EDOM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        });
    };
    check(__NR_openat, 2, 3);
#ifdef __NR_open
    check(__NR_open, 1, 2);
#endif
    return InstallFilter(std::move(*program));
}

// In a child: from here on no file's blocks can be reserved ahead, as on a
// file system that has no way to (EOPNOTSUPP). False where the system has
// no such filter.
bool RefuseReservingBlocks()
{
    std::optional<std::vector<sock_filter>> program = FilterStart();
    if (!program)
        return false;
    program->insert(program->end(), {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    });
    return InstallFilter(std::move(*program));
}

// Another user who opens the new version while it is written may read it
// to the end, whatever rights it has by then: a private file's new version
// never has rights for anyone else, not even as it is created. A new file
// may have them (the umask decides), which shows that the filter works.
// Generated files are treated alike.
TEST(ReplaceFile, APrivateFilesNewVersionIsNeverCreatedWithRightsForOthers)
{
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        TempDir dir;
        dir.Write("private.alb", "old");
        fs::permissions(dir.File("private.alb"), fs::perms(0600));

        std::string result = RunInChild([&, write = write] {
            ::umask(0); // the rights asked for are the rights given
            if (!RefuseCreatingFilesWithRightsForOthers())
                return std::string("no filter");
            return ErrorOf([&] { write(dir.File("private.alb"), "SECRET"); }) + " / "
                   + ErrorOf([&] { write(dir.File("new.alb"), "new"); });
        });
        if (result == "no filter")
            GTEST_SKIP() << "the system cannot filter the calls that create files";
        EXPECT_EQ(result, "none / Cannot create file \"" + dir.File("new.alb") + "\". Numerical argument out of domain");
        EXPECT_EQ(dir.Read("private.alb"), "SECRET");
        EXPECT_EQ(Mode(dir.File("private.alb")), fs::perms(0600));
        EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"private.alb"});
    }
}

// A file that others of its group save too, owned by nobody: saved by
// another member, it cannot stay nobody's, but it stays the group's, so that
// nobody can still save it. Generated files are treated alike.
TEST(ReplaceFile, AGroupSharedFileKeepsItsGroupWhenItsOwnerCannotBeKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other users";
    constexpr gid_t kShared = 4242;
    constexpr uid_t kMember = 4343;
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        dir.Write("shared.alb", "old");
        ASSERT_EQ(::chown(dir.File("shared.alb").c_str(), kNobody, kShared), 0);
        fs::permissions(dir.File("shared.alb"), fs::perms(0664));
        auto saveAs = [&, write = write](uid_t user, const std::string& bytes) {
            return RunInChild([&] {
                if (!BecomeUser(user, user, {kShared}))
                    return std::string("still root");
                return ErrorOf([&] { write(dir.File("shared.alb"), bytes); });
            });
        };

        EXPECT_EQ(saveAs(kMember, "by a member"), "none");
        struct stat st {};
        ASSERT_EQ(::stat(dir.File("shared.alb").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kMember);
        EXPECT_EQ(st.st_gid, kShared);
        EXPECT_EQ(st.st_mode & 07777, 0664u);

        EXPECT_EQ(saveAs(kNobody, "by its owner"), "none");
        EXPECT_EQ(dir.Read("shared.alb"), "by its owner");
    }
}

// ------------------------------------------------- files of the generated site

// What may stand where a generated file goes: each is replaced by a new
// regular file, and whatever it pointed to in the folder "elsewhere" (which
// holds victim.txt) stays as it was.
void ExpectWhateverStandsInThePlaceReplaced(Writer write)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& place, const fs::path& elsewhere)> plant;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}},
        {"a file", [](const fs::path& place, const fs::path&) { std::ofstream(place) << "an older version"; }},
        {"a link to a file elsewhere",
         [](const fs::path& place, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "victim.txt", place);
         }},
        {"a link to that link",
         [](const fs::path& place, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "victim.txt", elsewhere / "link");
             fs::create_symlink(elsewhere / "link", place);
         }},
        {"a relative link",
         [](const fs::path& place, const fs::path&) { fs::create_symlink("../elsewhere/victim.txt", place); }},
        {"a dangling link",
         [](const fs::path& place, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "new.txt", place); }},
        {"a link to a folder",
         [](const fs::path& place, const fs::path& elsewhere) { fs::create_symlink(elsewhere, place); }},
        {"a hard link",
         [](const fs::path& place, const fs::path& elsewhere) {
             fs::create_hard_link(elsewhere / "victim.txt", place);
         }},
        {"a pipe without a reader",
         [](const fs::path& place, const fs::path&) { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }},
        {"a link to a device",
         [](const fs::path& place, const fs::path&) { fs::create_symlink("/dev/null", place); }},
        {"a socket", [](const fs::path& place, const fs::path&) { MakeSocket(place.string()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.Path() / "site");
        fs::create_directory(dir.Path() / "elsewhere");
        dir.Write("elsewhere/victim.txt", "victim");
        const fs::path place = dir.Path() / "site" / "main.css";
        c.plant(place, dir.Path() / "elsewhere");
        const std::set<std::string> elsewhere = FileNames(dir.Path() / "elsewhere");

        std::string result = RunInChild([&] {
            const Deadline deadline(5);
            return ErrorOf([&] { write(place.string(), "generated"); });
        });
        EXPECT_EQ(result, "none");
        EXPECT_EQ(fs::symlink_status(place).type(), fs::file_type::regular);
        EXPECT_EQ(dir.Read("site/main.css"), "generated");
        EXPECT_EQ(FileNames(dir.Path() / "site"), std::set<std::string>{"main.css"});
        EXPECT_EQ(dir.Read("elsewhere/victim.txt"), "victim");
        EXPECT_EQ(FileNames(dir.Path() / "elsewhere"), elsewhere);
    }
}

TEST(WriteWholeFile, ReplacesWhateverStandsInItsPlace)
{
    ExpectWhateverStandsInThePlaceReplaced(files::WriteWholeFile);
}

TEST(WriteSiteDocument, ReplacesWhateverStandsInItsPlace)
{
    ExpectWhateverStandsInThePlaceReplaced(files::WriteSiteDocument);
}

// Only a regular file standing at the name itself is read; nothing else there
// is opened, so nothing it leads to is read and nothing holds the reader.
TEST(ReadSiteDocument, ReadsOnlyARegularFileStandingAtTheName)
{
    TempDir dir;
    dir.Write("victim.txt", "[Settings]\r\nAlbumTitle=Secret\r\n");
    dir.Write("regular.alb", "[Settings]\r\nAlbumTitle=Rome\r\n");
    fs::create_symlink(dir.File("victim.txt"), dir.File("link.alb"));
    fs::create_symlink("victim.txt", dir.File("relative.alb"));
    fs::create_symlink("/dev/zero", dir.File("device.alb"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.alb").c_str(), 0600), 0);
    MakeSocket(dir.File("socket.alb"));
    fs::create_directory(dir.File("folder.alb"));
    const std::pair<const char*, const char*> cases[] = {
        {"regular.alb", "[Settings]\r\nAlbumTitle=Rome\r\n"},
        {"missing.alb", "nothing"},
        {"link.alb", "nothing"},
        {"relative.alb", "nothing"},
        {"device.alb", "nothing"},
        {"pipe.alb", "nothing"},
        {"socket.alb", "nothing"},
        {"folder.alb", "nothing"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        std::string result = RunInChild([&, name = name] {
            const Deadline deadline(5);
            const MemoryGrowthLimit memory(256 << 20);
            return files::ReadSiteDocument(dir.File(name)).value_or("nothing");
        });
        EXPECT_EQ(result, expected);
    }
}

TEST(Files, EntryTypeTellsWhatStandsAtTheNameItself)
{
    TempDir dir;
    dir.Write("file", "x");
    fs::create_directory(dir.File("folder"));
    fs::create_symlink(dir.File("folder"), dir.File("folder link"));
    fs::create_symlink(dir.File("gone"), dir.File("dangling"));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const std::pair<const char*, files::EntryType> cases[] = {
        {"missing", files::EntryType::None},     {"file/below", files::EntryType::None},
        {"folder", files::EntryType::Folder},    {"folder link", files::EntryType::Link},
        {"dangling", files::EntryType::Link},    {"file", files::EntryType::Other},
        {"pipe", files::EntryType::Other},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(files::EntryTypeOf(dir.File(name)), type) << name;
}

// Site files may have been made readable to a web server; a new run keeps
// that. A link's target lends nothing.
TEST(WriteWholeFile, KeepsTheModeOfTheFileItReplaces)
{
    TempDir dir;
    dir.Write("served.html", "old");
    fs::permissions(dir.File("served.html"), fs::perms(0644));
    dir.Write("target", "old");
    fs::permissions(dir.File("target"), fs::perms(0644));
    fs::create_symlink(dir.File("target"), dir.File("linked.html"));

    std::string result = RunInChild([&] {
        ::umask(077);
        for (const char* name : {"served.html", "new.html", "linked.html"})
            files::WriteWholeFile(dir.File(name), "page");
        return std::to_string(static_cast<int>(Mode(dir.File("served.html")))) + " " +
               std::to_string(static_cast<int>(Mode(dir.File("new.html")))) + " " +
               std::to_string(static_cast<int>(Mode(dir.File("linked.html"))));
    });
    EXPECT_EQ(result, std::to_string(0644) + " " + std::to_string(0600) + " " + std::to_string(0600));
}

// A folder that takes no new file, such as a site folder made read-only
// once uploaded, as the user "nobody" sees it: the files nobody may write
// are written in place, keeping their file; everything else is refused
// with the folder's reason and left as it was, whatever a link there names.
TEST(WriteWholeFile, AFolderThatTakesNoNewFileHasItsWritableFilesWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        std::function<void(const fs::path& place, const fs::path& elsewhere)> plant;
        bool inPlace;
    };
    auto owned = [](const fs::path& place, const char* bytes, fs::perms mode) {
        std::ofstream(place) << bytes;
        ASSERT_EQ(::chown(place.c_str(), kNobody, kNobody), 0);
        fs::permissions(place, mode);
    };
    const Case cases[] = {
        {"photo1.jpg", [&](const fs::path& place, const fs::path&) { owned(place, "an older photo", fs::perms(0644)); },
         true},
        {"main.css", [&](const fs::path& place, const fs::path&) { owned(place, "old", fs::perms(0640)); }, true},
        {"new.html", [](const fs::path&, const fs::path&) {}, false},
        {"locked.html", [&](const fs::path& place, const fs::path&) { owned(place, "old", fs::perms(0444)); }, false},
        {"link.html",
         [](const fs::path& place, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "victim.txt", place); },
         false},
        {"hard.html",
         [](const fs::path& place, const fs::path& elsewhere) {
             fs::create_hard_link(elsewhere / "victim.txt", place);
         },
         false},
        {"pipe.html", [](const fs::path& place, const fs::path&) { ASSERT_EQ(::mkfifo(place.c_str(), 0666), 0); },
         false},
    };
    // The album's copy among the generated files is written by the same rule.
    const std::pair<const char*, Writer> writers[] = {{"WriteWholeFile", files::WriteWholeFile},
                                                      {"WriteSiteDocument", files::WriteSiteDocument}};
    for (const auto& [writer, write] : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer) + " " + c.name);
            TempDir dir;
            fs::permissions(dir.Path(), fs::perms::all);
            const fs::path site = dir.Path() / "site";
            const fs::path elsewhere = dir.Path() / "elsewhere";
            fs::create_directory(site);
            fs::create_directory(elsewhere);
            owned(elsewhere / "victim.txt", "victim", fs::perms(0666));
            const fs::path place = site / c.name;
            c.plant(place, elsewhere);
            ASSERT_EQ(::chown(site.c_str(), kNobody, kNobody), 0);
            fs::permissions(site, fs::perms(0555));
            struct stat before {};
            ::lstat(place.c_str(), &before);

            const std::string result = WriteAsOrdinaryUser(write, place.string(), "generated");
            struct stat after {};
            ::lstat(place.c_str(), &after);
            if (c.inPlace) {
                EXPECT_EQ(result, "none");
                EXPECT_EQ(dir.Read("site/" + std::string(c.name)), "generated");
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
            } else {
                EXPECT_EQ(result, "Cannot create file \"" + place.string() + "\". Permission denied");
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(after.st_size, before.st_size);
            }
            EXPECT_EQ(dir.Read("elsewhere/victim.txt"), "victim");
            EXPECT_EQ(FileNames(site).size(), std::string_view(c.name) == "new.html" ? 0u : 1u);
        }
    }
}

// Documents keep needing a folder that takes their new version: writing one
// in place could leave half a document.
TEST(ReplaceFile, DocumentsAreNeverWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    fs::create_directory(dir.File("folder"));
    dir.Write("folder/album.alb", "old");
    ASSERT_EQ(::chown(dir.File("folder/album.alb").c_str(), kNobody, kNobody), 0);
    fs::permissions(dir.File("folder"), fs::perms(0555));

    EXPECT_EQ(WriteAsOrdinaryUser(files::ReplaceFile, dir.File("folder/album.alb"), "new"),
              "Cannot create file \"" + dir.File("folder/album.alb") + "\". Permission denied");
    EXPECT_EQ(dir.Read("folder/album.alb"), "old");
}

// ------------------------------------------- in-place writes that cannot finish

// The generated files that may be written in place: a page or photo, and
// the album's copy.
const std::pair<const char*, Writer> kSiteWriters[] = {{"WriteWholeFile", files::WriteWholeFile},
                                                       {"WriteSiteDocument", files::WriteSiteDocument}};

// An album copy's text of some kilobytes, as an older run left it.
std::string OldAlbumText()
{
    std::string text = "[Photographs]\r\nCount=120\r\n";
    for (int i = 0; i < 120; ++i)
        text += "Photo" + std::to_string(i) + "=/tmp/photos/small" + std::to_string(i) + ".jpg\r\n";
    return text;
}

// What the file at `path` holds now, told briefly: the `old` bytes, the
// `written` ones, or how much of something else.
std::string WhatIsLeft(const std::string& path, const std::string& old, const std::string& written)
{
    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return now == old ? "old" : now == written ? "new" : std::to_string(now.size()) + " other bytes";
}

// Makes `folder` and an older file `name` in it both the user nobody's, the
// file writable, the folder with the rights `folderMode`.
void PlantOwnedByNobody(const fs::path& folder, const std::string& name, const std::string& bytes,
                        fs::perms folderMode)
{
    std::ofstream(folder / name, std::ios::binary) << bytes;
    ASSERT_EQ(::chown((folder / name).c_str(), kNobody, kNobody), 0);
    fs::permissions(folder / name, fs::perms(0644));
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    fs::permissions(folder, folderMode);
}

// A file size limit fails the write with an error the program can report,
// whether the file is written in place (a folder that takes no new file) or
// through a new file: the process lives on, and the old file is whole. A
// write in place must see the limit coming by itself; the other way needs
// the signal ignored, as the program does from its start.
TEST(WriteWholeFile, ASizeLimitLeavesTheOldFileByteForByte)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string old = OldAlbumText();
    for (const auto& [writer, write] : kSiteWriters) {
        for (const fs::perms folderMode : {fs::perms(0555), fs::perms(0755)}) {
            const bool inPlace = folderMode == fs::perms(0555);
            SCOPED_TRACE(std::string(writer) + (inPlace ? " in place" : " through a new file"));
            TempDir dir;
            fs::permissions(dir.Path(), fs::perms::all);
            const fs::path site = dir.Path() / "site";
            fs::create_directory(site);
            PlantOwnedByNobody(site, "album.alb", old, folderMode);
            const std::string place = (site / "album.alb").string();

            const std::string result = RunInChild([&, write = write] {
                if (!BecomeOrdinaryUser())
                    return std::string("still root");
                if (!inPlace)
                    std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                return ErrorOf([&] { write(place, std::string(10000, 'x')); });
            });
            EXPECT_EQ(result, "Cannot write file \"" + place + "\". File too large");
            EXPECT_EQ(WhatIsLeft(place, old, ""), "old");
            EXPECT_EQ(FileNames(site), std::set<std::string>{"album.alb"});
        }
    }
}

// A folder that takes no new file, on a file system with a few kilobytes
// left, as the user nobody sees it: a new text that needs more room than is
// left fails before the old file is touched, on a file system that can
// reserve room ahead and on one that cannot; one that fits in the old
// file's room is written. The file system is a small tmpfs, mounted where
// only the child sees it.
TEST(WriteWholeFile, AFullDiskLeavesTheOldFileOfAnInPlaceWriteByteForByte)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system and act as another user";
    const std::string old = OldAlbumText();
    struct Case {
        const char* name;
        bool canReserve;
        std::string bytes;
        bool fits;
    };
    const Case cases[] = {
        {"longer", true, std::string(64 * 1024, 'x'), false},
        {"longer, nothing reserved ahead", false, std::string(64 * 1024, 'x'), false},
        {"shorter", true, "[Photographs]\r\nCount=0\r\n", true},
        {"shorter, nothing reserved ahead", false, "[Photographs]\r\nCount=0\r\n", true},
    };
    for (const auto& [writer, write] : kSiteWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer) + " " + c.name);
            TempDir dir;
            fs::permissions(dir.Path(), fs::perms::all);
            const fs::path site = dir.Path() / "site";
            fs::create_directory(site);
            const std::string place = (site / "album.alb").string();

            const std::string result = RunInChild([&, write = write] {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount("tmpfs", site.c_str(), "tmpfs", 0, "size=1m") != 0)
                    return std::string("cannot mount");
                PlantOwnedByNobody(site, "album.alb", old, fs::perms(0755));
                // Fills the disk, then leaves 8 KiB of it free.
                std::ofstream(site / "filler") << std::string(2 << 20, 'f');
                fs::resize_file(site / "filler", fs::file_size(site / "filler") - 8192);
                fs::permissions(site, fs::perms(0555));
                if (!BecomeOrdinaryUser())
                    return std::string("still root");
                if (!c.canReserve && !RefuseReservingBlocks())
                    return std::string("no filter");
                const std::string error = ErrorOf([&] { write(place, c.bytes); });
                return error + " / " + WhatIsLeft(place, old, c.bytes);
            });
            if (result == "cannot mount" || result == "no filter")
                GTEST_SKIP() << result;
            if (c.fits)
                EXPECT_EQ(result, "none / new");
            else
                EXPECT_EQ(result, "Cannot write file \"" + place + "\". No space left on device / old");
        }
    }
}

// ------------------------------------------------- temporary files left behind

// A writer that is stopped while it writes `path` and holds its temporary
// file: it has written 4 KiB of 1 MiB there.
class StoppedWriter {
public:
    explicit StoppedWriter(const std::string& path)
        : FChild([path] {
              StopAtFileSize(4096);
              files::WriteWholeFile(path, std::string(1 << 20, 'x'));
              return std::string("not stopped");
          })
    {
        FStopped = FChild.WaitUntilStopped();
    }

    bool Stopped() const { return FStopped; }
    // As kill -9 ends a run.
    void Kill()
    {
        FChild.Kill();
        FChild.Wait();
    }

private:
    ChildProcess FChild;
    bool FStopped = false;
};

// What killed writers left is removed; files of the user's with similar
// names, and links, pipes and folders under the very names, stay unopened.
TEST(RemoveStaleTempFiles, RemovesWhatKilledWritersLeftAndNothingElse)
{
    TempDir dir;
    const fs::path site = dir.Path() / "site";
    fs::create_directory(site);
    fs::create_directory(dir.Path() / "elsewhere");
    dir.Write("elsewhere/victim.txt", "victim");
    dir.Write("site/photo1.jpg", "old");
    for (int run = 0; run < 3; ++run) {
        StoppedWriter writer((site / "photo1.jpg").string());
        ASSERT_TRUE(writer.Stopped());
        writer.Kill();
    }
    dir.Write("site/.zendrik-0badf00d.tmp", "left unlocked by an older version");
    ASSERT_EQ(TempFiles(site).size(), 4u);

    const std::set<std::string> others = {
        "photo1.jpg",          ".zendrik-notmine.tmp", ".zendrik-0123abcd.tmp.keep", ".zendrik-0123ABCD.tmp",
        ".zendrik-0123abc.tmp", ".zendrik-00000001.tmp", ".zendrik-00000002.tmp",     ".zendrik-00000003.tmp",
    };
    for (const char* name : {".zendrik-notmine.tmp", ".zendrik-0123abcd.tmp.keep", ".zendrik-0123ABCD.tmp",
                             ".zendrik-0123abc.tmp"})
        dir.Write("site/" + std::string(name), "the user's");
    fs::create_symlink(dir.Path() / "elsewhere" / "victim.txt", site / ".zendrik-00000001.tmp");
    ASSERT_EQ(::mkfifo((site / ".zendrik-00000002.tmp").c_str(), 0600), 0);
    fs::create_directory(site / ".zendrik-00000003.tmp");

    std::string result = RunInChild([&] {
        const Deadline deadline(5);
        files::RemoveStaleTempFiles(site.string());
        return std::string("done");
    });
    EXPECT_EQ(result, "done");
    EXPECT_EQ(FileNames(site), others);
    EXPECT_EQ(dir.Read("site/photo1.jpg"), "old");
    EXPECT_EQ(dir.Read("elsewhere/victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(site / ".zendrik-00000001.tmp"));
}

// A writer whose umask took its own write right leaves a file it may only
// read; that is removed too.
TEST(RemoveStaleTempFiles, RemovesAFileItsOwnerMayOnlyRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ASSERT_EQ(::chown(dir.Str().c_str(), kNobody, kNobody), 0);
    std::string result = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return std::string("still root");
        ::umask(0222);
        StoppedWriter writer(dir.File("page.html"));
        if (!writer.Stopped())
            return std::string("not stopped");
        writer.Kill();
        const std::set<std::string> left = TempFiles(dir.Path());
        files::RemoveStaleTempFiles(dir.Str());
        return std::to_string(left.size()) + " left, " + std::to_string(TempFiles(dir.Path()).size()) + " after";
    });
    EXPECT_EQ(result, "1 left, 0 after");
}

TEST(RemoveStaleTempFiles, LeavesTheFileOfAWriterStillAtWork)
{
    TempDir dir;
    dir.Write("photo1.jpg", "old");
    StoppedWriter writer(dir.File("photo1.jpg"));
    ASSERT_TRUE(writer.Stopped());
    const std::set<std::string> held = TempFiles(dir.Path());
    ASSERT_EQ(held.size(), 1u);

    files::RemoveStaleTempFiles(dir.Str());
    EXPECT_EQ(TempFiles(dir.Path()), held);
    EXPECT_EQ(fs::file_size(dir.Path() / *held.begin()), 4096u);

    writer.Kill();
    files::RemoveStaleTempFiles(dir.Str());
    EXPECT_EQ(FileNames(dir.Path()), std::set<std::string>{"photo1.jpg"});
    EXPECT_EQ(dir.Read("photo1.jpg"), "old");
}

// Two runs into one folder at once, each removing what it takes for left
// behind after every round: neither takes a file the other still writes.
TEST(RemoveStaleTempFiles, TwoWritersInOneFolderBothEndWithoutAnError)
{
    TempDir dir;
    auto writer = [&](const std::string& bytes) {
        return [&dir, bytes] {
            for (int round = 0; round < 400; ++round) {
                for (const char* name : {"photo1.jpg", "photo1.html", "main.css"})
                    files::WriteWholeFile(dir.File(name), bytes);
                files::RemoveStaleTempFiles(dir.Str());
            }
            return std::string("none");
        };
    };
    ChildProcess first(writer("first"));
    ChildProcess second(writer("second"));
    EXPECT_EQ(first.Wait(), "none");
    EXPECT_EQ(second.Wait(), "none");
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"photo1.jpg", "photo1.html", "main.css"}));
}

// A folder of the program's own is opened only where a real folder stands at
// its last level; the levels above may be links, as the user's disks are.
TEST(Folders, AnOwnFolderIsOpenedOnlyWhereARealFolderStands)
{
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directories(dir.Path() / "disk" / "real");
    fs::create_directory_symlink(dir.Path() / "disk", dir.Path() / "mounted");
    fs::create_directory_symlink(dir.Path() / "disk" / "real", dir.Path() / "disk" / "linked");
    dir.Write("disk/file", "a file");
    struct Case {
        const char* path; // below the test's folder
        bool open;
        files::EntryType found;
    };
    const Case cases[] = {
        {"mounted/real", true, files::EntryType::Folder},
        {"mounted/real/", true, files::EntryType::Folder},
        {"mounted/linked", false, files::EntryType::Link},
        {"mounted/linked/", false, files::EntryType::Link},
        {"mounted/file", false, files::EntryType::Other},
        {"mounted/missing", false, files::EntryType::None},
        {"missing/real", false, files::EntryType::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const files::Folder folder = files::OpenOwnFolder(dir.File(c.path));
        EXPECT_EQ(folder.IsOpen(), c.open);
        EXPECT_EQ(folder.Found(), c.found);
    }
    // One level inside an open folder, likewise.
    const files::Folder disk = files::OpenFolder(dir.File("mounted"));
    EXPECT_TRUE(files::OpenOwnFolder(disk, "real").IsOpen());
    EXPECT_EQ(files::OpenOwnFolder(disk, "linked").Found(), files::EntryType::Link);
    EXPECT_FALSE(files::OpenOwnFolder(files::OpenOwnFolder(disk, "missing"), "real").IsOpen());
}

// What is made in an open folder lands in that folder, even after another
// has taken its name: here a link to a folder elsewhere, which is left as it
// was. In a folder that could not be opened, a write fails naming the file.
TEST(Folders, WritesGoIntoTheFolderThatWasOpenedWhateverTakesItsName)
{
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directories(dir.Path() / "site");
    fs::create_directories(dir.Path() / "elsewhere");
    dir.Write("site/.zendrik-0123abcd.tmp", "left by a killed run");
    dir.Write("elsewhere/.zendrik-0123abcd.tmp", "not the site's");
    const files::Folder site = files::OpenOwnFolder(dir.File("site"));
    ASSERT_TRUE(site.IsOpen());
    fs::rename(dir.Path() / "site", dir.Path() / "moved");
    fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "site");

    files::WriteWholeFile(site, "photo1.jpg", "photo");
    files::WriteSiteDocument(site, "Trip.alb", "album");
    EXPECT_TRUE(files::CreateDir(site, "photos"));
    EXPECT_TRUE(files::FileExists(site, "photo1.jpg"));
    EXPECT_EQ(files::ReadSiteDocument(site, "Trip.alb"), std::optional<std::string>("album"));
    files::RemoveStaleTempFiles(site);
    EXPECT_EQ(FileNames(dir.Path() / "moved"), (std::set<std::string>{"photo1.jpg", "Trip.alb", "photos"}));
    EXPECT_EQ(FileNames(dir.Path() / "elsewhere"), std::set<std::string>{".zendrik-0123abcd.tmp"});

    const files::Folder linked = files::OpenOwnFolder(dir.File("site"));
    try {
        files::WriteWholeFile(linked, "photo1.jpg", "photo");
        ADD_FAILURE() << "written";
    } catch (const files::FileError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + dir.File("site/photo1.jpg") + "\". ", 0),
                  0u)
            << error.what();
    }
    // The sweep through it takes nothing from where the link leads.
    files::RemoveStaleTempFiles(linked);
    EXPECT_EQ(FileNames(dir.Path() / "elsewhere"), std::set<std::string>{".zendrik-0123abcd.tmp"});
}

// An older site document is read only when it is a regular file with no
// other name: a hard link may bring anyone's file into the site.
TEST(Folders, ASiteDocumentWithASecondNameIsNotRead)
{
    TempDir dir;
    dir.Write("notes.txt", "private");
    std::filesystem::create_directory(dir.Path() / "site");
    std::filesystem::create_hard_link(dir.File("notes.txt"), dir.File("site/Trip.alb"));
    EXPECT_EQ(files::ReadSiteDocument(dir.File("site/Trip.alb")), std::nullopt);
    files::WriteSiteDocument(dir.File("site/Trip.alb"), "album");
    EXPECT_EQ(dir.Read("notes.txt"), "private");
    EXPECT_EQ(files::ReadSiteDocument(dir.File("site/Trip.alb")), std::optional<std::string>("album"));
}

} // namespace
