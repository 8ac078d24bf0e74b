// The index pages: the album's entry, a grid of thumbnails split over as
// many pages as it takes, with a pager when there is more than one.

#include "albumclasses.h"

#include "files.h"
#include "overwrite.h"
#include "pagetext.h"
#include "sitefolders.h"

#include <cstdint>
#include <string>

namespace zendrik {

namespace {

// Page 1 is "index", page k from 2 on "index" followed by k.
std::string IndexPageName(int64_t page)
{
    return page == 1 ? "index" : "index" + std::to_string(page);
}

// The pager of page `current` among `pages`: a plain item for this page and
// links to the others, every item followed by one blank.
std::string PagerLine(int64_t current, int64_t pages, int columns)
{
    std::string line = "      <td colspan=\"" + std::to_string(columns) + "\"><div class=\"pages\">Page: ";
    for (int64_t m = 1; m <= pages; ++m) {
        if (m == current)
            line += "[" + std::to_string(m) + "] ";
        else
            line += "<a href=\"" + IndexPageName(m) + ".html\">[" + std::to_string(m) + "]</a> ";
    }
    return line + "</div></td>";
}

// One thumbnail cell, linked to the photo's page; N is the position + 1.
std::string CellLine(const TAlbum& album, int position)
{
    const TPhotograph& photo = *album.GetPhotographs().Items(position);
    const std::string folder = album.GetPhotoDirectory();
    const std::string N = std::to_string(position + 1);
    const std::string title = photo.GetTitle();
    return "      <td class=\"thumbcell\"><a href=\"./" + folder + "/photo" + N + ".html\"><img src=\"./" +
           folder + "/" + photo.GetThumbFileName() + "\" alt=\"Photo Number " + N + "\" " +
           (IsBlank(title) ? "" : "title=\"" + title + "\" ") + "/></a></td>";
}

// Up to a page's rows of thumbnails from the cursor on. Rows stop when the
// photos run out: no empty rows, no filler cells.
void AddThumbnailRows(std::string& page, const TAlbum& album, int& cursor)
{
    const int count = album.GetPhotoCount();
    for (int row = 0; row < album.GetIndexRows() && cursor < count; ++row) {
        AddLine(page, "   <tr>");
        for (int column = 0; column < album.GetIndexCols() && cursor < count; ++column)
            AddLine(page, CellLine(album, cursor++));
        AddLine(page, "   </tr>");
    }
}

// The whole text of index page k of `pages`, taking its photos from the
// cursor on.
std::string IndexPageText(const TAlbum& album, int64_t k, int64_t pages, int& cursor)
{
    std::string page;
    AddPageHead(page, album.GetTitle(), "main.css");
    AddLine(page, "<div id=\"header\">");
    AddLine(page, "   <h1>" + album.GetTitle() + "</h1>");
    AddLine(page, "</div>");
    AddLine(page, "");
    if (album.GetLinkHome()) {
        AddLine(page, "<div id=\"navigation\">");
        AddLine(page, "   <span class=\"home\"><a href=\"" + album.GetHomeURL() + "\">Back to Home</a></span>");
        AddLine(page, "</div>");
        AddLine(page, "");
    }
    AddLine(page, "<div id=\"index\">");
    AddLine(page, "   <table>");
    AddThumbnailRows(page, album, cursor);
    if (pages > 1) {
        AddLine(page, "   <tr>");
        AddLine(page, PagerLine(k, pages, album.GetIndexCols()));
        AddLine(page, "   </tr>");
    }
    AddLine(page, "   </table>");
    AddLine(page, "</div>");
    AddPageEnd(page);
    return page;
}

} // namespace

void TAlbum::GenerateIndex(const TGlobalSettings& settings)
{
    // Before the stylesheet, whose errors all read alike.
    SiteFolders folders(*this, SiteFolders::kAlbumFolderStep, FPrompt);
    WriteStylesheet(settings, folders.Album());

    // A grid without a row or a column could hold no photo and would leave
    // the page count undefined. Zero or negative rows or columns are refused
    // whether or not there are photos, so that a bad setting always shows;
    // main.css stays written and no index page is touched. The product is
    // formed in 64 bits so that no pair of settings can overflow it.
    if (FIndexRows < 1 || FIndexCols < 1)
        throw AlbumError("The index pages need at least one row and one column of thumbnails.");
    const int64_t perPage = int64_t{FIndexRows} * FIndexCols;
    const int64_t pages = (int64_t{FPhotographs.Count()} + perPage - 1) / perPage; // none without photos

    int cursor = 0; // the next photo to place, across all pages
    for (int64_t k = 1; k <= pages; ++k) {
        // Built whole before the question; each page has its own answer, and
        // the phase-wide ones may come from the photo pages of the same run.
        const std::string page = IndexPageText(*this, k, pages, cursor);
        const std::string name = IndexPageName(k) + ".html";
        const std::string path = GetAlbumDirectory() + files::PathDelimiter + name;
        if (MayWrite(folders.Album(), name, OverwriteQuestion("The file, '", path), FOverwriteAll, FSkipAll,
                     folders))
            files::WriteWholeFile(folders.Album(), name, page);
    }
}

} // namespace zendrik
