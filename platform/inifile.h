#pragma once

#include "files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // cannot be read); a missing file gives an empty document. The kind says
    // how the file is read here and written by UpdateFile: a site's document
    // reads only a regular file standing at the path itself, and starts empty
    // where anything else stands, which UpdateFile then replaces.
    static IniDocument Open(const std::string& path,
                            files::DocumentKind kind = files::DocumentKind::User);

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
    // by the rules of the kind it was opened as (FileError on failure).
    void UpdateFile() const;

    const std::string& Path() const { return FPath; }

    // How many "key=value" entries the text this document was read from
    // held, in all its sections; blank, comment and section lines, lines
    // before the first section and lines without "=" are not entries.
    std::size_t EntryCount() const { return FEntryCount; }

    // A stored number of records (0 when missing or below 1). A count above
    // the entries still gives records, filled with defaults, but never more
    // than the larger of kMaxRecordsWithoutEntries and EntryCount(): each
    // record the file really holds needs an entry of its own, so no honest
    // file is cut short, while a damaged count cannot ask for billions.
    static constexpr std::size_t kMaxRecordsWithoutEntries = 1000;
    std::size_t ReadRecordCount(std::string_view section, std::string_view key) const;

private:
    struct Entry {
        std::string key;   // empty and unused when hasValue is false
        std::string value; // for an entry without "=": the whole trimmed line
        bool hasValue = true;
    };

    // Where the last item of each name is, names compared without regard to
    // ASCII letter case. Items are only ever added at the end and renamed
    // within their case, so a position once recorded stays right; lookups
    // then take constant time however large the document grows.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, NameEqual>;

    struct Section {
        std::string name;
        std::vector<Entry> entries;
        NameIndex keys; // entries without "=" have no key and are not in it
    };

    Section& AddSection(std::string_view name);
    static void AddEntry(Section& section, Entry entry);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    static const Entry* FindEntry(const Section& section, std::string_view key);
    static Entry* FindEntry(Section& section, std::string_view key);

    std::string FPath;
    files::DocumentKind FKind = files::DocumentKind::User;
    std::vector<Section> FSections;
    NameIndex FSectionIndex;
    std::size_t FEntryCount = 0;
};

} // namespace zendrik
