#include "files.h"

#include "codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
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

// The names this program gives its temporary files, and by which it finds
// those that a killed run left behind.
constexpr std::string_view kTempPrefix = ".zendrik-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 8;

bool IsTempFileName(std::string_view name)
{
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size() || !name.starts_with(kTempPrefix)
        || !name.ends_with(kTempSuffix))
        return false;
    const std::string_view digits = name.substr(kTempPrefix.size(), kTempDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Takes the lock that marks a temporary file as its writer's. Where the file
// system has no such locks the file goes unmarked, and no sweep there can
// take it from its writer either.
void LockAsWriter(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// A new file that is removed again unless it was renamed into place. For as
// long as it stands under its temporary name, its writer holds a lock on
// it, which ends with the writer however that ends: so a sweep can tell the
// file of a running writer from one a killed run left behind.
class TempFile {
public:
    // Creates it in the folder under a fresh name, with at most the rights
    // `mode`; Made() tells whether that worked, Error() why not.
    TempFile(const std::string& folder, mode_t mode)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char digits[kTempDigits + 1];
            std::snprintf(digits, sizeof digits, "%08x", random());
            const std::string fileName =
                folder + PathDelimiter + std::string(kTempPrefix) + digits + std::string(kTempSuffix);
            Descriptor fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd.Get() < 0) {
                if (errno == EEXIST)
                    continue;
                FError = errno;
                return;
            }
            // A sweep may have come between the creation and the lock; it
            // then took the file away, and another name is tried.
            LockAsWriter(fd.Get());
            struct stat st {};
            if (::fstat(fd.Get(), &st) == 0 && st.st_nlink == 0)
                continue;
            FName = fileName;
            FFd.emplace(std::move(fd));
            return;
        }
        FError = EEXIST;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // The name goes while the lock is still held.
    ~TempFile()
    {
        if (!FName.empty())
            ::unlink(FName.c_str());
    }

    bool Made() const { return FFd.has_value(); }
    int Error() const { return FError; }
    int Fd() const { return FFd->Get(); }

    // Renames it over `osPath`, then closes it: the lock lasts until the
    // temporary name is gone. A failing close is reported, though the new
    // file is in place by then.
    void RenameTo(const std::string& osPath, std::string_view path)
    {
        if (::rename(FName.c_str(), osPath.c_str()) != 0)
            Fail("Cannot write file", path, errno);
        FName.clear();
        if (FFd->Close() != 0)
            Fail("Cannot write file", path, errno);
    }

private:
    std::string FName;
    std::optional<Descriptor> FFd;
    int FError = 0;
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

// Whether a regular file may be written over in place when its folder takes
// no new file beside it.
enum class InPlace { Never, WhenFolderRefusesNewFiles };

// The reasons a folder refuses a new file while a file in it may still be
// written: the folder's rights, or an immutable folder. A full disk or a
// read-only file system would fail the write in place too.
bool FolderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM;
}

// Whether the process may write a file up to `length` bytes long. A write
// past its file size limit fails midway, after the old bytes it replaces
// are gone, and raises SIGXFSZ, which ends a process that does not ignore it.
bool WithinFileSizeLimit(std::uint64_t length)
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || length <= limit.rlim_cur;
}

// Writes all of `bytes` at `offset`; 0, or the reason it failed.
int WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return 0;
}

// Where the file system cannot reserve blocks, the file grows first: the
// new bytes beyond its old end are written and flushed (a network file
// system may report a full disk only then) before an old byte is touched,
// and a failure cuts only those off again. A new text no longer than the
// old one is written over blocks the file holds already; only a
// copy-on-write file system could still run out of room then, and refusing
// every rewrite there would leave such a site no way to be generated again.
void GrowFirst(int fd, const struct stat& old, std::string_view bytes, std::string_view path)
{
    const auto oldSize = static_cast<std::uint64_t>(old.st_size);
    if (bytes.size() <= oldSize)
        return;
    int error = WriteAllAt(fd, bytes.substr(oldSize), old.st_size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        ::ftruncate(fd, old.st_size);
        Fail("Cannot write file", path, error);
    }
}

// Makes sure that `bytes` will fit in the file before any of its old bytes
// is overwritten, so that a size limit, a full disk or a quota leaves the
// old file whole: the blocks for the new length are reserved while the
// file keeps its old length.
void ReserveLength(int fd, const struct stat& old, std::string_view bytes, std::string_view path)
{
    if (!WithinFileSizeLimit(bytes.size()))
        Fail("Cannot write file", path, EFBIG);
    if (bytes.empty())
        return;
    int result = 0;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()))) != 0
           && errno == EINTR) {
    }
    if (result == 0)
        return;
    const int error = errno;
    if (error == EOPNOTSUPP) {
        GrowFirst(fd, old, bytes, path);
        return;
    }
    // Part of the reservation may have been made; blocks reserved beyond the
    // file's end stay taken until it is cut there, which is worth doing on a
    // disk found full.
    ::ftruncate(fd, old.st_size);
    Fail("Cannot write file", path, error);
}

// Writes `bytes` over the content of the file at `place`, when that is a
// regular file with no other name (which would change with it); false when
// it is not, and then nothing was changed. A link there is not followed,
// and a pipe is opened without waiting and left unwritten. The new length
// is made sure of first, so that only a failure of the disk itself, or the
// process ending midway, can leave the file part-written.
bool WriteInPlace(const std::string& place, std::string_view bytes, std::string_view path,
                  Durability durability)
{
    Descriptor fd(::open(place.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    ReserveLength(fd.Get(), st, bytes, path);
    if (const int error = WriteAllAt(fd.Get(), bytes, 0); error != 0)
        Fail("Cannot write file", path, error);
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
        Fail("Cannot write file", path, errno);
    if (durability == Durability::Flushed && ::fsync(fd.Get()) != 0)
        Fail("Cannot write file", path, errno);
    if (fd.Close() != 0)
        Fail("Cannot write file", path, errno);
    return true;
}

// Puts a new file with `bytes` at `place`, in place of `old` when something
// stands there (as lstat or stat saw it): a regular file passes on its mode
// and owner; a folder is refused; anything else is simply replaced.
void ReplaceEntry(const std::string& place, const struct stat* old, std::string_view path,
                  std::string_view bytes, Durability durability, InPlace inPlace)
{
    const bool replacesFile = old != nullptr && S_ISREG(old->st_mode);
    if (old != nullptr && S_ISDIR(old->st_mode))
        Fail("Cannot create file", path, EISDIR);
    // The rename needs only the folder to be writable; a file the user may
    // not write must stay refused.
    if (replacesFile && ::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) != 0)
        Fail("Cannot create file", path, errno);

    // Never more rights than the file will have, not even for a moment: a
    // new file gets what the umask (or the folder's default ACL) gives it;
    // one that replaces a file starts as the user's alone and takes the old
    // file's rights once its owner and group are the old ones.
    const std::string folder = FolderOf(place);
    TempFile temp(folder, replacesFile ? 0600 : 0666);
    if (!temp.Made()) {
        if (inPlace == InPlace::WhenFolderRefusesNewFiles && replacesFile && FolderRefusesNewFiles(temp.Error())
            && WriteInPlace(place, bytes, path, durability))
            return;
        Fail("Cannot create file", path, temp.Error());
    }
    if (replacesFile)
        KeepModeAndOwner(temp.Fd(), *old, path);
    WriteAll(temp.Fd(), bytes, path);
    if (durability == Durability::Flushed && ::fsync(temp.Fd()) != 0)
        Fail("Cannot write file", path, errno);
    temp.RenameTo(place, path);
    if (durability == Durability::Flushed)
        FlushFolder(folder);
}

// Puts a new file with `bytes` at the name itself, in place of whatever
// stands there, never where a link there leads.
void ReplaceAtName(std::string_view path, std::string_view bytes, Durability durability, InPlace inPlace)
{
    const std::string place = OsName(path);
    struct stat old {};
    const bool exists = ::lstat(place.c_str(), &old) == 0;
    ReplaceEntry(place, exists ? &old : nullptr, path, bytes, durability, inPlace);
}

// Removes the temporary file `name` in the folder when no writer holds it
// any more. Only a regular file is opened, so a device standing under such
// a name is never touched.
void RemoveIfStale(int folderFd, const char* name)
{
    struct stat named {};
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    // Opened for writing where it may be: over NFS only such a descriptor
    // can take the lock.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int writable = ::openat(folderFd, name, O_WRONLY | kFlags);
    Descriptor fd(writable >= 0 || errno != EACCES ? writable : ::openat(folderFd, name, O_RDONLY | kFlags));
    struct stat opened {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return; // a running writer's
    // The name must still be the file now locked: its writer may have
    // renamed it into place and let it go meanwhile, and a new file taken
    // the name. Holding the lock, no writer can take the name away now.
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev
        || named.st_ino != opened.st_ino)
        return;
    ::unlinkat(folderFd, name, 0);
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
    ReplaceAtName(path, bytes, Durability::None, InPlace::WhenFolderRefusesNewFiles);
}

void ReplaceFile(std::string_view path, std::string_view bytes)
{
    const std::string target = FollowLinks(OsName(path), path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        FailNotRegular("Cannot create file", path);
    ReplaceEntry(target, exists ? &old : nullptr, path, bytes, Durability::Flushed, InPlace::Never);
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
    ReplaceAtName(path, bytes, Durability::Flushed, InPlace::WhenFolderRefusesNewFiles);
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

void RemoveStaleTempFiles(std::string_view folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(OsName(folder).c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsTempFileName(entry->d_name))
            RemoveIfStale(::dirfd(dir.get()), entry->d_name);
}

} // namespace zendrik::files
