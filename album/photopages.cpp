// The photo pages: one XHTML page per photo with its large image, title,
// caption and the navigation block.

#include "albumclasses.h"

#include "files.h"
#include "overwrite.h"
#include "pagetext.h"
#include "sitefolders.h"

#include <string>

namespace zendrik {

namespace {

std::string Number(int value)
{
    return std::to_string(value);
}

// The block of up to two rows; the order of the rows follows the block's
// place on the page. With both rows switched off the table stays, empty.
void AddNavigationBlock(std::string& page, const TAlbum& album, int Index, int IndexPage)
{
    AddLine(page, "<div id=\"navigation\">");
    AddLine(page, "   <table>");
    if (album.GetNavBelowPhoto()) {
        album.WriteThumbNavigationBar(page, Index);
        album.WriteNavigationBar(page, Index, IndexPage);
    } else {
        album.WriteNavigationBar(page, Index, IndexPage);
        album.WriteThumbNavigationBar(page, Index);
    }
    AddLine(page, "   </table>");
    AddLine(page, "</div>");
}

// The whole page of the photo at Index, line by line.
std::string PhotoPageText(const TAlbum& album, int Index, int IndexPage)
{
    const TPhotograph& photo = *album.GetPhotographs().Items(Index);
    const std::string title = photo.GetTitle();
    const std::string caption = photo.GetCaption();

    std::string page;
    AddPageHead(page, IsBlank(title) ? album.GetTitle() : title, "../main.css");
    if (!album.GetNavBelowPhoto())
        AddNavigationBlock(page, album, Index, IndexPage);
    if (!IsBlank(title))
        AddLine(page, "<h1 class=\"title\">" + title + "</h1>");
    AddLine(page, "<div id=\"photograph\">");
    // The title attribute is written even when the title is empty.
    AddLine(page, "   <img src=\"../" + album.GetPhotoDirectory() + "/" + photo.GetPhotoFileName() +
                      "\" alt=\"Photograph\" title=\"" + title + "\" />");
    AddLine(page, "</div>");
    if (album.GetNavBelowPhoto())
        AddNavigationBlock(page, album, Index, IndexPage);
    if (!IsBlank(caption))
        AddLine(page, "<p class=\"caption\">" + caption + "</p>");
    AddPageEnd(page);
    return page;
}

} // namespace

void TAlbum::GeneratePhotoPage(int Index, int IndexPage)
{
    // A link may have taken a folder's place since the last step; the photo
    // folder is made here when missing.
    SiteFolders folders(*this, SiteFolders::kPhotoFolderStep, FPrompt);

    // Assembled whole before the question, so a page that is not written
    // costs no file access beyond the existence test.
    const std::string page = PhotoPageText(*this, Index, IndexPage);
    const std::string name = "photo" + Number(Index + 1) + ".html";
    const std::string path = PhotoFolderPath() + files::PathDelimiter + name;
    if (MayWrite(folders.Photos(), name, OverwriteQuestion("The page '", path), FOverwriteAll, FSkipAll, folders))
        files::WriteWholeFile(folders.Photos(), name, page);
}

void TAlbum::WriteNavigationBar(std::string& page, int Index, int IndexPage) const
{
    if (!FNavigationBar)
        return;
    const int count = FPhotographs.Count();
    AddLine(page, "   <tr>");

    // The linked form for the previous photo has never had a blank between
    // the arrows and the word; the two other forms have one.
    if (Index >= 1)
        AddLine(page, "      <td class=\"previous\"><span class=\"previous\"><a href=\"photo" +
                          Number(Index) + ".html\">&lt;&lt;Previous</a></span></td>");
    else if (FLoopNavigation)
        AddLine(page, "      <td class=\"previous\"><span class=\"previous\"><a href=\"photo" +
                          Number(count) + ".html\">&lt;&lt; Previous</a></span></td>");
    else
        AddLine(page, "      <td class=\"previous\"><span class=\"previous\">&lt;&lt; Previous</span></td>");

    // The first index page is index.html; the others carry their number.
    const std::string indexPage = IndexPage >= 1 ? "index" + Number(IndexPage + 1) : "index";
    AddLine(page, "      <td class=\"index\" colspan=\"3\"><span class=\"index\"><a href=\"../" +
                      indexPage + ".html\">Index</a></span></td>");

    if (Index + 1 <= count - 1)
        AddLine(page, "      <td class=\"next\"><span class=\"next\"><a href=\"photo" +
                          Number(Index + 2) + ".html\">Next &gt;&gt;</a></span></td>");
    else if (FLoopNavigation)
        AddLine(page, "      <td class=\"next\"><span class=\"next\"><a href=\"photo1.html\">Next &gt;&gt;</a></span></td>");
    else
        AddLine(page, "      <td class=\"next\"><span class=\"next\">Next &gt;&gt;</span></td>");

    AddLine(page, "   </tr>");
}

void TAlbum::WriteThumbNavigationBar(std::string& page, int Index) const
{
    if (!FThumbNavigationBar)
        return;
    AddLine(page, "   <tr>");
    for (int I = Index - 2; I <= Index + 2; ++I) {
        // The current cell is told by its position before wrapping: with
        // loop navigation and few photos the current photo also shows in
        // other cells, there linked like any other photo.
        const int W = WrapIndex(I);
        const bool current = I == Index;
        std::string cell = "      <td class=\"thumbcell\">";
        if (W >= 0) {
            const TPhotograph& photo = *FPhotographs.Items(W);
            if (!current)
                cell += "<a href=\"photo" + Number(W + 1) + ".html\">";
            cell += "<img src=\"../" + FPhotoDirectory + "/" + photo.GetThumbFileName() + "\" ";
            if (!IsBlank(photo.GetTitle()))
                cell += "title=\"" + photo.GetTitle() + "\" ";
            if (current)
                cell += "alt=\"Current Photograph\" class=\"selected\" />";
            else
                cell += "alt=\"Photo Number " + Number(W + 1) + "\" /></a>";
        }
        cell += " </td>";
        AddLine(page, cell);
    }
    AddLine(page, "   </tr>");
}

int TAlbum::WrapIndex(int I) const
{
    const int count = FPhotographs.Count();
    // An empty album has no photo to show anywhere; this also keeps the
    // remainder below from dividing by zero.
    if (count <= 0)
        return -1;
    if (!FLoopNavigation)
        return I >= 0 && I < count ? I : -1;
    const int remainder = I % count;
    return remainder < 0 ? remainder + count : remainder;
}

} // namespace zendrik
