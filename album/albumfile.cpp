// The album file: INI text with the sections "Settings", "Photographs",
// "PhotoCaptions" and "PhotoTitles", read and written whole through the INI
// document so that whatever else a file holds survives a save.

#include "albumclasses.h"

#include "files.h"
#include "inifile.h"
#include "sitefolders.h"

namespace zendrik {

namespace {

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kPhotographs = "Photographs";
constexpr std::string_view kCaptions = "PhotoCaptions";
constexpr std::string_view kTitles = "PhotoTitles";

std::string Numbered(std::string_view key, int i)
{
    return std::string(key) + std::to_string(i);
}

// Captions may hold line breaks, which an INI line cannot. "Caption<i>" keeps
// the caption's first line, so that the file reads as before wherever the
// rest is unknown, and "MultiLineCaption<i>" holds the whole caption with
// "\" written "\\", CR "\r" and LF "\n". Captions without a line break write
// no such key unless the file has one from an earlier save.
constexpr std::string_view kMultiLineCaption = "MultiLineCaption";

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string FirstLine(std::string_view text)
{
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::string EscapeLineBreaks(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeLineBreaks(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            plain += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            plain += c;
        }
    }
    return plain;
}

std::string Trimmed(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return std::string(text.substr(first, last - first));
}

void WriteCaption(IniDocument& ini, int i, const std::string& caption)
{
    std::string multiLineKey = Numbered(kMultiLineCaption, i);
    if (!HasLineBreak(caption)) {
        ini.WriteString(kCaptions, Numbered("Caption", i), caption);
        if (ini.FindValue(kCaptions, multiLineKey))
            ini.WriteString(kCaptions, multiLineKey, EscapeLineBreaks(caption));
        return;
    }
    ini.WriteString(kCaptions, Numbered("Caption", i), FirstLine(caption));
    ini.WriteString(kCaptions, multiLineKey, EscapeLineBreaks(caption));
}

// The whole caption is taken only while its first line still agrees with
// "Caption<i>": a program that knows nothing of the second key may have
// changed the caption since.
std::string ReadCaption(const IniDocument& ini, int i)
{
    std::string caption = ini.ReadString(kCaptions, Numbered("Caption", i), "");
    auto multiLine = ini.FindValue(kCaptions, Numbered(kMultiLineCaption, i));
    if (!multiLine)
        return caption;
    std::string whole = UnescapeLineBreaks(*multiLine);
    return Trimmed(FirstLine(whole)) == caption ? whole : caption;
}

// Each photo the file really holds has its numbered entries; a count far
// above them comes from a damaged file, not from an album. Only the entries
// that loading reads count: numbers below the count, written as the album
// writes them.
std::size_t PhotoEntryCount(const IniDocument& ini, std::size_t count)
{
    return ini.CountNumberedKeys(kPhotographs, "Photo", count) + ini.CountNumberedKeys(kCaptions, "Caption", count) +
           ini.CountNumberedKeys(kTitles, "Title", count);
}

// The album folder that holds the site's copy of the album (`name` ends
// `path`), opened as the program's own and refused, saying what stands
// there, where a link or anything else has taken its place. The copy's read
// and write both go through this one handle, so what takes the folder's
// name in between is never written into, nor met as a failing open.
files::Folder OpenCopyFolder(const std::string& path, const std::string& name, std::string_view refusal)
{
    const std::string folderPath = path.substr(0, path.size() - name.size());
    files::Folder folder = files::OpenOwnFolder(folderPath.empty() ? "." : folderPath);
    RefuseNoSiteFolder(folder, refusal, true, true);
    return folder;
}

} // namespace

bool IsOtherThanAlbumFile(const std::string& path)
{
    if (!files::FileExists(path))
        return false;
    const std::string bytes = files::ReadWholeFile(path);
    if (bytes.empty())
        return false;
    // The INI reading stops at a NUL byte, so a picture may still seem to
    // hold a section in its first bytes.
    if (bytes.find('\0') != std::string::npos)
        return true;
    const IniDocument ini = IniDocument::FromText(bytes);
    for (std::string_view section : {kSettings, kPhotographs, kCaptions, kTitles})
        if (ini.SectionExists(section))
            return false;
    return true;
}

void TAlbum::Save()
{
    WriteFile("Cannot save the album into");
}

// Only Finish names the site's copy, so a refusal of its folder reads as the
// run's other refusals do.
void TAlbum::SaveToFile(const std::string& fileName, files::DocumentKind kind)
{
    SetFileName(fileName, kind);
    WriteFile("Cannot generate the album into");
}

void TAlbum::WriteFile(std::string_view refusal)
{
    if (FFileKind == files::DocumentKind::Site) {
        const std::string name = files::ExtractFileName(FFileName);
        const files::Folder folder = OpenCopyFolder(FFileName, name, refusal);
        IniDocument ini =
            IniDocument::FromText(files::ReadSiteDocument(folder, name).value_or(std::string()), FFileName);
        WriteEntries(ini);
        ini.UpdateFile(folder, name);
    } else {
        IniDocument ini = IniDocument::Open(FFileName);
        WriteEntries(ini);
        ini.UpdateFile();
    }
    // Only now is the album on disk: a failure above leaves the flag as it
    // was, so an unsaved album still asks before it is closed.
    FSaved = true;
}

void TAlbum::WriteEntries(IniDocument& ini) const
{
    ini.WriteInteger(kSettings, "PageColor", FPageColor);
    ini.WriteInteger(kSettings, "TextColor", FTextColor);
    ini.WriteInteger(kSettings, "LinkColor", FLinkColor);
    ini.WriteInteger(kSettings, "HotLinkColor", FHotLinkColor);
    ini.WriteBool(kSettings, "NavBelowPhoto", FNavBelowPhoto);
    ini.WriteBool(kSettings, "NavigationBar", FNavigationBar);
    ini.WriteBool(kSettings, "ThumbNavigationBar", FThumbNavigationBar);
    ini.WriteInteger(kSettings, "IndexRows", FIndexRows);
    ini.WriteInteger(kSettings, "IndexCols", FIndexCols);
    ini.WriteInteger(kSettings, "ThumbWidth", FThumbWidth);
    ini.WriteInteger(kSettings, "ThumbHeight", FThumbHeight);
    ini.WriteBool(kSettings, "PreserveRatio", FPreserveRatio);
    ini.WriteString(kSettings, "OutputDirectory", FOutputDirectory);
    ini.WriteString(kSettings, "SchemeName", FSchemeName);
    ini.WriteString(kSettings, "AlbumTitle", FTitle);
    ini.WriteInteger(kSettings, "PhotoSize", FPhotoSize);
    ini.WriteBool(kSettings, "PreserveLargeRatio", FPreserveLargeRatio);
    ini.WriteBool(kSettings, "FastResize", FFastResize);
    ini.WriteBool(kSettings, "LinkHome", FLinkHome);
    ini.WriteString(kSettings, "HomeURL", FHomeURL);

    ini.WriteInteger(kPhotographs, "Count", FPhotographs.Count());
    for (int i = 0; i < FPhotographs.Count(); ++i) {
        const TPhotograph& photo = *FPhotographs[i];
        ini.WriteString(kPhotographs, Numbered("Photo", i), photo.GetFileName());
        WriteCaption(ini, i, photo.GetCaption());
        ini.WriteString(kTitles, Numbered("Title", i), photo.GetTitle());
    }
}

void TAlbum::Load()
{
    // Everything that can fail comes first, so that a file that cannot be
    // read leaves the album as it was.
    IniDocument ini = IniDocument::Open(FFileName);
    const std::size_t count = ini.ReadRecordCount(kPhotographs, "Count",
                                                    [&](std::size_t stored) { return PhotoEntryCount(ini, stored); });
    FPhotographs.Clear();

    FPageColor = ini.ReadInteger(kSettings, "PageColor", 0xFFFFFF);
    FTextColor = ini.ReadInteger(kSettings, "TextColor", FTextColor);
    FLinkColor = ini.ReadInteger(kSettings, "LinkColor", FLinkColor);
    FHotLinkColor = ini.ReadInteger(kSettings, "HotLinkColor", FHotLinkColor);
    FNavBelowPhoto = ini.ReadBool(kSettings, "NavBelowPhoto", FNavBelowPhoto);
    FNavigationBar = ini.ReadBool(kSettings, "NavigationBar", FNavigationBar);
    FThumbNavigationBar = ini.ReadBool(kSettings, "ThumbNavigationBar", FThumbNavigationBar);
    FIndexRows = ini.ReadInteger(kSettings, "IndexRows", FIndexRows);
    FIndexCols = ini.ReadInteger(kSettings, "IndexCols", FIndexCols);
    FThumbWidth = ini.ReadInteger(kSettings, "ThumbWidth", FThumbWidth);
    FThumbHeight = ini.ReadInteger(kSettings, "ThumbHeight", FThumbHeight);
    FPreserveRatio = ini.ReadBool(kSettings, "PreserveRatio", FPreserveRatio);
    FOutputDirectory = ini.ReadString(kSettings, "OutputDirectory", FOutputDirectory);
    FSchemeName = ini.ReadString(kSettings, "SchemeName", FSchemeName);
    SetTitle(ini.ReadString(kSettings, "AlbumTitle", "My Untitled Album"));
    FPhotoSize = static_cast<uint8_t>(ini.ReadInteger(kSettings, "PhotoSize", 1) & 0xFF);
    FPreserveLargeRatio = ini.ReadBool(kSettings, "PreserveLargeRatio", true);
    FFastResize = ini.ReadBool(kSettings, "FastResize", false);
    FLinkHome = ini.ReadBool(kSettings, "LinkHome", false);
    FHomeURL = ini.ReadString(kSettings, "HomeURL", "http://");

    for (int i = 0; i < static_cast<int>(count); ++i) {
        auto photo = std::make_unique<TPhotograph>();
        photo->SetFileName(ini.ReadString(kPhotographs, Numbered("Photo", i), ""));
        photo->SetCaption(ReadCaption(ini, i));
        photo->SetTitle(ini.ReadString(kTitles, Numbered("Title", i), ""));
        FPhotographs.Add(std::move(photo));
    }
}

} // namespace zendrik
