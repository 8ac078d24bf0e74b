#include "inifile.h"

#include "documentlimit.h"
#include "files.h"
#include "namehash.h"
#include "textlines.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zendrik {

namespace {

// Bytes 0..32 are blanks; bytes 128 and up are letters of the code page and
// must survive, so the comparison is on the unsigned value.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII only: the case of letters of the code page must not depend on the
// locale the program happens to run in.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The digit's value in `base` (10 or 16), or -1 for any other character.
int DigitValue(char c, unsigned base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of a run of one or more digits, or nothing when a character is
// not a digit or the value goes beyond `limit`. Stopping at the limit keeps
// the sum small however many digits follow.
std::optional<uint64_t> ParseDigits(std::string_view digits, unsigned base, uint64_t limit)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + static_cast<uint64_t>(digit);
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

// The text after a hexadecimal prefix, or nothing when there is none.
std::optional<std::string_view> AfterHexPrefix(std::string_view text, bool allowBareX)
{
    if (text.starts_with('$'))
        return text.substr(1);
    if (text.starts_with("0x") || text.starts_with("0X"))
        return text.substr(2);
    if (allowBareX && (text.starts_with('x') || text.starts_with('X')))
        return text.substr(1);
    return std::nullopt;
}

// True for `prefix` followed by a number below `below` written as the
// program writes numbers: decimal digits without a leading zero, "0" alone
// for zero.
bool IsNumberedName(std::string_view name, std::string_view prefix, std::size_t below)
{
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix))
        return false;
    name.remove_prefix(prefix.size());
    if (name.size() > 1 && name.front() == '0')
        return false;
    // Counts are 32-bit numbers; a smaller limit keeps the sum from
    // overflowing however many digits follow.
    std::optional<uint64_t> number = ParseDigits(name, 10, std::min<uint64_t>(below, UINT32_MAX));
    return number && *number < below;
}

// What a line of the text is by the reading rules, with its parts trimmed.
struct ParsedLine {
    enum Kind { Skipped, Header, Entry, Bare } kind = Skipped;
    std::string_view name;  // a header's section name, an entry's key, a bare line's text
    std::string_view value; // an entry's value
};

ParsedLine ParseLine(std::string_view rawLine)
{
    std::string_view line = Trim(rawLine);
    if (line.empty() || line.front() == ';')
        return {};
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        return {ParsedLine::Header, Trim(line.substr(1, line.size() - 2)), {}};
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {ParsedLine::Bare, line, {}};
    return {ParsedLine::Entry, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// Sizes and positions are held in 32 bits: far more than a document read
// from a file can hold.
std::uint32_t Narrow(std::size_t value)
{
    if (value >= UINT32_MAX)
        throw std::length_error("INI document too large");
    return static_cast<std::uint32_t>(value);
}

// Sections and lines that no read reaches are merged into their neighbours
// once they outnumber those that are read by this much, so their records
// cost nothing lasting while merging costs constant time per line.
constexpr std::size_t kUnmergedAllowance = 1024;

// A section of up to this many lines is searched line by line: most
// sections hold a few keys, and an index for each would cost more than
// the section's text.
constexpr std::size_t kScannedLines = 8;

} // namespace

std::optional<int32_t> ParseInteger(std::string_view text, bool allowBareX)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));

    if (auto hexDigits = AfterHexPrefix(text, allowBareX)) {
        auto value = ParseDigits(*hexDigits, 16, std::numeric_limits<uint32_t>::max());
        if (!value)
            return std::nullopt;
        // Eight hexadecimal digits are the 32 bits of the number, sign bit
        // included: "$FFFFFFFF" is -1.
        return static_cast<int32_t>(static_cast<uint32_t>(*value));
    }

    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The negative range reaches one further than the positive one.
    uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
    auto value = ParseDigits(text, 10, limit);
    if (!value)
        return std::nullopt;
    auto magnitude = static_cast<int64_t>(*value);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

IniDocument IniDocument::Open(const std::string& path)
{
    if (!files::FileExists(path))
        return FromText({}, path);
    return FromText(files::ReadWholeFile(path), path);
}

IniDocument IniDocument::FromText(std::string_view text, std::string path)
{
    IniDocument document;
    document.FPath = std::move(path);
    text = text.substr(0, text.find('\0'));
    // Room for the whole written form at once, since growing a string of
    // many megabytes would hold two copies of it for a moment: a line of n
    // bytes and its end take at most twice that ("[]" LF is written CR LF
    // "[]" CR LF). The system gives memory as it is written to, so the room
    // a text of long lines leaves unused costs nothing.
    document.FText.reserve(2 * text.size());

    // Line by line without a list of them: a text of empty lines must not
    // cost more than its own bytes.
    textlines::LineReader lines(text);
    while (std::optional<std::string_view> rawLine = lines.Next()) {
        const ParsedLine line = ParseLine(*rawLine);
        if (line.kind == ParsedLine::Header) {
            document.AddSection(line.name);
            continue;
        }
        // Entries have no home before the first section.
        if (line.kind == ParsedLine::Skipped || document.FSections.empty())
            continue;
        Section& section = document.FSections.back();
        if (line.kind == ParsedLine::Bare)
            // Never read, only written back.
            document.AddRun(section, document.AppendRun(line.name));
        else
            document.AddEntry(section, document.Append(line.name, line.value));
    }
    return document;
}

std::optional<std::string> IniDocument::FindValueInText(std::string_view text, std::string_view section,
                                                        std::string_view key)
{
    text = text.substr(0, text.find('\0'));
    bool found = false;
    std::string_view value;
    bool inSection = false;
    textlines::LineReader lines(text);
    while (std::optional<std::string_view> rawLine = lines.Next()) {
        const ParsedLine line = ParseLine(*rawLine);
        if (line.kind == ParsedLine::Header) {
            inSection = SameName(line.name, section);
            // Only the last section of the name is read.
            if (inSection)
                found = false;
        } else if (inSection && line.kind == ParsedLine::Entry && SameName(line.name, key)) {
            found = true;
            value = line.value;
        }
    }
    return found ? std::optional<std::string>(std::string(value)) : std::nullopt;
}

// ------------------------------------------------------------ the name index

template <typename Names>
std::size_t IniDocument::NameIndex::Search(std::string_view name, std::uint64_t hash, const Names& nameOf) const
{
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = hash & mask;
    while (FSlots[slot].position != 0 &&
           (FSlots[slot].hash != static_cast<std::uint32_t>(hash) ||
            !SameName(nameOf(FSlots[slot].position - 1), name)))
        slot = (slot + 1) & mask;
    return slot;
}

template <typename Names>
std::optional<std::size_t> IniDocument::NameIndex::Find(std::string_view name, const Names& nameOf) const
{
    if (FSlots.empty())
        return std::nullopt;
    const Slot& slot = FSlots[Search(name, HashName(name), nameOf)];
    return slot.position == 0 ? std::nullopt : std::optional<std::size_t>(slot.position - 1);
}

template <typename Names>
std::optional<std::size_t> IniDocument::NameIndex::Set(std::string_view name, std::size_t position,
                                                       const Names& nameOf)
{
    // At most three quarters full: with a keyed hash the runs of taken
    // slots stay short, and the index of millions of names stays small.
    if ((FCount + 1) * 4 > FSlots.size() * 3)
        Grow();
    const std::uint64_t hash = HashName(name);
    Slot& slot = FSlots[Search(name, hash, nameOf)];
    std::optional<std::size_t> replaced;
    if (slot.position == 0)
        ++FCount;
    else
        replaced = slot.position - 1;
    slot = Slot{Narrow(position + 1), static_cast<std::uint32_t>(hash)};
    return replaced;
}

// The low bits of a hash place a name, and the slot keeps them, so growing
// reads no name.
void IniDocument::NameIndex::Grow()
{
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
    const std::size_t mask = FSlots.size() - 1;
    for (const Slot& held : old) {
        if (held.position == 0)
            continue;
        std::size_t slot = held.hash & mask;
        while (FSlots[slot].position != 0)
            slot = (slot + 1) & mask;
        FSlots[slot] = held;
    }
}

void IniDocument::NameIndex::Clear()
{
    FSlots = {};
    FCount = 0;
}

// ------------------------------------------------------------ the text

std::string_view IniDocument::Bytes(std::uint64_t start, std::uint64_t size) const
{
    return std::string_view(FText).substr(start, size);
}

std::string_view IniDocument::NameOf(const Section& section) const
{
    return Bytes(section.headerStart + 3, section.nameSize);
}

std::string_view IniDocument::KeyOf(const Line& line) const
{
    return Bytes(line.start, line.keySize);
}

std::string_view IniDocument::ValueOf(const Line& line) const
{
    return Bytes(line.start + line.keySize + 1, line.size - line.keySize - 3);
}

IniDocument::Line IniDocument::Append(std::string_view key, std::string_view value)
{
    Line line{FText.size(), Narrow(key.size() + value.size() + 3), Narrow(key.size())};
    FText += key;
    FText += '=';
    FText += value;
    FText += "\r\n";
    return line;
}

IniDocument::Line IniDocument::AppendRun(std::string_view text)
{
    Line line{FText.size(), Narrow(text.size() + 2), Line::kRun};
    FText += text;
    FText += "\r\n";
    return line;
}

namespace {

// True when `next` can become part of the run before it: its bytes follow
// the run's.
template <typename Line>
bool CanJoin(const Line& run, const Line& next)
{
    return run.IsRun() && run.End() == next.start && std::uint64_t{run.size} + next.size < UINT32_MAX;
}

} // namespace

// ------------------------------------------------------------ the lines of sections

IniDocument::Line& IniDocument::LineOf(const Section& section, std::size_t i)
{
    return FLines[section.first + i];
}

const IniDocument::Line& IniDocument::LineOf(const Section& section, std::size_t i) const
{
    return FLines[section.first + i];
}

// Adds a line at the end of the section's lines. While a file is read, the
// section that grows is the last one, whose lines end FLines; a section
// written to later moves to the end with room to double, so adding stays
// constant time on average, and the slots it leaves are gathered up once
// they make half of FLines.
void IniDocument::PushLine(Section& section, Line line)
{
    if (section.count == section.room && section.first + section.room != FLines.size()) {
        if (FFreedLines > FLines.size() / 2 + kUnmergedAllowance)
            CompactLineStore();
        if (section.first + section.room != FLines.size()) {
            const std::uint32_t first = Narrow(FLines.size());
            const std::uint32_t room = Narrow(std::max<std::size_t>(4, std::size_t{section.count} * 2));
            FLines.resize(FLines.size() + room);
            for (std::uint32_t i = 0; i < section.count; ++i)
                FLines[first + i] = FLines[section.first + i];
            FFreedLines += section.room;
            section.first = first;
            section.room = room;
        }
    }
    if (section.count == section.room) {
        FLines.push_back(line);
        ++section.room;
    } else {
        LineOf(section, section.count) = line;
    }
    ++section.count;
}

// Adds bytes to be written back to a section's lines, as part of its last
// line where they follow that one's bytes.
void IniDocument::AddToRuns(Section& section, Line line)
{
    line.keySize = Line::kRun;
    if (section.count > 0 && CanJoin(LineOf(section, section.count - 1), line)) {
        LineOf(section, section.count - 1).size += line.size;
        return;
    }
    PushLine(section, line);
    ++section.runs;
}

// Moves every section's lines together, in the order of the sections. A
// section keeps its room to grow, so that gathering does not make every
// later write move its section again; a hidden one never grows.
void IniDocument::CompactLineStore()
{
    std::deque<Line> lines;
    for (Section& section : FSections) {
        const std::uint32_t first = Narrow(lines.size());
        for (std::uint32_t i = 0; i < section.count; ++i)
            lines.push_back(LineOf(section, i));
        if (section.Hidden())
            section.room = section.count;
        lines.resize(lines.size() + (section.room - section.count));
        section.first = first;
    }
    FLines = std::move(lines);
    FFreedLines = 0;
}

// ------------------------------------------------------------ sections

IniDocument::Section& IniDocument::AddSection(std::string_view name)
{
    Section section;
    section.headerStart = FText.size();
    section.nameSize = Narrow(name.size());
    section.first = Narrow(FLines.size());
    FText += "\r\n[";
    FText += name;
    FText += "]\r\n";

    // A later section of a name hides the earlier ones.
    if (Section* earlier = FindSection(name))
        HideSection(*earlier);
    if (FHiddenSections > FSectionIndex.Count() + kUnmergedAllowance)
        CompactSections();
    FSections.push_back(section);
    FSectionIndex.Set(name, FSections.size() - 1,
                      [this](std::size_t i) { return NameOf(FSections[i]); });
    return FSections.back();
}

// A hidden section is never read or written to again: its lines are only
// bytes to be written back.
void IniDocument::HideSection(Section& section)
{
    const std::uint32_t count = section.count;
    section.count = 0;
    section.runs = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        AddToRuns(section, LineOf(section, i));
    if (section.Indexed())
        FKeyIndexes[section.keys].Clear();
    section.keys = Section::kHidden;
    ++FHiddenSections;
}

// Merges every hidden section into a hidden one just before it, as bytes
// that follow its lines: its header's leading CR LF stands for the empty
// line that closes the earlier section, and the earlier one's closing empty
// line then closes it, so the written text stays the same.
void IniDocument::CompactSections()
{
    // In place, so that the list keeps its room: merging happens again and
    // again while a file is read, and a list made anew each time would cost
    // fresh memory from the system each time.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        Section section = FSections[i];
        if (section.Hidden() && kept > 0 && FSections[kept - 1].Hidden()) {
            Section& earlier = FSections[kept - 1];
            AddToRuns(earlier, section.Header());
            for (std::uint32_t j = 0; j < section.count; ++j)
                AddToRuns(earlier, LineOf(section, j));
            FFreedLines += section.room;
            continue;
        }
        FSections[kept++] = section;
    }
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(kept), FSections.end());
    FHiddenSections = 0;
    FSectionIndex.Clear();
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        if (FSections[i].Hidden())
            ++FHiddenSections;
        else
            FSectionIndex.Set(NameOf(FSections[i]), i, [this](std::size_t j) { return NameOf(FSections[j]); });
    }
    if (FFreedLines > FLines.size() / 2 + kUnmergedAllowance)
        CompactLineStore();
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    auto found = FSectionIndex.Find(name, [this](std::size_t i) { return NameOf(FSections[i]); });
    return found ? &FSections[*found] : nullptr;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name)
{
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// ------------------------------------------------------------ entries

void IniDocument::AddEntry(Section& section, Line line)
{
    PushLine(section, line);
    // Indexed while an earlier entry of the key still has it, so that the
    // new one takes its slot.
    const std::optional<std::size_t> earlier = IndexKey(section, section.count - 1);
    if (earlier) {
        // A later entry of a key hides the earlier one, which is then only
        // bytes to be written back: where it follows a run, part of that run.
        const std::size_t hidden = *earlier;
        LineOf(section, hidden).keySize = Line::kRun;
        ++section.runs;
        if (hidden + 2 == section.count && hidden > 0 &&
            CanJoin(LineOf(section, hidden - 1), LineOf(section, hidden))) {
            LineOf(section, hidden - 1).size += LineOf(section, hidden).size;
            LineOf(section, hidden) = LineOf(section, section.count - 1);
            // Lines searched one by one have no positions to update.
            if (section.Indexed())
                IndexKey(section, hidden);
            --section.count;
            --section.runs;
        }
        if (section.runs > KeyCount(section) + kUnmergedAllowance)
            CompactLines(section);
    }
    IndexKeysWhenMany(section);
}

void IniDocument::AddRun(Section& section, Line run)
{
    if (section.count > 0 && CanJoin(LineOf(section, section.count - 1), run)) {
        LineOf(section, section.count - 1).size += run.size;
        return;
    }
    PushLine(section, run);
    ++section.runs;
    if (section.runs > KeyCount(section) + kUnmergedAllowance)
        CompactLines(section);
    IndexKeysWhenMany(section);
}

std::size_t IniDocument::KeyCount(const Section& section) const
{
    return section.count - section.runs;
}

void IniDocument::CompactLines(Section& section)
{
    // In place, for the reason CompactSections gives.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < section.count; ++i) {
        const Line line = LineOf(section, i);
        if (line.IsRun() && kept > 0 && CanJoin(LineOf(section, kept - 1), line))
            LineOf(section, kept - 1).size += line.size;
        else
            LineOf(section, kept++) = line;
    }
    section.count = kept;
    section.runs = 0;
    for (std::uint32_t i = 0; i < section.count; ++i)
        if (LineOf(section, i).IsRun())
            ++section.runs;
    if (section.Indexed())
        IndexAllKeys(section);
}

// A section of a few lines is searched line by line; one of more lines gets
// an index of its keys.
void IniDocument::IndexKeysWhenMany(Section& section)
{
    if (section.keys != Section::kScanned || section.count <= kScannedLines)
        return;
    section.keys = Narrow(FKeyIndexes.size());
    FKeyIndexes.emplace_back();
    IndexAllKeys(section);
}

void IniDocument::IndexAllKeys(Section& section)
{
    FKeyIndexes[section.keys].Clear();
    for (std::uint32_t i = 0; i < section.count; ++i)
        if (!LineOf(section, i).IsRun())
            IndexKey(section, i);
}

std::optional<std::size_t> IniDocument::IndexKey(Section& section, std::size_t position)
{
    if (section.Indexed())
        return FKeyIndexes[section.keys].Set(KeyOf(LineOf(section, position)), position,
                                             [this, &section](std::size_t i) { return KeyOf(LineOf(section, i)); });
    // Lines searched one by one hold one entry of a key at most: an earlier
    // one is found for the caller to hide.
    return ScanForKey(section, KeyOf(LineOf(section, position)), position);
}

std::optional<std::size_t> IniDocument::FindEntry(const Section& section, std::string_view key) const
{
    if (section.Indexed())
        return FKeyIndexes[section.keys].Find(key,
                                              [this, &section](std::size_t i) { return KeyOf(LineOf(section, i)); });
    return ScanForKey(section, key, section.count);
}

// The entry of the key among the section's lines other than `skipped`.
std::optional<std::size_t> IniDocument::ScanForKey(const Section& section, std::string_view key,
                                                   std::size_t skipped) const
{
    for (std::size_t i = 0; i < section.count; ++i) {
        const Line& line = LineOf(section, i);
        // A run's key size matches no key.
        if (i != skipped && line.keySize == key.size() && SameName(KeyOf(line), key))
            return i;
    }
    return std::nullopt;
}

// ------------------------------------------------------------ reading

std::optional<std::string> IniDocument::FindValue(std::string_view section,
                                                  std::string_view key) const
{
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    std::optional<std::size_t> entry = FindEntry(*found, key);
    if (!entry)
        return std::nullopt;
    return std::string(ValueOf(LineOf(*found, *entry)));
}

bool IniDocument::SectionExists(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    const std::string& defaultValue) const
{
    return FindValue(section, key).value_or(defaultValue);
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t defaultValue) const
{
    auto value = FindValue(section, key);
    if (!value)
        return defaultValue;
    return ParseInteger(*value).value_or(defaultValue);
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::size_t IniDocument::CountNumberedKeys(std::string_view section, std::string_view prefix,
                                           std::size_t below) const
{
    const Section* found = FindSection(section);
    if (!found)
        return 0;
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < found->count; ++i) {
        const Line& line = LineOf(*found, i);
        if (!line.IsRun() && IsNumberedName(KeyOf(line), prefix, below))
            ++count;
    }
    return count;
}

std::size_t IniDocument::CountNumberedSections(std::string_view prefix, std::size_t below) const
{
    return static_cast<std::size_t>(std::count_if(FSections.begin(), FSections.end(), [&](const Section& section) {
        return !section.Hidden() && IsNumberedName(NameOf(section), prefix, below);
    }));
}

std::size_t IniDocument::StoredCount(std::string_view section, std::string_view key) const
{
    return static_cast<std::size_t>(std::max(0, ReadInteger(section, key, 0)));
}

std::size_t IniDocument::BoundCount(std::size_t stored, std::size_t recordsPresent)
{
    return std::min(stored, std::max(kMaxRecordsWithoutEntries, recordsPresent));
}

// ------------------------------------------------------------ writing

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value)
{
    Section* target = FindSection(section);
    if (!target)
        target = &AddSection(section);
    std::optional<std::size_t> found = FindEntry(*target, key);
    if (!found) {
        PushLine(*target, Append(key, value));
        IndexKey(*target, target->count - 1);
        IndexKeysWhenMany(*target);
        return;
    }
    // The program's spelling of the key replaces the file's; it differs
    // only in letter case, so the index still finds it. A line of the same
    // length is rewritten where it stands, as a save of an unchanged album
    // rewrites every line.
    Line& line = LineOf(*target, *found);
    if (line.size == key.size() + value.size() + 3) {
        FText.replace(line.start, key.size(), key);
        FText.replace(line.start + key.size() + 1, value.size(), value);
    } else {
        line = Append(key, value);
    }
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::uint64_t IniDocument::TextSize() const
{
    std::uint64_t size = 0;
    for (const Section& section : FSections) {
        // "[name]" and its CR LF, and the empty line that closes the section.
        size += section.Header().size - 2 + 2;
        for (std::uint32_t i = 0; i < section.count; ++i)
            size += LineOf(section, i).size;
    }
    return size;
}

std::string IniDocument::ToText() const
{
    std::string text;
    text.reserve(TextSize());
    for (const Section& section : FSections) {
        // "[name]" CR LF, without the CR LF the header is kept after.
        text += Bytes(section.headerStart + 2, section.Header().size - 2);
        for (std::uint32_t i = 0; i < section.count; ++i) {
            const Line& line = LineOf(section, i);
            text += Bytes(line.start, line.size);
        }
        text += "\r\n";
    }
    return text;
}

void IniDocument::UpdateFile() const
{
    files::CheckDocumentSize(FPath, TextSize());
    files::ReplaceFile(FPath, ToText());
}

void IniDocument::UpdateFile(const files::Folder& folder, std::string_view name) const
{
    files::CheckDocumentSize(FPath, TextSize());
    files::WriteSiteDocument(folder, name, ToText());
}

} // namespace zendrik
