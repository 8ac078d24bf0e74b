#include "files.h"

#include "codepage.h"
#include "filesinternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths, existence tests, one folder level and the descriptor that the other
// parts of the file layer share.

namespace zendrik::files {

namespace internal {

std::string OsName(std::string_view path)
{
    return codepage::ToUtf8(path);
}

void Fail(const char* what, std::string_view path, int error)
{
    throw FileError(std::string(what) + " \"" + std::string(path) + "\". " + std::strerror(error));
}

void FailNotRegular(const char* what, std::string_view path)
{
    throw FileError(std::string(what) + " \"" + std::string(path) + "\". Not a regular file");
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

} // namespace internal

using internal::OsName;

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

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = other.Release();
    }
    return *this;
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
