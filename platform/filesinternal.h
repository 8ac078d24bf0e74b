#pragma once

#include "files.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// What the parts of the file layer share among themselves; not for callers
// outside platform/files*.

namespace zendrik::files::internal {

// The operating system's name for a path in the build's code page.
std::string OsName(std::string_view path);

// Throw FileError: `what` "path". reason
[[noreturn]] void Fail(const char* what, std::string_view path, int error);
[[noreturn]] void FailNotRegular(const char* what, std::string_view path);

// Writes all of `bytes`; a failure is reported naming `path`.
void WriteAll(int fd, std::string_view bytes, std::string_view path);

enum class Durability { None, Flushed };

// Opens the folder `osName` relative to the folder `at` (or AT_FDCWD) with
// `extraFlags` (O_NOFOLLOW), for reading where the user may read it, so that
// it can be listed and flushed; a folder the user may only pass and write
// still takes new files through a handle that only names it. -1 and errno
// when neither opens.
int OpenFolderAt(int at, const char* osName, int extraFlags);

// A path split into its folder ("." for none) and the name in it ("." for a
// path ending in a delimiter, which names the folder itself), in the path's
// own encoding: the delimiter is the same byte in every one of them.
struct Place {
    std::string folder;
    std::string name;
};
Place SplitPlace(std::string_view path);

// Writes `bytes` over the content of the file `name` in `folder`, when that
// is a regular file with no other name (which would change with it); false
// when it is not, and then nothing was changed. A link there is not
// followed, and a pipe is opened without waiting and left unwritten. The
// new length is made sure of first, so that only a failure of the disk
// itself, or the process ending midway, can leave the file part-written.
bool WriteInPlace(int folder, const std::string& name, std::string_view bytes, std::string_view path,
                  Durability durability);

// A new file that is removed again unless it was renamed into place. For as
// long as it stands under its temporary name, its writer holds a lock on
// it, which ends with the writer however that ends: so a sweep can tell the
// file of a running writer from one a killed run left behind.
class TempFile {
public:
    // Creates it in the open folder (which must outlive it) under a fresh
    // name, with at most the rights `mode`; Made() tells whether that
    // worked, Error() why not.
    TempFile(int folder, mode_t mode);
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // The name goes while the lock is still held.
    ~TempFile();

    bool Made() const { return FFd.has_value(); }
    int Error() const { return FError; }
    int Fd() const { return FFd->Get(); }

    // Renames it over `name` in its folder, then closes it: the lock lasts
    // until the temporary name is gone. A failing close is reported, though
    // the new file is in place by then.
    void RenameTo(const std::string& name, std::string_view path);

private:
    int FFolder;
    std::string FName;
    std::optional<Descriptor> FFd;
    int FError = 0;
};

} // namespace zendrik::files::internal
