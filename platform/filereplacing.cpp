// Replacing files whole: a new file beside the place, renamed over it, for
// the generated site and for the user's documents.

#include "files.h"

#include "filesinternal.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files {

using internal::Durability;
using internal::Fail;
using internal::FailNotRegular;
using internal::OpenFolderAt;
using internal::OsName;
using internal::Place;
using internal::SplitPlace;
using internal::TempFile;
using internal::WriteAll;
using internal::WriteInPlace;

namespace {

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
void FlushFolder(int folder)
{
    ::fsync(folder);
}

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

// Puts a new file with `bytes` at `name` in the open `folder`, in place of
// `old` when something stands there (as fstatat saw it): a regular file
// passes on its mode and owner; a folder is refused; anything else is
// simply replaced.
void ReplaceEntry(int folder, const std::string& name, const struct stat* old, std::string_view path,
                  std::string_view bytes, Durability durability, InPlace inPlace)
{
    const bool replacesFile = old != nullptr && S_ISREG(old->st_mode);
    if (old != nullptr && S_ISDIR(old->st_mode))
        Fail("Cannot create file", path, EISDIR);
    // The rename needs only the folder to be writable; a file the user may
    // not write must stay refused.
    if (replacesFile && ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        Fail("Cannot create file", path, errno);

    // Never more rights than the file will have, not even for a moment: a
    // new file gets what the umask (or the folder's default ACL) gives it;
    // one that replaces a file starts as the user's alone and takes the old
    // file's rights once its owner and group are the old ones.
    TempFile temp(folder, replacesFile ? 0600 : 0666);
    if (!temp.Made()) {
        if (inPlace == InPlace::WhenFolderRefusesNewFiles && replacesFile && FolderRefusesNewFiles(temp.Error())
            && WriteInPlace(folder, name, bytes, path, durability))
            return;
        Fail("Cannot create file", path, temp.Error());
    }
    if (replacesFile)
        KeepModeAndOwner(temp.Fd(), *old, path);
    WriteAll(temp.Fd(), bytes, path);
    if (durability == Durability::Flushed && ::fsync(temp.Fd()) != 0)
        Fail("Cannot write file", path, errno);
    temp.RenameTo(name, path);
    if (durability == Durability::Flushed)
        FlushFolder(folder);
}

// Puts a new file with `bytes` at `name` itself in the open folder, in
// place of whatever stands there, never where a link there leads.
void ReplaceAtName(int folder, const std::string& name, std::string_view path, std::string_view bytes,
                   Durability durability, InPlace inPlace)
{
    struct stat old {};
    const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    ReplaceEntry(folder, name, exists ? &old : nullptr, path, bytes, durability, inPlace);
}

// The folder of an operating-system path, its links followed.
Descriptor OpenFolderOf(const Place& place, std::string_view path)
{
    Descriptor folder(OpenFolderAt(AT_FDCWD, place.folder.c_str(), 0));
    if (folder.Get() < 0)
        Fail("Cannot create file", path, errno);
    return folder;
}

// Writes into the open folder, or fails as making the file in it would.
void ReplaceIn(const Folder& folder, std::string_view name, std::string_view bytes, Durability durability)
{
    const std::string path = folder.PathOf(name);
    if (!folder.IsOpen())
        Fail("Cannot create file", path, folder.Error());
    ReplaceAtName(folder.Fd(), OsName(name), path, bytes, durability, InPlace::WhenFolderRefusesNewFiles);
}

} // namespace

void WriteWholeFile(std::string_view path, std::string_view bytes)
{
    const Place place = SplitPlace(OsName(path));
    const Descriptor folder = OpenFolderOf(place, path);
    ReplaceAtName(folder.Get(), place.name, path, bytes, Durability::None, InPlace::WhenFolderRefusesNewFiles);
}

void WriteWholeFile(const Folder& folder, std::string_view name, std::string_view bytes)
{
    ReplaceIn(folder, name, bytes, Durability::None);
}

void ReplaceFile(std::string_view path, std::string_view bytes)
{
    const Place place = SplitPlace(FollowLinks(OsName(path), path));
    const Descriptor folder = OpenFolderOf(place, path);
    struct stat old {};
    const bool exists = ::fstatat(folder.Get(), place.name.c_str(), &old, 0) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        FailNotRegular("Cannot create file", path);
    ReplaceEntry(folder.Get(), place.name, exists ? &old : nullptr, path, bytes, Durability::Flushed,
                 InPlace::Never);
}

void WriteSiteDocument(std::string_view path, std::string_view bytes)
{
    const Place place = SplitPlace(path);
    WriteSiteDocument(OpenOwnFolder(place.folder), place.name, bytes);
}

void WriteSiteDocument(const Folder& folder, std::string_view name, std::string_view bytes)
{
    ReplaceIn(folder, name, bytes, Durability::Flushed);
}

} // namespace zendrik::files
