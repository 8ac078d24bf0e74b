// Writing over a file's content in place, where its folder takes no new file.

#include "filesinternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files::internal {

namespace {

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

} // namespace

bool WriteInPlace(int folder, const std::string& name, std::string_view bytes, std::string_view path,
                  Durability durability)
{
    Descriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

} // namespace zendrik::files::internal
