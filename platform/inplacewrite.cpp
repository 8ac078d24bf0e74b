// Writing over a file's content in place, where its folder takes no new file.

#include "filesinternal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrik::files::internal {

bool WriteInPlace(int folder, const std::string& name, std::string_view bytes, std::string_view path,
                  Durability durability)
{
    Descriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    if (::ftruncate(fd.Get(), 0) != 0)
        Fail("Cannot write file", path, errno);
    WriteAll(fd.Get(), bytes, path);
    if (durability == Durability::Flushed && ::fsync(fd.Get()) != 0)
        Fail("Cannot write file", path, errno);
    if (fd.Close() != 0)
        Fail("Cannot write file", path, errno);
    return true;
}

} // namespace zendrik::files::internal
