// Reading documents: whole regular files, never more than a ceiling, and
// nothing that waits or never ends.

#include "files.h"

#include "filesinternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files {

using internal::Fail;
using internal::FailNotRegular;
using internal::OsName;

namespace {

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

} // namespace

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

std::optional<std::string> ReadSiteDocument(std::string_view path)
{
    const internal::Place place = internal::SplitPlace(path);
    return ReadSiteDocument(OpenOwnFolder(place.folder), place.name);
}

std::optional<std::string> ReadSiteDocument(const Folder& folder, std::string_view name)
{
    const std::string path = folder.PathOf(name);
    if (!folder.IsOpen()) {
        if (folder.Error() == ENOENT)
            return std::nullopt;
        Fail("Cannot open file", path, folder.Error());
    }
    const std::string osName = OsName(name);
    // The type first, so that a device or pipe is never opened; then the
    // type of what was opened, since another entry may have taken the name
    // in between. A link taking it then makes the open fail with ELOOP.
    // A file with another name may be anyone's, hard linked here to be
    // read into the site.
    struct stat st {};
    if (::fstatat(folder.Fd(), osName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || st.st_nlink != 1)
        return std::nullopt;
    Descriptor fd(::openat(folder.Fd(), osName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ELOOP || errno == ENOENT)
            return std::nullopt;
        Fail("Cannot open file", path, errno);
    }
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return std::nullopt;
    return ReadAll(fd, path, kMaxDocumentBytes);
}

} // namespace zendrik::files
