#include "inifile.h"

#include "documentlimit.h"
#include "files.h"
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

// FNV-1a over the lower-case bytes, so that names equal to SameName hash
// alike.
std::size_t HashName(std::string_view name)
{
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

// True for `prefix` followed by one or more decimal digits.
bool IsNumberedName(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || !SameName(name.substr(0, prefix.size()), prefix))
        return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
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
    // The written form is about as long as the text, so that it rarely
    // needs to grow, and then once.
    document.FText.reserve(text.size());

    // Line by line without a list of them: a text of empty lines must not
    // cost more than its own bytes.
    textlines::LineReader lines(text);
    while (std::optional<std::string_view> rawLine = lines.Next()) {
        std::string_view line = Trim(*rawLine);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            document.AddSection(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // Entries have no home before the first section.
        if (document.FSections.empty())
            continue;
        Section& section = document.FSections.back();
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // Never read, only written back.
            document.AddRun(section, document.AppendRun(line));
            continue;
        }
        document.AddEntry(section, document.Append(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))));
    }
    return document;
}

// ------------------------------------------------------------ the name index

template <typename Names>
std::size_t IniDocument::NameIndex::Search(std::string_view name, std::size_t hash, const Names& nameOf) const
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
    // At most half full, so that a search soon meets an empty slot.
    if ((FCount + 1) * 2 > FSlots.size())
        Grow();
    const std::size_t hash = HashName(name);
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
    return Bytes(section.header.start + 3, section.nameSize);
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

// Adds a run of bytes to be written back to a list of lines, as part of the
// last one where it follows that one's bytes.
template <typename Line>
bool MergeRun(std::vector<Line>& lines, const Line& run)
{
    if (lines.empty() || !CanJoin(lines.back(), run))
        return false;
    lines.back().size += run.size;
    return true;
}

template <typename Line>
void AddToRuns(std::vector<Line>& runs, Line line)
{
    line.keySize = Line::kRun;
    if (!MergeRun(runs, line))
        runs.push_back(line);
}

} // namespace

// ------------------------------------------------------------ sections

IniDocument::Section& IniDocument::AddSection(std::string_view name)
{
    Section section;
    section.header = Line{FText.size(), Narrow(name.size() + 6), Line::kRun};
    section.nameSize = Narrow(name.size());
    FText += "\r\n[";
    FText += name;
    FText += "]\r\n";

    // A later section of a name hides the earlier ones.
    if (Section* earlier = FindSection(name))
        HideSection(*earlier);
    if (FHiddenSections > FSectionIndex.Count() + kUnmergedAllowance)
        CompactSections();
    FSections.push_back(std::move(section));
    FSectionIndex.Set(name, FSections.size() - 1,
                      [this](std::size_t i) { return NameOf(FSections[i]); });
    return FSections.back();
}

// A hidden section is never read or written to again: its lines are only
// bytes to be written back.
void IniDocument::HideSection(Section& section)
{
    std::vector<Line> runs;
    for (const Line& line : section.lines)
        AddToRuns(runs, line);
    section.lines = std::move(runs);
    section.runs = section.lines.size();
    section.keys.Clear();
    section.hidden = true;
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
    for (Section& section : FSections) {
        if (section.hidden && kept > 0 && FSections[kept - 1].hidden) {
            std::vector<Line>& runs = FSections[kept - 1].lines;
            AddToRuns(runs, section.header);
            for (const Line& line : section.lines)
                AddToRuns(runs, line);
            continue;
        }
        if (&FSections[kept] != &section)
            FSections[kept] = std::move(section);
        ++kept;
    }
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(kept), FSections.end());
    FHiddenSections = 0;
    FSectionIndex.Clear();
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        if (FSections[i].hidden)
            ++FHiddenSections;
        else
            FSectionIndex.Set(NameOf(FSections[i]), i, [this](std::size_t j) { return NameOf(FSections[j]); });
    }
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
    section.lines.push_back(line);
    // Indexed while an earlier entry of the key still has it, so that the
    // new one takes its slot.
    const std::optional<std::size_t> earlier = IndexKey(section, section.lines.size() - 1);
    if (!earlier)
        return;

    // A later entry of a key hides the earlier one, which is then only
    // bytes to be written back: where it follows a run, part of that run.
    const std::size_t hidden = *earlier;
    section.lines[hidden].keySize = Line::kRun;
    ++section.runs;
    if (hidden + 2 == section.lines.size() && hidden > 0 && CanJoin(section.lines[hidden - 1], section.lines[hidden])) {
        section.lines[hidden - 1].size += section.lines[hidden].size;
        section.lines[hidden] = section.lines.back();
        IndexKey(section, hidden);
        section.lines.pop_back();
        --section.runs;
    }
    if (section.runs > section.keys.Count() + kUnmergedAllowance)
        CompactLines(section);
}

void IniDocument::AddRun(Section& section, Line run)
{
    if (MergeRun(section.lines, run))
        return;
    section.lines.push_back(run);
    ++section.runs;
    if (section.runs > section.keys.Count() + kUnmergedAllowance)
        CompactLines(section);
}

void IniDocument::CompactLines(Section& section)
{
    // In place, for the reason CompactSections gives.
    std::vector<Line>& lines = section.lines;
    std::size_t kept = 0;
    for (const Line& line : lines) {
        if (line.IsRun() && kept > 0 && CanJoin(lines[kept - 1], line))
            lines[kept - 1].size += line.size;
        else
            lines[kept++] = line;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
    section.runs = 0;
    section.keys.Clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].IsRun())
            ++section.runs;
        else
            IndexKey(section, i);
    }
}

std::optional<std::size_t> IniDocument::IndexKey(Section& section, std::size_t position)
{
    return section.keys.Set(KeyOf(section.lines[position]), position,
                     [this, &section](std::size_t i) { return KeyOf(section.lines[i]); });
}

std::optional<std::size_t> IniDocument::FindEntry(const Section& section, std::string_view key) const
{
    return section.keys.Find(key, [this, &section](std::size_t i) { return KeyOf(section.lines[i]); });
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
    return std::string(ValueOf(found->lines[*entry]));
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

std::size_t IniDocument::CountNumberedKeys(std::string_view section, std::string_view prefix) const
{
    const Section* found = FindSection(section);
    if (!found)
        return 0;
    return static_cast<std::size_t>(std::count_if(found->lines.begin(), found->lines.end(), [&](const Line& line) {
        return !line.IsRun() && IsNumberedName(KeyOf(line), prefix);
    }));
}

std::size_t IniDocument::CountNumberedSections(std::string_view prefix) const
{
    return static_cast<std::size_t>(std::count_if(FSections.begin(), FSections.end(), [&](const Section& section) {
        return !section.hidden && IsNumberedName(NameOf(section), prefix);
    }));
}

std::size_t IniDocument::ReadRecordCount(std::string_view section, std::string_view key,
                                         std::size_t recordsPresent) const
{
    const int32_t stored = ReadInteger(section, key, 0);
    if (stored <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(stored), std::max(kMaxRecordsWithoutEntries, recordsPresent));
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
        target->lines.push_back(Append(key, value));
        IndexKey(*target, target->lines.size() - 1);
        return;
    }
    // The program's spelling of the key replaces the file's; it differs
    // only in letter case, so the index still finds it. A line of the same
    // length is rewritten where it stands, as a save of an unchanged album
    // rewrites every line.
    Line& line = target->lines[*found];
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
        size += section.header.size - 2 + 2;
        for (const Line& line : section.lines)
            size += line.size;
    }
    return size;
}

std::string IniDocument::ToText() const
{
    std::string text;
    text.reserve(TextSize());
    for (const Section& section : FSections) {
        // "[name]" CR LF, without the CR LF the header is kept after.
        text += Bytes(section.header.start + 2, section.header.size - 2);
        for (const Line& line : section.lines)
            text += Bytes(line.start, line.size);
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
