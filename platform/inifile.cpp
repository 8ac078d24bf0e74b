#include "inifile.h"

#include "files.h"
#include "textlines.h"

#include <algorithm>
#include <limits>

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

IniDocument IniDocument::Open(const std::string& path, files::DocumentKind kind)
{
    if (kind == files::DocumentKind::Site) {
        IniDocument document = FromText(files::ReadSiteDocument(path).value_or(std::string()), path);
        document.FKind = kind;
        return document;
    }
    if (!files::FileExists(path))
        return FromText({}, path);
    return FromText(files::ReadWholeFile(path), path);
}

IniDocument IniDocument::FromText(std::string_view text, std::string path)
{
    IniDocument document;
    document.FPath = std::move(path);
    text = text.substr(0, text.find('\0'));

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
            AddEntry(section, Entry{{}, std::string(line), false});
            continue;
        }
        AddEntry(section, Entry{std::string(Trim(line.substr(0, equals))),
                                std::string(Trim(line.substr(equals + 1))), true});
        ++document.FEntryCount;
    }
    return document;
}

std::size_t IniDocument::NameHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-case bytes, so that names equal to SameName hash
    // alike.
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IniDocument::NameEqual::operator()(std::string_view a, std::string_view b) const
{
    return SameName(a, b);
}

IniDocument::Section& IniDocument::AddSection(std::string_view name)
{
    FSections.push_back(Section{std::string(name), {}, {}});
    // A later section of a name hides the earlier ones.
    FSectionIndex.insert_or_assign(std::string(name), FSections.size() - 1);
    return FSections.back();
}

void IniDocument::AddEntry(Section& section, Entry entry)
{
    if (entry.hasValue)
        section.keys.insert_or_assign(entry.key, section.entries.size());
    section.entries.push_back(std::move(entry));
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    auto found = FSectionIndex.find(name);
    return found == FSectionIndex.end() ? nullptr : &FSections[found->second];
}

IniDocument::Section* IniDocument::FindSection(std::string_view name)
{
    auto found = FSectionIndex.find(name);
    return found == FSectionIndex.end() ? nullptr : &FSections[found->second];
}

const IniDocument::Entry* IniDocument::FindEntry(const Section& section, std::string_view key)
{
    auto found = section.keys.find(key);
    return found == section.keys.end() ? nullptr : &section.entries[found->second];
}

IniDocument::Entry* IniDocument::FindEntry(Section& section, std::string_view key)
{
    auto found = section.keys.find(key);
    return found == section.keys.end() ? nullptr : &section.entries[found->second];
}

std::optional<std::string> IniDocument::FindValue(std::string_view section,
                                                  std::string_view key) const
{
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    const Entry* entry = FindEntry(*found, key);
    if (!entry)
        return std::nullopt;
    return entry->value;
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

std::size_t IniDocument::ReadRecordCount(std::string_view section, std::string_view key) const
{
    const int32_t stored = ReadInteger(section, key, 0);
    if (stored <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(stored), std::max(kMaxRecordsWithoutEntries, FEntryCount));
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value)
{
    Section* target = FindSection(section);
    if (!target)
        target = &AddSection(section);
    if (Entry* entry = FindEntry(*target, key)) {
        // The program's spelling of the key replaces the file's; it differs
        // only in letter case, so the index still finds it.
        entry->key = key;
        entry->value = value;
    } else {
        AddEntry(*target, Entry{std::string(key), std::string(value), true});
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

std::string IniDocument::ToText() const
{
    std::string text;
    for (const auto& section : FSections) {
        text += '[';
        text += section.name;
        text += "]\r\n";
        for (const auto& entry : section.entries) {
            if (entry.hasValue) {
                text += entry.key;
                text += '=';
            }
            text += entry.value;
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

void IniDocument::UpdateFile() const
{
    if (FKind == files::DocumentKind::Site)
        files::WriteSiteDocument(FPath, ToText());
    else
        files::ReplaceFile(FPath, ToText());
}

} // namespace zendrik
