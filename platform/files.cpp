#include "files.h"

#include "codepage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Closes a descriptor when the scope ends, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : FFd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }
    // Closes now so that a failing close can be reported.
    int Close()
    {
        int result = ::close(FFd);
        FFd = -1;
        return result;
    }

private:
    int FFd;
};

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

std::string ReadWholeFile(std::string_view path)
{
    Descriptor fd(::open(OsName(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        Fail("Cannot open file", path, errno);
    std::string bytes;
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
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void WriteWholeFile(std::string_view path, std::string_view bytes)
{
    Descriptor fd(::open(OsName(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        Fail("Cannot create file", path, errno);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd.Get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write file", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (fd.Close() != 0)
        Fail("Cannot write file", path, errno);
}

} // namespace zendrik::files
