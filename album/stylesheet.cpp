// The stylesheet template the program keeps, and main.css made from it.

#include "albumclasses.h"

#include "files.h"
#include "textlines.h"

#include <array>
#include <cstdio>
#include <exception>
#include <utility>

namespace zendrik::resources {
// The bytes of resources/defaultstylesheet.css, in a source generated at
// build time.
std::string_view DefaultStylesheet();
} // namespace zendrik::resources

namespace zendrik {

namespace {

constexpr const char* kTemplateFileName = "stylesheet.template";
constexpr const char* kStylesheetFileName = "main.css";

// "#RRGGBB" from a Windows colour value, whose red is the low byte; the top
// byte plays no part.
std::string ColorText(TColor color)
{
    auto value = static_cast<uint32_t>(color);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF);
    return text;
}

// The width a template gets for <PHOTO_WIDTH>. Original size (4) and any
// index that names no size count as the standard 640.
std::string PhotoWidthText(uint8_t photoSize)
{
    switch (photoSize) {
    case 0: return "320";
    case 2: return "800";
    case 3: return "1024";
    default: return "640";
    }
}

} // namespace

TGlobalSettings::TGlobalSettings(const std::string& Directory) : FDirectory(Directory)
{
    // Nothing is written here: an absent template file stays absent until
    // the user saves the template.
    std::string path = FDirectory + kTemplateFileName;
    if (files::FileExists(path))
        FStylesheet = textlines::Load(path);
    else
        LoadDefaultStylesheet();
}

void TGlobalSettings::LoadDefaultStylesheet()
{
    FStylesheet = textlines::Split(DefaultStylesheetText());
}

void TGlobalSettings::SaveStylesheet() const
{
    textlines::Save(FDirectory + kTemplateFileName, FStylesheet);
}

std::string_view TGlobalSettings::DefaultStylesheetText()
{
    return resources::DefaultStylesheet();
}

std::string TAlbum::ReplaceAll(std::string_view Line, std::string_view Placeholder,
                               std::string_view Value)
{
    std::string result(Line);
    if (Placeholder.empty())
        return result;
    // The search goes on after each inserted value, so a value is never
    // searched again, even when it holds the placeholder itself.
    size_t position = result.find(Placeholder);
    while (position != std::string::npos) {
        result.replace(position, Placeholder.size(), Value);
        position = result.find(Placeholder, position + Value.size());
    }
    return result;
}

void TAlbum::WriteStylesheet(const TGlobalSettings& settings, const files::Folder& albumFolder) const
{
    try {
        // In this order: each pass works on the result of the one before.
        const std::array<std::pair<std::string_view, std::string>, 7> values{{
            {"<PAGE_COLOR>", ColorText(FPageColor)},
            {"<TEXT_COLOR>", ColorText(FTextColor)},
            {"<LINK_COLOR>", ColorText(FLinkColor)},
            {"<HOTLINK_COLOR>", ColorText(FHotLinkColor)},
            {"<THUMB_WIDTH>", std::to_string(FThumbWidth)},
            {"<BORDER_COLOR>", ColorText(FBorderColor)},
            {"<PHOTO_WIDTH>", PhotoWidthText(FPhotoSize)},
        }};
        std::vector<std::string> lines = settings.GetStylesheet();
        for (std::string& line : lines)
            for (const auto& [placeholder, value] : values)
                line = ReplaceAll(line, placeholder, value);
        // Always replaced, whatever the overwrite answers of the phase say;
        // a generated file, so a link in its place is replaced too.
        files::WriteWholeFile(albumFolder, kStylesheetFileName, textlines::Join(lines));
    } catch (const std::exception&) {
        // The user is told one fixed text, whatever went wrong.
        throw AlbumError("Couldn't generate stylesheet.");
    }
}

} // namespace zendrik
