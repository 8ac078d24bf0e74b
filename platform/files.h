#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Files as the core sees them: paths are 8-bit strings in the build's code
// page; they become operating-system file names only here, where they touch
// the disk.

namespace zendrik::files {

#ifdef _WIN32
inline constexpr char PathDelimiter = '\\';
inline constexpr char DriveDelimiter = ':';
#else
inline constexpr char PathDelimiter = '/';
#endif

// A file that could not be read, created or written. The message names the
// file and the system's reason, e.g.
// Cannot create file "/srv/site/index.html". Permission denied
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True for the characters that separate a file name from its folder.
bool IsDelimiter(char c);

// The part of the path after its last delimiter (the whole path without one).
std::string ExtractFileName(std::string_view path);

// The operating system's name for a path held in the build's code page.
std::filesystem::path ToOsPath(std::string_view path);

// True when something other than a folder exists at the path.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Creates one folder level; false when that fails. The parent must exist.
bool CreateDir(std::string_view path);

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : FFd(fd) {}
    Descriptor(Descriptor&& other) noexcept : FFd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor();
    int Get() const { return FFd; }
    // Hands the descriptor to a new owner; this one then closes nothing.
    int Release();
    // Closes now so that a failing close can be reported.
    int Close();

private:
    int FFd;
};

// What stands at the path itself, a link at its end not followed.
enum class EntryType { None, Folder, Link, Other };
EntryType EntryTypeOf(std::string_view path);

// A folder held open, so that what is made in it lands in this folder even
// when another takes its name meanwhile. One that could not be opened tells
// what stood in its place and why; every write into it then fails with that
// reason, naming the file, as making the file by its path would have.
class Folder {
public:
    Folder(std::string path, Descriptor fd);
    Folder(std::string path, EntryType found, int error);

    bool IsOpen() const { return FFd.Get() >= 0; }
    int Fd() const { return FFd.Get(); }
    // What stood in its place, a link not followed: Folder when it is open.
    EntryType Found() const { return FFound; }
    // Why it is not open (an errno value).
    int Error() const { return FError; }
    const std::string& Path() const { return FPath; }
    // The path of `name` inside it, for messages.
    std::string PathOf(std::string_view name) const;

private:
    std::string FPath;
    Descriptor FFd{-1};
    EntryType FFound;
    int FError = 0;
};

// The folder at the path, its links followed, like any folder of the user's.
Folder OpenFolder(std::string_view path);
// The folder at the path as the program's own: the path up to its last level
// is followed as usual, since the user may reach a disk through links, but
// the last level is opened only when a real folder stands there.
Folder OpenOwnFolder(std::string_view path);
// The folder `name` (one level) inside `parent`, never through a link; not
// open when `parent` is not.
Folder OpenOwnFolder(const Folder& parent, std::string_view name);
// Creates the folder `name` (one level) inside `parent`; false when that fails.
bool CreateDir(const Folder& parent, std::string_view name);
// FileExists for `name` inside the folder; false when the folder is not open.
bool FileExists(const Folder& folder, std::string_view name);

// The file at `path` (its links followed) opened for reading, when it is a
// regular file. Nothing waits: a FIFO without a writer cannot hold the
// caller, and a pipe, device, socket or folder is refused at once, before it
// is opened where it can be told by its name. Throws FileError, e.g.
// Cannot open file "/srv/a.alb". No such file or directory
// Cannot read file "/dev/zero". Not a regular file
Descriptor OpenRegularFile(std::string_view path);

// The largest document read: far above any real one (an album of 40,000
// photos is 13 MB), small enough that a huge or sparse file in a document's
// place is refused at once instead of filling the memory.
inline constexpr std::uint64_t kMaxDocumentBytes = 64 * 1024 * 1024;

// Whole-file reads and writes; both throw FileError. ReadWholeFile reads only
// a regular file, as OpenRegularFile opens it, and none larger than maxBytes:
// Cannot read file "/srv/a.alb". File too large
std::string ReadWholeFile(std::string_view path, std::uint64_t maxBytes = kMaxDocumentBytes);

// Writes a file the program makes (the generated site), whose place is the
// path itself: whatever stands there, a symbolic link, pipe, device or socket
// included, is replaced by a new regular file, and nothing it pointed to is
// opened or changed. The bytes go to a new file beside it that is renamed
// over the place, so a failure midway leaves the old file. A regular file in
// the place passes on its permission bits, owner and group as ReplaceFile
// keeps them; one the user may not write is refused, and so is a folder.
// Unlike ReplaceFile it does not wait for the disk: such files are made
// again on the next run.
// Where the folder takes no new file (its rights, or an immutable folder)
// but a regular file the user may write stands in the place, with no other
// name, that file's content is replaced in place instead. Room for the new
// length is made sure of first, so a file size limit ("File too large"), a
// full disk or a quota fails with the old file whole; only a failure midway
// after that (the disk's own, or the process ending) leaves it partly
// written. Anything else there still fails with the folder's reason.
void WriteWholeFile(std::string_view path, std::string_view bytes);
// The same for the file `name` inside the folder, whatever has taken the
// folder's name since it was opened.
void WriteWholeFile(const Folder& folder, std::string_view name, std::string_view bytes);

// Replaces the file at `path` with `bytes` so that, whatever fails, the file
// is either the old one byte for byte or wholly the new one: the bytes go to a
// new file in the same folder, are flushed to disk, and that file is renamed
// over the old one. For documents the user keeps. Throws FileError naming
// `path`, with the texts of WriteWholeFile, and then leaves nothing behind.
// - The old file's permission bits are kept, and its owner where the system
//   allows; where it does not, its group, when the user belongs to it.
// - A symbolic link stays a link: the file it finally names is replaced.
// - A file the user may not write is refused, even where its folder would
//   allow the rename.
// - The folder must let the user create the new file there.
// - Other hard links to the old file keep the old bytes.
// - Anything but a regular file (once links are followed) is refused: a
//   folder, and a pipe, device or socket, which are never opened.
void ReplaceFile(std::string_view path, std::string_view bytes);

// Whose rules a document's file follows.
// - User: a file the user keeps, wherever its name leads. A link there is
//   followed when it is read (ReadWholeFile) and stays a link when it is
//   saved (ReplaceFile).
// - Site: a document the program keeps among the files it generates, such
//   as the album's copy in the album folder. Only what stands at the name
//   itself counts: it is read only when it is a regular file there
//   (ReadSiteDocument), and it is written as a generated file is
//   (WriteSiteDocument), so nothing outside the site is read or changed.
enum class DocumentKind { User, Site };

// The bytes of the regular file standing at `path` itself, in its folder
// opened as the program's own (OpenOwnFolder). Nothing when no such file
// stands there: nothing at all, a link, pipe, device, socket or folder, none
// of which is followed, opened or read, or a file with another name as well,
// whose bytes may be anyone's. Nothing either when the folder is missing.
// Throws FileError when the folder or a file there cannot be read.
std::optional<std::string> ReadSiteDocument(std::string_view path);
std::optional<std::string> ReadSiteDocument(const Folder& folder, std::string_view name);

// Writes a document that is part of the generated site: its place is taken
// as WriteWholeFile takes a generated file's, whatever stands there, and it
// is written in place where WriteWholeFile would be, so that a site folder
// that takes no new file can still be generated into. Unlike a generated
// file it is on disk before the call returns, as ReplaceFile's documents
// are, since it may be the only copy the user has.
// By its path, the folder is opened as the program's own.
void WriteSiteDocument(std::string_view path, std::string_view bytes);
void WriteSiteDocument(const Folder& folder, std::string_view name, std::string_view bytes);

// The new files that WriteWholeFile, ReplaceFile and WriteSiteDocument make
// beside their place have hidden names (.zendrik-XXXXXXXX.tmp), and never
// more rights than the file they become. A writer ended by force leaves its file behind; this
// removes such files from `folder` (not from folders below it), but none
// that a running writer, of this process or another, still writes, and
// nothing else: a link, pipe or device under such a name stays unopened.
// What cannot be removed stays, silently. For the program's own folders
// only, never for a folder of the user's documents.
void RemoveStaleTempFiles(std::string_view folder);
// The same inside the open folder; nothing when it is not open.
void RemoveStaleTempFiles(const Folder& folder);

} // namespace zendrik::files
