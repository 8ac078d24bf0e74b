// Temporary files beside a file's place: created with no more rights than
// the file they become, marked as their writer's by a lock, and swept away
// once a run ended by force left them behind.

#include "files.h"

#include "filesinternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files {

using internal::Fail;

namespace {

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

namespace internal {

TempFile::TempFile(int folder, mode_t mode) : FFolder(folder)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[kTempDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", random());
        const std::string fileName = std::string(kTempPrefix) + digits + std::string(kTempSuffix);
        Descriptor fd(::openat(folder, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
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

TempFile::~TempFile()
{
    if (!FName.empty())
        ::unlinkat(FFolder, FName.c_str(), 0);
}

void TempFile::RenameTo(const std::string& name, std::string_view path)
{
    if (::renameat(FFolder, FName.c_str(), FFolder, name.c_str()) != 0)
        Fail("Cannot write file", path, errno);
    FName.clear();
    if (FFd->Close() != 0)
        Fail("Cannot write file", path, errno);
}

} // namespace internal

void RemoveStaleTempFiles(std::string_view folder)
{
    RemoveStaleTempFiles(OpenFolder(folder));
}

void RemoveStaleTempFiles(const Folder& folder)
{
    if (!folder.IsOpen())
        return;
    // A listing of its own, on the very folder the handle holds.
    const int listed = ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), ::closedir);
    if (!dir) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsTempFileName(entry->d_name))
            RemoveIfStale(::dirfd(dir.get()), entry->d_name);
}

} // namespace zendrik::files
