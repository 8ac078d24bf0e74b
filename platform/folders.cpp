// Folders held open: what a run makes goes into the folder it opened, even
// when a link takes the folder's name while the run goes on.

#include "files.h"

#include "filesinternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files {

using internal::OsName;

namespace internal {

int OpenFolderAt(int at, const char* osName, int extraFlags)
{
    const int fd = ::openat(at, osName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::openat(at, osName, O_PATH | O_DIRECTORY | O_CLOEXEC | extraFlags);
}

Place SplitPlace(std::string_view path)
{
    const size_t delimiter = path.rfind(PathDelimiter);
    if (delimiter == std::string_view::npos)
        return {".", std::string(path)};
    const std::string_view name = path.substr(delimiter + 1);
    return {std::string(delimiter == 0 ? path.substr(0, 1) : path.substr(0, delimiter)),
            name.empty() ? "." : std::string(name)};
}

} // namespace internal

namespace {

// What stands at `osName` in the folder `at`, a link not followed.
EntryType EntryTypeAt(int at, const char* osName)
{
    struct stat st {};
    if (::fstatat(at, osName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryType::None;
    if (S_ISDIR(st.st_mode))
        return EntryType::Folder;
    return S_ISLNK(st.st_mode) ? EntryType::Link : EntryType::Other;
}

Folder OpenAt(int at, std::string path, const std::string& osName, int extraFlags)
{
    // A folder that is found where the open failed took the name back
    // meanwhile (from a link swapped in for a moment, say): it is tried again.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        const int fd = internal::OpenFolderAt(at, osName.c_str(), extraFlags);
        if (fd >= 0)
            return Folder(std::move(path), Descriptor(fd));
        const int error = errno;
        const EntryType found = EntryTypeAt(at, osName.c_str());
        if (found != EntryType::Folder || attempt == kAttempts)
            return Folder(std::move(path), found, error);
    }
}

} // namespace

Folder::Folder(std::string path, Descriptor fd) : FPath(std::move(path)), FFd(std::move(fd)), FFound(EntryType::Folder)
{
}

Folder::Folder(std::string path, EntryType found, int error) : FPath(std::move(path)), FFound(found), FError(error)
{
}

std::string Folder::PathOf(std::string_view name) const
{
    if (!FPath.empty() && FPath.back() == PathDelimiter)
        return FPath + std::string(name);
    return FPath + PathDelimiter + std::string(name);
}

Folder OpenFolder(std::string_view path)
{
    return OpenAt(AT_FDCWD, std::string(path), OsName(path), 0);
}

Folder OpenOwnFolder(std::string_view path)
{
    // A delimiter at the end would make the last level the folder itself,
    // reached through a link standing there.
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == PathDelimiter)
        trimmed.remove_suffix(1);
    const internal::Place place = internal::SplitPlace(trimmed);
    return OpenOwnFolder(OpenFolder(place.folder), place.name);
}

Folder OpenOwnFolder(const Folder& parent, std::string_view name)
{
    std::string path = parent.PathOf(name);
    if (!parent.IsOpen())
        return Folder(std::move(path), EntryType::None, parent.Error());
    return OpenAt(parent.Fd(), std::move(path), OsName(name), O_NOFOLLOW);
}

bool CreateDir(const Folder& parent, std::string_view name)
{
    return parent.IsOpen() && ::mkdirat(parent.Fd(), OsName(name).c_str(), 0777) == 0;
}

bool FileExists(const Folder& folder, std::string_view name)
{
    struct stat st {};
    return folder.IsOpen() && ::fstatat(folder.Fd(), OsName(name).c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace zendrik::files
