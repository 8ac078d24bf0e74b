#include "files.h"

#include "codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files {

namespace {

std::string OsName(std::string_view path)
{
    return codepage::ToUtf8(path);
}

[[noreturn]] void Fail(const char* what, std::string_view path, int error)
{
    throw FileError(std::string(what) + " \"" + std::string(path) + "\". " + std::strerror(error));
}

[[noreturn]] void FailNotRegular(const char* what, std::string_view path)
{
    throw FileError(std::string(what) + " \"" + std::string(path) + "\". Not a regular file");
}

// Everything in an opened regular file, refused when it holds more than
// maxBytes: by the size it tells first, so that a huge file is not read at
// all, and by the bytes read, since a file may grow while it is read and
// /proc files tell a size of 0.
std::string ReadAll(const Descriptor& fd, std::string_view path, std::uint64_t maxBytes)
{
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        Fail("Cannot read file", path, errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes)
        Fail("Cannot read file", path, EFBIG);
    std::string bytes;
    bytes.reserve(size);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read file", path, errno);
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            Fail("Cannot read file", path, EFBIG);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void WriteAll(int fd, std::string_view bytes, std::string_view path)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write file", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// The kernel's own limit for the links met while following one path.
constexpr int kMaxLinks = 40;

// The file the operating-system path finally names once its symbolic links
// are followed; it need not exist. A link's relative target counts from the
// link's own folder.
std::string FollowLinks(std::string osPath, std::string_view path)
{
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(osPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return osPath;
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(osPath, error);
        if (error)
            Fail("Cannot create file", path, error.value());
        if (target.is_relative())
            target = std::filesystem::path(osPath).parent_path() / target;
        osPath = target.string();
    }
    Fail("Cannot create file", path, ELOOP);
}

std::string FolderOf(const std::string& osPath)
{
    std::string folder = std::filesystem::path(osPath).parent_path().string();
    return folder.empty() ? "." : folder;
}

// A new file that is removed again unless it was renamed into place.
class TempFile {
public:
    // Creates it in the folder under a fresh name; errors name `path`, the
    // file the user asked for.
    TempFile(const std::string& folder, std::string_view path) : FFd(-1)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "/.zendrik-%08x.tmp", random());
            FName = folder + name;
            // 0666 lets the user's umask decide, as for any new file.
            int fd = ::open(FName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                FFd.emplace(fd);
                return;
            }
            if (errno != EEXIST) {
                FName.clear();
                Fail("Cannot create file", path, errno);
            }
        }
        FName.clear();
        Fail("Cannot create file", path, EEXIST);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (!FName.empty())
            ::unlink(FName.c_str());
    }

    Descriptor& Fd() { return *FFd; }

    void RenameTo(const std::string& osPath, std::string_view path)
    {
        if (::rename(FName.c_str(), osPath.c_str()) != 0)
            Fail("Cannot write file", path, errno);
        FName.clear();
    }

private:
    std::string FName;
    std::optional<Descriptor> FFd;
};

// The new file takes the old one's place, so it takes its permission bits,
// and its owner where the system allows. A user cannot give a file away, and
// the file then becomes theirs, but it keeps its group when the user belongs
// to that group, so that the others sharing it can still save it. The bits
// come last: a change of owner clears set-user-ID bits.
void KeepModeAndOwner(int fd, const struct stat& old, std::string_view path)
{
    constexpr uid_t kSameOwner = static_cast<uid_t>(-1);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, kSameOwner, old.st_gid) != 0) {
        // Neither allowed: the new file stays the user's, in the user's group.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        Fail("Cannot write file", path, errno);
}

// Makes the rename itself durable. The new file is in place already, so a
// folder that cannot be flushed is no reason to report a failure.
void FlushFolder(const std::string& folder)
{
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

enum class Durability { None, Flushed };

// Puts a new file with `bytes` at `place`, in place of `old` when something
// stands there (as lstat or stat saw it): a regular file passes on its mode
// and owner; a folder is refused; anything else is simply replaced.
void ReplaceEntry(const std::string& place, const struct stat* old, std::string_view path,
                  std::string_view bytes, Durability durability)
{
    const bool replacesFile = old != nullptr && S_ISREG(old->st_mode);
    if (old != nullptr && S_ISDIR(old->st_mode))
        Fail("Cannot create file", path, EISDIR);
    // The rename needs only the folder to be writable; a file the user may
    // not write must stay refused.
    if (replacesFile && ::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) != 0)
        Fail("Cannot create file", path, errno);

    const std::string folder = FolderOf(place);
    TempFile temp(folder, path);
    if (replacesFile)
        KeepModeAndOwner(temp.Fd().Get(), *old, path);
    WriteAll(temp.Fd().Get(), bytes, path);
    if (durability == Durability::Flushed && ::fsync(temp.Fd().Get()) != 0)
        Fail("Cannot write file", path, errno);
    if (temp.Fd().Close() != 0)
        Fail("Cannot write file", path, errno);
    temp.RenameTo(place, path);
    if (durability == Durability::Flushed)
        FlushFolder(folder);
}

} // namespace

bool IsDelimiter(char c)
{
#ifdef _WIN32
    return c == PathDelimiter || c == DriveDelimiter;
#else
    return c == PathDelimiter;
#endif
}

std::string ExtractFileName(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsDelimiter(path[i - 1]))
            return std::string(path.substr(i));
    return std::string(path);
}

std::filesystem::path ToOsPath(std::string_view path)
{
    return std::filesystem::path(OsName(path));
}

bool FileExists(std::string_view path)
{
    struct stat st {};
    return ::stat(OsName(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    struct stat st {};
    return ::stat(OsName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view path)
{
    return ::mkdir(OsName(path).c_str(), 0777) == 0;
}

Descriptor::~Descriptor()
{
    if (FFd >= 0)
        ::close(FFd);
}

int Descriptor::Release()
{
    int fd = FFd;
    FFd = -1;
    return fd;
}

int Descriptor::Close()
{
    return ::close(Release());
}

Descriptor OpenRegularFile(std::string_view path)
{
    const std::string osName = OsName(path);
    // The name's type first, so that a device is not even opened; then the
    // type of what was opened, which the name may no longer have.
    struct stat st {};
    if (::stat(osName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        FailNotRegular("Cannot read file", path);
    Descriptor fd(::open(osName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        Fail("Cannot open file", path, errno);
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        FailNotRegular("Cannot read file", path);
    return fd;
}

std::string ReadWholeFile(std::string_view path, std::uint64_t maxBytes)
{
    return ReadAll(OpenRegularFile(path), path, maxBytes);
}

void WriteWholeFile(std::string_view path, std::string_view bytes)
{
    // The place itself, never what a link there names.
    const std::string place = OsName(path);
    struct stat old {};
    const bool exists = ::lstat(place.c_str(), &old) == 0;
    ReplaceEntry(place, exists ? &old : nullptr, path, bytes, Durability::None);
}

void ReplaceFile(std::string_view path, std::string_view bytes)
{
    const std::string target = FollowLinks(OsName(path), path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        FailNotRegular("Cannot create file", path);
    ReplaceEntry(target, exists ? &old : nullptr, path, bytes, Durability::Flushed);
}

std::optional<std::string> ReadSiteDocument(std::string_view path)
{
    const std::string place = OsName(path);
    // The type first, so that a device or pipe is never opened; then the
    // type of what was opened, since another entry may have taken the name
    // in between. A link taking it then makes the open fail with ELOOP.
    struct stat st {};
    if (::lstat(place.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Descriptor fd(::open(place.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ELOOP || errno == ENOENT)
            return std::nullopt;
        Fail("Cannot open file", path, errno);
    }
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return ReadAll(fd, path, kMaxDocumentBytes);
}

void WriteSiteDocument(std::string_view path, std::string_view bytes)
{
    const std::string place = OsName(path);
    struct stat old {};
    const bool exists = ::lstat(place.c_str(), &old) == 0;
    ReplaceEntry(place, exists ? &old : nullptr, path, bytes, Durability::Flushed);
}

EntryType EntryTypeOf(std::string_view path)
{
    struct stat st {};
    if (::lstat(OsName(path).c_str(), &st) != 0)
        return EntryType::None;
    if (S_ISDIR(st.st_mode))
        return EntryType::Folder;
    return S_ISLNK(st.st_mode) ? EntryType::Link : EntryType::Other;
}

} // namespace zendrik::files
