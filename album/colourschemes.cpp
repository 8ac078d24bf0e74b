/*
 * Reads and writes the colour schemes held in an INI file: a count under "Schemes" and one
 * numbered "Scheme" section per scheme, holding its name and four colours. Load appends to the
 * schemes already held. Save writes the count and the numbered sections through the INI document,
 * so whatever else the file holds survives.
 */
#include "colourschemes.h"

#include "inifile.h"

#include <algorithm>
#include <utility>

namespace zendrik {

namespace {

constexpr std::string_view kSchemes = "Schemes";
constexpr std::string_view kNumSchemes = "NumSchemes";

constexpr std::string_view kSchemePrefix = "Scheme";

std::string SchemeSection(std::size_t i)
{
    return std::string(kSchemePrefix) + std::to_string(i);
}

TColourScheme ReadScheme(const IniDocument& ini, const std::string& section)
{
    // Each missing key falls back on its own to the value a default-constructed scheme holds, so a
    // section with only some keys still loads.
    const TColourScheme defaults;
    TColourScheme scheme;
    scheme.Name = ini.ReadString(section, "Name", defaults.Name);
    scheme.Page = ini.ReadInteger(section, "Page", defaults.Page);
    scheme.Text = ini.ReadInteger(section, "Text", defaults.Text);
    scheme.Link = ini.ReadInteger(section, "Link", defaults.Link);
    scheme.HLink = ini.ReadInteger(section, "HLink", defaults.HLink);
    return scheme;
}

void WriteScheme(IniDocument& ini, const std::string& section, const TColourScheme& scheme)
{
    ini.WriteString(section, "Name", scheme.Name);
    ini.WriteInteger(section, "Page", scheme.Page);
    ini.WriteInteger(section, "Text", scheme.Text);
    ini.WriteInteger(section, "Link", scheme.Link);
    ini.WriteInteger(section, "HLink", scheme.HLink);
}

} // namespace

TColourSchemes::TColourSchemes(std::string fileName)
    : FFileName(std::move(fileName))
{
}

void TColourSchemes::Load()
{
    IniDocument ini = IniDocument::Open(FFileName);
    // Each scheme the file really holds has a section of its own, which
    // loading reads when its number is below the count.
    std::size_t count = ini.ReadRecordCount(
        kSchemes, kNumSchemes, [&](std::size_t stored) { return ini.CountNumberedSections(kSchemePrefix, stored); });
    // Schemes are appended after those already held; the list is not cleared first.
    FSchemes.reserve(FSchemes.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        FSchemes.push_back(ReadScheme(ini, SchemeSection(i)));
}

void TColourSchemes::Save() const
{
    IniDocument ini = IniDocument::Open(FFileName);
    // Sections numbered at or above the new count stay in the file; Load reads only the numbers
    // below the count.
    ini.WriteInteger(kSchemes, kNumSchemes, static_cast<int32_t>(FSchemes.size()));
    for (std::size_t i = 0; i < FSchemes.size(); ++i)
        WriteScheme(ini, SchemeSection(i), FSchemes[i]);
    ini.UpdateFile();
}

} // namespace zendrik
