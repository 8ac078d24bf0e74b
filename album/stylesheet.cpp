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
    FStylesheet = textlines::LineList::FromText(DefaultStylesheetText());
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
    if (Placeholder.empty())
        return std::string(Line);
    // Built anew rather than replaced in place, so that a text of many
    // placeholders takes time in proportion to its length. The search goes
    // on after each placeholder, so a value is never searched again, even
    // when it holds the placeholder itself.
    std::string result;
    result.reserve(Line.size());
    size_t from = 0;
    for (size_t at; (at = Line.find(Placeholder, from)) != std::string_view::npos; from = at + Placeholder.size()) {
        result.append(Line.substr(from, at - from));
        result.append(Value);
    }
    result.append(Line.substr(from));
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
        // Over the whole written text at once, which gives what line by
        // line would: neither a placeholder nor a value holds a line end.
        // The template's text is copied only when a placeholder is found.
        const std::string* text = &settings.GetStylesheet().Text();
        std::string replaced;
        for (const auto& [placeholder, value] : values) {
            if (text->find(placeholder) == std::string::npos)
                continue;
            replaced = ReplaceAll(*text, placeholder, value);
            text = &replaced;
        }
        // Always replaced, whatever the overwrite answers of the phase say;
        // a generated file, so a link in its place is replaced too.
        files::WriteWholeFile(albumFolder, kStylesheetFileName, *text);
    } catch (const std::exception&) {
        // The user is told one fixed text, whatever went wrong.
        throw AlbumError("Couldn't generate stylesheet.");
    }
}

} // namespace zendrik
