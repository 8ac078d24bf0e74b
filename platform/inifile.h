#pragma once

#include "files.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI document held whole in memory: filled from a file, read and changed
// entry by entry, and written back whole. Its reading and writing rules are
// part of the album file's format, so they are exact:
//
// Reading: lines end at CR LF, lone LF or lone CR; a NUL byte ends the text;
// every line is trimmed of bytes 0..32 at both ends; empty lines, lines
// starting with ";" and lines before the first section are dropped; "[name]"
// opens a section (name trimmed); any other line is an entry, split at its
// first "=" into a trimmed key and value (a line without "=" is kept but never
// matches a key). Names are matched without regard to ASCII letter case, and
// the last section of a name and the last entry of a key in it win.
//
// Writing: "[name]", one line per entry ("key=value", or the bare text of an
// entry without "="), then one empty line, for every section; every line ends
// CR LF. A write replaces the found entry in place with the caller's key
// spelling, appends a new key at the end of its section, and a new section
// after the last one.

namespace zendrik {

// Parses a whole 32-bit signed number: optional leading blanks, then decimal
// digits with an optional sign, or hexadecimal digits after "$" or "0x"
// (also "x" alone when allowBareX is set). Hexadecimal takes up to 32 bits,
// which wrap into the negative range. Anything else, trailing characters and
// numbers out of range included, gives nothing.
std::optional<int32_t> ParseInteger(std::string_view text, bool allowBareX = false);

class IniDocument {
public:
    // An empty document without a path.
    IniDocument() = default;

    // Reads the file at `path` when one exists (a FileError when it exists but
    // cannot be read); a missing file gives an empty document.
    static IniDocument Open(const std::string& path);

    // A document filled from text, by the reading rules.
    static IniDocument FromText(std::string_view text, std::string path = {});

    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& defaultValue) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The whole document in the written form.
    std::string ToText() const;

    // Writes ToText() to the document's path, creating or replacing the file
    // as the user's document (files::ReplaceFile; FileError on failure). A
    // text larger than Open reads is refused before the file is touched.
    void UpdateFile() const;
    // The same for a document the site keeps: written as the site document
    // `name` in the open folder (files::WriteSiteDocument), the folder its
    // older text was read from.
    void UpdateFile(const files::Folder& folder, std::string_view name) const;

    const std::string& Path() const { return FPath; }

    // How many entries of the last section of that name have a key made of
    // `prefix` and a number below `below` written as the program writes it
    // ("Photo12" for "Photo", not "Photo012"), and how many sections have
    // such a name. Only what a read can reach is counted: an entry or
    // section hidden by a later one of its name is not, nor a number that
    // no read asks for.
    std::size_t CountNumberedKeys(std::string_view section, std::string_view prefix, std::size_t below) const;
    std::size_t CountNumberedSections(std::string_view prefix, std::size_t below) const;

    // A stored number of records (0 when missing or below 1). A count above
    // the records present still gives records, filled with defaults, but
    // never more than the larger of kMaxRecordsWithoutEntries and
    // `recordsPresent(count)`, which the caller counts from the entries or
    // sections that hold its records below the stored count: no honest file
    // is cut short, while a damaged count cannot ask for billions.
    static constexpr std::size_t kMaxRecordsWithoutEntries = 1000;
    template <typename RecordsPresent>
    std::size_t ReadRecordCount(std::string_view section, std::string_view key,
                                const RecordsPresent& recordsPresent) const
    {
        const std::size_t stored = StoredCount(section, key);
        return stored == 0 ? 0 : BoundCount(stored, recordsPresent(stored));
    }

    // The value of `key` in the last section named `section` of the text,
    // by the reading rules, found in one pass that keeps nothing else: for
    // a document read for a value or two.
    static std::optional<std::string> FindValueInText(std::string_view text, std::string_view section,
                                                      std::string_view key);

private:
    std::size_t StoredCount(std::string_view section, std::string_view key) const;
    static std::size_t BoundCount(std::size_t stored, std::size_t recordsPresent);

    // The document is held in its written form: FText holds the bytes of
    // its lines, each ending CR LF, and sections and entries are small
    // records of where their bytes are. What no read can reach (lines
    // without "=", entries and sections hidden by later ones of their name)
    // is kept only as bytes to be written back, in runs that grow by merging,
    // so a file of millions of such lines costs little more than its text.
    struct Line {
        std::uint64_t start = 0; // in FText
        std::uint32_t size = 0;  // its bytes, line ends included
        // For an entry, the bytes of its key, followed by "=" and the value;
        // kRun for bytes that are only written back.
        std::uint32_t keySize = kRun;
        static constexpr std::uint32_t kRun = UINT32_MAX;
        bool IsRun() const { return keySize == kRun; }
        std::uint64_t End() const { return start + size; }
    };

    // Names to positions, names compared without regard to ASCII letter
    // case, by open addressing: the names themselves stay in the document's
    // text, and a slot holds a position and part of its name's keyed hash,
    // so that a search reads a name only where it is likely to match.
    // Lookups take constant time however large the document grows, and
    // whatever names it holds, at a few bytes per name.
    class NameIndex {
    public:
        // nameOf(position) gives the name at a position held in the index.
        template <typename Names>
        std::optional<std::size_t> Find(std::string_view name, const Names& nameOf) const;
        // Adds the position, or replaces the one held for an equal name and
        // gives that back.
        template <typename Names>
        std::optional<std::size_t> Set(std::string_view name, std::size_t position, const Names& nameOf);
        void Clear();
        std::size_t Count() const { return FCount; }

    private:
        struct Slot {
            std::uint32_t position = 0; // position + 1; 0 for an empty slot
            std::uint32_t hash = 0;     // the low bits of its name's hash
        };
        template <typename Names>
        std::size_t Search(std::string_view name, std::uint64_t hash, const Names& nameOf) const;
        void Grow();

        std::vector<Slot> FSlots;
        std::size_t FCount = 0;
    };

    // A section is a few numbers, so that a file of millions of short
    // sections costs a few times its text: its lines are a stretch of
    // FLines, and only a section of many lines has an index of its keys.
    struct Section {
        // "\r\n[name]\r\n" in FText, the CR LF before it closing the
        // section read before.
        std::uint64_t headerStart = 0;
        std::uint32_t nameSize = 0;
        std::uint32_t first = 0; // its lines are FLines[first, first + count)
        std::uint32_t count = 0;
        std::uint32_t room = 0;  // the slots of FLines from `first` that are its own
        std::uint32_t runs = 0;  // lines that are runs
        // Its key index in FKeyIndexes, kScanned while its lines are few
        // enough to be searched one by one, or kHidden for a section that a
        // later one of its name hides.
        std::uint32_t keys = kScanned;
        static constexpr std::uint32_t kScanned = UINT32_MAX;
        static constexpr std::uint32_t kHidden = UINT32_MAX - 1;
        bool Hidden() const { return keys == kHidden; }
        bool Indexed() const { return keys < kHidden; }
        Line Header() const { return Line{headerStart, nameSize + 6, Line::kRun}; }
    };

    std::string_view Bytes(std::uint64_t start, std::uint64_t size) const;
    std::string_view NameOf(const Section& section) const;
    std::string_view KeyOf(const Line& line) const;
    std::string_view ValueOf(const Line& line) const;
    Line Append(std::string_view key, std::string_view value);
    Line AppendRun(std::string_view text);

    Line& LineOf(const Section& section, std::size_t i);
    const Line& LineOf(const Section& section, std::size_t i) const;
    void PushLine(Section& section, Line line);
    void AddToRuns(Section& section, Line line);
    void CompactLineStore();

    Section& AddSection(std::string_view name);
    void HideSection(Section& section);
    void CompactSections();
    void AddEntry(Section& section, Line line);
    void AddRun(Section& section, Line run);
    void CompactLines(Section& section);
    void IndexKeysWhenMany(Section& section);
    void IndexAllKeys(Section& section);
    std::size_t KeyCount(const Section& section) const;
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    std::optional<std::size_t> FindEntry(const Section& section, std::string_view key) const;
    std::optional<std::size_t> ScanForKey(const Section& section, std::string_view key, std::size_t skipped) const;
    std::optional<std::size_t> IndexKey(Section& section, std::size_t position);
    std::uint64_t TextSize() const;

    std::string FPath;
    std::string FText;
    // In blocks rather than one array, so that growing never holds the old
    // and the new copy of millions of records at once.
    std::deque<Section> FSections;
    std::deque<Line> FLines;
    std::size_t FFreedLines = 0; // slots of FLines that belong to no section
    std::vector<NameIndex> FKeyIndexes;
    NameIndex FSectionIndex;
    std::size_t FHiddenSections = 0;
};

} // namespace zendrik
