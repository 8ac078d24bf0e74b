/*
 * Tests how TAlbum writes a photo page, photoN.html in the album's photo sub-folder. The page
 * holds a navigation block with a previous/index/next row (WriteNavigationBar) and a row of five
 * thumbnails around the current photo (WriteThumbNavigationBar), then the title, the photograph
 * and the caption. WrapIndex decides which photo each link or cell shows past either end, with and
 * without loop navigation. Tests run RunImagePhase and BeginPageGeneration first. Generate deletes
 * the old page so no overwrite question comes up. Further tests cover placing the block below the
 * photo, switching rows off, fallback titles, overwrite questions and write errors.
 */
#include "albumclasses.h"
#include "files.h"
#include "fixtures.h"
#include "globalconstants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

using namespace zendrik;
using Answer = OverwriteAnswer;

namespace {

// Shared with the expected texts, so they match the generator's meta tag and footnote.
const std::string kWebsite = ProductWebsite();

// The lines of the page's navigation block, "<div id="navigation">" up to
// its "</div>"; empty when the page has none.
std::vector<std::string> NavigationBlock(const std::string& page)
{
    // inside turns on at the navigation div and stays on, so every later line is kept until the
    // first "</div>".
    std::vector<std::string> lines = PageLines(page);
    std::vector<std::string> block;
    bool inside = false;
    for (const std::string& line : lines) {
        inside = inside || line == "<div id=\"navigation\">";
        if (inside)
            block.push_back(line);
        // The test comes after the push, so the closing "</div>" is part of the block.
        if (inside && line == "</div>")
            break;
    }
    return block;
}

class PhotoPage : public SiteTest {
protected:
    // Writes the page of the photo at Index afresh and returns it.
    std::string Generate(int Index, int IndexPage = 0)
    {
        // Index counts from zero and file names from one, so Index 1 writes photo2.html.
        std::string name = "photo" + std::to_string(Index + 1) + ".html";
        // Without an existing file, GeneratePhotoPage asks nothing and the prompt queue can stay
        // empty.
        std::filesystem::remove(files::ToOsPath(PhotoPath(name))); // no question
        // IndexPage 0 makes the Index link point to ../index.html.
        album.GeneratePhotoPage(Index, IndexPage);
        return ReadPhotoFile(name);
    }
};

// The middle of three photos has both neighbour links. The five thumb cells cover positions 0 to 4
// around it, -1 and 3 lie outside the album and so are blank. The untitled third photo gets no
// title attribute.
TEST_F(PhotoPage, WholePageIsWrittenByteForByte)
{
    AddPhoto("Beach");
    AddPhoto("Sun & <Sea> \"Bay\"", "Line one\r\nLine two & <b>");
    AddPhoto("");
    RunImagePhase();
    album.BeginPageGeneration();

    std::string expected = PageText({
        R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">)",
        R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en">)",
        R"(<head>)",
        R"(   <title>Sun & <Sea> "Bay"</title>)",
        R"(   <meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" />)",
        R"(   <meta http-equiv="Generator" content="Zendrik 1.6.0; )" + kWebsite + R"(" />)",
        R"(   <link rel="stylesheet" type="text/css" href="../main.css" />)",
        R"(</head>)",
        R"(<body>)",
        R"(<div id="navigation">)",
        R"(   <table>)",
        R"(   <tr>)",
        R"(      <td class="previous"><span class="previous"><a href="photo1.html">&lt;&lt;Previous</a></span></td>)",
        R"(      <td class="index" colspan="3"><span class="index"><a href="../index.html">Index</a></span></td>)",
        R"(      <td class="next"><span class="next"><a href="photo3.html">Next &gt;&gt;</a></span></td>)",
        R"(   </tr>)",
        R"(   <tr>)",
        R"(      <td class="thumbcell"> </td>)",
        R"(      <td class="thumbcell"><a href="photo1.html"><img src="../photos/thumb1.jpg" title="Beach" alt="Photo Number 1" /></a> </td>)",
        R"(      <td class="thumbcell"><img src="../photos/thumb2.jpg" title="Sun & <Sea> "Bay"" alt="Current Photograph" class="selected" /> </td>)",
        R"(      <td class="thumbcell"><a href="photo3.html"><img src="../photos/thumb3.jpg" alt="Photo Number 3" /></a> </td>)",
        R"(      <td class="thumbcell"> </td>)",
        R"(   </tr>)",
        R"(   </table>)",
        R"(</div>)",
        R"(<h1 class="title">Sun & <Sea> "Bay"</h1>)",
        R"(<div id="photograph">)",
        R"(   <img src="../photos/photo2.jpg" alt="Photograph" title="Sun & <Sea> "Bay"" />)",
        R"(</div>)",
        "<p class=\"caption\">Line one\r\nLine two & <b></p>",
        R"(<p class="footnote">Created with <a href=")" + kWebsite + R"(">Zendrik</a></p>)",
        R"(</body>)",
        R"(</html>)",
    });
    // Title, caption and attributes carry the given text unchanged, CRLF inside the caption
    // included.
    EXPECT_EQ(Generate(1), expected);
    // Generate removed the file, so no question is asked.
    EXPECT_TRUE(prompt.questions.empty());
}

// Three photos, the second untitled: the navigation block of the first
// photo's page, line by line.
class ThreePhotoAlbum : public PhotoPage {
protected:
    // The second photo is untitled, so its cells lack a title attribute.
    ThreePhotoAlbum()
    {
        AddPhotos({"Beach", "", "Harbour"});
        RunImagePhase();
        album.BeginPageGeneration();
    }
};

// Without loop navigation, the first page's previous entry is plain text, and its two leftmost
// thumb cells (positions -2 and -1) are blank.
TEST_F(ThreePhotoAlbum, NavigationBlockOfTheFirstPage)
{
    const std::vector<std::string> expected = {
        R"(<div id="navigation">)",
        R"(   <table>)",
        R"(   <tr>)",
        R"(      <td class="previous"><span class="previous">&lt;&lt; Previous</span></td>)",
        R"(      <td class="index" colspan="3"><span class="index"><a href="../index.html">Index</a></span></td>)",
        R"(      <td class="next"><span class="next"><a href="photo2.html">Next &gt;&gt;</a></span></td>)",
        R"(   </tr>)",
        R"(   <tr>)",
        R"(      <td class="thumbcell"> </td>)",
        R"(      <td class="thumbcell"> </td>)",
        R"(      <td class="thumbcell"><img src="../photos/thumb1.jpg" title="Beach" alt="Current Photograph" class="selected" /> </td>)",
        R"(      <td class="thumbcell"><a href="photo2.html"><img src="../photos/thumb2.jpg" alt="Photo Number 2" /></a> </td>)",
        R"(      <td class="thumbcell"><a href="photo3.html"><img src="../photos/thumb3.jpg" title="Harbour" alt="Photo Number 3" /></a> </td>)",
        R"(   </tr>)",
        R"(   </table>)",
        R"(</div>)",
    };
    std::string page = Generate(0);
    EXPECT_EQ(NavigationBlock(page), expected);
    // The block stands right after "<body>", before the title.
    EXPECT_NE(page.find("<body>\r\n<div id=\"navigation\">\r\n"), std::string::npos);
    // The block ends just before the page title.
    EXPECT_NE(page.find("</div>\r\n<h1 class=\"title\">Beach</h1>\r\n"), std::string::npos);
}

TEST_F(ThreePhotoAlbum, LoopNavigationWrapsAroundTheEnds)
{
    album.SetLoopNavigation(true);
    std::vector<std::string> first = NavigationBlock(Generate(0));
    // 16 lines, made of div, table, the three-cell row with its tags, the five-cell row with its
    // tags, then the closing table and div.
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first[3], R"(      <td class="previous"><span class="previous"><a href="photo3.html">&lt;&lt; Previous</a></span></td>)");
    EXPECT_EQ(first[8], R"(      <td class="thumbcell"><a href="photo2.html"><img src="../photos/thumb2.jpg" alt="Photo Number 2" /></a> </td>)");
    EXPECT_EQ(first[9], R"(      <td class="thumbcell"><a href="photo3.html"><img src="../photos/thumb3.jpg" title="Harbour" alt="Photo Number 3" /></a> </td>)");

    // Inside the album the previous link keeps its old spelling, without a
    // blank.
    std::vector<std::string> second = NavigationBlock(Generate(1));
    ASSERT_EQ(second.size(), 16u);
    EXPECT_EQ(second[3], R"(      <td class="previous"><span class="previous"><a href="photo1.html">&lt;&lt;Previous</a></span></td>)");

    std::vector<std::string> last = NavigationBlock(Generate(2));
    ASSERT_EQ(last.size(), 16u);
    // From the last photo, next wraps to photo1.
    EXPECT_EQ(last[5], R"(      <td class="next"><span class="next"><a href="photo1.html">Next &gt;&gt;</a></span></td>)");
}

// A title of only blanks counts as empty. The page title falls back to the album title, the h1 is
// left out, and a blank caption drops the caption paragraph. The img title attribute still carries
// the blanks.
TEST_F(ThreePhotoAlbum, BlankTitleFallsBackToTheAlbumTitle)
{
    album.SetTitle("Trip & <Co>");
    album.GetPhotographs()[1]->SetTitle(" \t ");
    album.GetPhotographs()[1]->SetCaption("\r\n  ");
    RunImagePhase(); // into the folder of the new title
    album.BeginPageGeneration();

    std::string page = Generate(1);
    std::vector<std::string> lines = PageLines(page);
    EXPECT_EQ(lines[3], "   <title>Trip & <Co></title>");
    EXPECT_EQ(page.find("<h1"), std::string::npos);
    EXPECT_EQ(page.find("caption"), std::string::npos);
    EXPECT_NE(page.find("</div>\r\n<div id=\"photograph\">\r\n"
                        "   <img src=\"../photos/photo2.jpg\" alt=\"Photograph\" title=\" \t \" />\r\n"
                        "</div>\r\n<p class=\"footnote\">"),
              std::string::npos);

    // With both titles empty, the title element stays empty.
    album.GetPhotographs()[1]->SetTitle("");
    album.SetTitle("");
    RunImagePhase();
    album.BeginPageGeneration();
    EXPECT_EQ(PageLines(Generate(1))[3], "   <title></title>");
}

// Index is the zero-based photo, IndexPage the zero-based index page, and the three strings are
// the expected cells.
struct NavigationRowCase {
    int count;
    bool loop;
    int Index;
    int IndexPage;
    const char* previous;
    const char* index;
    const char* next;
};

class NavigationRow : public SiteTest, public testing::WithParamInterface<NavigationRowCase> {};

// No images are made; WriteNavigationBar only needs the photo list and the loop setting.
TEST_P(NavigationRow, LinksThePreviousIndexAndNextPages)
{
    const NavigationRowCase& c = GetParam();
    for (int i = 0; i < c.count; ++i)
        AddPhoto("Photo");
    album.SetLoopNavigation(c.loop);

    std::string row;
    album.WriteNavigationBar(row, c.Index, c.IndexPage);
    // The empty last element makes the expected text end in a line break, like the written row.
    EXPECT_EQ(row, PageText({"   <tr>", c.previous, c.index, c.next, "   </tr>", ""}));
}

// Cells for an end without a neighbour: text without a link.
const char* const kPreviousPlain = R"(      <td class="previous"><span class="previous">&lt;&lt; Previous</span></td>)";
const char* const kNextPlain = R"(      <td class="next"><span class="next">Next &gt;&gt;</span></td>)";
const char* const kIndex1 = R"(      <td class="index" colspan="3"><span class="index"><a href="../index.html">Index</a></span></td>)";
const char* const kIndex2 = R"(      <td class="index" colspan="3"><span class="index"><a href="../index2.html">Index</a></span></td>)";
const char* const kNextToFirst = R"(      <td class="next"><span class="next"><a href="photo1.html">Next &gt;&gt;</a></span></td>)";

// IndexPage picks the Index link: 1 gives ../index2.html, 11 gives ../index12.html, and -1 falls
// back to ../index.html.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationRow,
    testing::Values(
        // One photo: no links without loop navigation, both to itself with it.
        NavigationRowCase{1, false, 0, 0, kPreviousPlain, kIndex1, kNextPlain},
        NavigationRowCase{1, true, 0, 0,
                          R"(      <td class="previous"><span class="previous"><a href="photo1.html">&lt;&lt; Previous</a></span></td>)",
                          kIndex1, kNextToFirst},
        // The last photo.
        NavigationRowCase{3, false, 2, 0,
                          R"(      <td class="previous"><span class="previous"><a href="photo2.html">&lt;&lt;Previous</a></span></td>)",
                          kIndex1, kNextPlain},
        NavigationRowCase{3, true, 2, 0,
                          R"(      <td class="previous"><span class="previous"><a href="photo2.html">&lt;&lt;Previous</a></span></td>)",
                          kIndex1, kNextToFirst},
        // Photos 20 and 21 with 4 x 5 thumbnails per index page.
        NavigationRowCase{21, false, 19, 0,
                          R"(      <td class="previous"><span class="previous"><a href="photo19.html">&lt;&lt;Previous</a></span></td>)",
                          kIndex1,
                          R"(      <td class="next"><span class="next"><a href="photo21.html">Next &gt;&gt;</a></span></td>)"},
        NavigationRowCase{21, false, 20, 1,
                          R"(      <td class="previous"><span class="previous"><a href="photo20.html">&lt;&lt;Previous</a></span></td>)",
                          kIndex2, kNextPlain},
        NavigationRowCase{3, false, 0, 11, kPreviousPlain,
                          R"(      <td class="index" colspan="3"><span class="index"><a href="../index12.html">Index</a></span></td>)",
                          R"(      <td class="next"><span class="next"><a href="photo2.html">Next &gt;&gt;</a></span></td>)"},
        NavigationRowCase{1, false, 0, -1, kPreviousPlain, kIndex1, kNextPlain}));

// The thumbnail row of the page at Index, each cell told as "-" (empty),
// "*N" (the current photo N) or "N" (photo N, linked).
struct ThumbRowCase {
    int count;
    bool loop;
    int Index;
    std::vector<std::string> cells;
};

class ThumbnailRow : public SiteTest, public testing::WithParamInterface<ThumbRowCase> {
protected:
    // Expects each photo N titled "Photo N". The current photo is unlinked, marked selected and
    // labelled "Current Photograph".
    static std::string Cell(const std::string& code)
    {
        if (code == "-")
            return R"(      <td class="thumbcell"> </td>)";
        if (code[0] == '*') {
            std::string n = code.substr(1);
            return R"(      <td class="thumbcell"><img src="../photos/thumb)" + n + R"(.jpg" title="Photo )" + n +
                   R"(" alt="Current Photograph" class="selected" /> </td>)";
        }
        return R"(      <td class="thumbcell"><a href="photo)" + code + R"(.html"><img src="../photos/thumb)" + code +
               R"(.jpg" title="Photo )" + code + R"(" alt="Photo Number )" + code + R"(" /></a> </td>)";
    }
};

// Cells show positions Index-2 to Index+2 through WrapIndex. For example, 2 photos with loop at
// Index 0 give -2, -1, 0, 1, 2, mapped to 0, 1, 0, 1, 0, which reads "1", "2", "*1", "2", "1".
TEST_P(ThumbnailRow, ShowsFivePhotosAroundTheCurrentOne)
{
    const ThumbRowCase& c = GetParam();
    for (int i = 1; i <= c.count; ++i)
        AddPhoto("Photo " + std::to_string(i));
    RunImagePhase();
    album.SetLoopNavigation(c.loop);

    std::string row;
    album.WriteThumbNavigationBar(row, c.Index);
    std::string expected = "   <tr>\r\n";
    for (const std::string& code : c.cells)
        expected += Cell(code) + "\r\n";
    expected += "   </tr>\r\n";
    EXPECT_EQ(row, expected);
}

// Without loop, positions past either end become blank cells. With loop, even a single photo fills
// all five.
INSTANTIATE_TEST_SUITE_P(Cases, ThumbnailRow,
                         testing::Values(ThumbRowCase{1, false, 0, {"-", "-", "*1", "-", "-"}},
                                         ThumbRowCase{1, true, 0, {"1", "1", "*1", "1", "1"}},
                                         ThumbRowCase{2, true, 0, {"1", "2", "*1", "2", "1"}},
                                         ThumbRowCase{2, false, 1, {"-", "1", "*2", "-", "-"}},
                                         ThumbRowCase{5, false, 4, {"3", "4", "*5", "-", "-"}},
                                         ThumbRowCase{5, true, 4, {"3", "4", "*5", "1", "2"}},
                                         ThumbRowCase{6, false, 2, {"1", "2", "*3", "4", "5"}}));

// Built on a bare TAlbum with a memory registry, because WrapIndex only needs the photo count and
// the loop setting.
TEST(WrapIndex, MapsPositionsOutsideTheAlbum)
{
    MemoryRegistryKey registry;
    TAlbum album(registry);
    for (int i = 0; i < 5; ++i)
        album.GetPhotographs().Add(std::make_unique<TPhotograph>());

    // With loop, positions wrap modulo 5 to a non-negative result: -11 + 15 = 4, -6 + 10 = 4, 13 -
    // 10 = 3. Without loop, anything outside 0 to 4 gives -1.
    const int positions[] = {-11, -6, -5, -2, -1, 0, 4, 5, 6, 13};
    const int withoutLoop[] = {-1, -1, -1, -1, -1, 0, 4, -1, -1, -1};
    const int withLoop[] = {4, 4, 0, 3, 4, 0, 4, 0, 1, 3};
    for (size_t i = 0; i < std::size(positions); ++i) {
        album.SetLoopNavigation(false);
        EXPECT_EQ(album.WrapIndex(positions[i]), withoutLoop[i]) << positions[i];
        album.SetLoopNavigation(true);
        EXPECT_EQ(album.WrapIndex(positions[i]), withLoop[i]) << positions[i];
    }

    // Loop is still on from the last pass, so a single photo absorbs every position.
    album.GetPhotographs().Clear();
    album.GetPhotographs().Add(std::make_unique<TPhotograph>());
    for (int I : {-2, -1, 0, 1, 2})
        EXPECT_EQ(album.WrapIndex(I), 0) << I;

    album.GetPhotographs().Clear();
    // Even with loop on, an empty album maps position 0 to -1.
    EXPECT_EQ(album.WrapIndex(0), -1) << "no photo to show";
}

// With both rows off, the navigation div keeps an empty table. NavBelowPhoto moves that block
// after the photograph div.
TEST_F(ThreePhotoAlbum, SwitchedOffRowsLeaveAnEmptyTable)
{
    const std::vector<std::string> empty = {R"(<div id="navigation">)", "   <table>", "   </table>", "</div>"};
    album.SetNavigationBar(false);
    album.SetThumbNavigationBar(false);
    EXPECT_EQ(NavigationBlock(Generate(0)), empty);

    album.SetNavBelowPhoto(true);
    std::string page = Generate(0);
    EXPECT_EQ(NavigationBlock(page), empty);
    EXPECT_NE(page.find("title=\"Beach\" />\r\n</div>\r\n<div id=\"navigation\">"), std::string::npos);

    // Only the thumb row returns, giving 11 lines. For photo 2, its first cell is position -1,
    // blank without loop.
    album.SetThumbNavigationBar(true);
    std::vector<std::string> thumbsOnly = NavigationBlock(Generate(1));
    ASSERT_EQ(thumbsOnly.size(), 11u);
    EXPECT_EQ(thumbsOnly[2], "   <tr>");
    EXPECT_EQ(thumbsOnly[3], R"(      <td class="thumbcell"> </td>)");
}

// Below the photo, the thumbnail row precedes the previous/index/next row, and the caption follows
// the block.
TEST_F(ThreePhotoAlbum, NavigationBelowThePhotoPutsTheThumbnailsFirst)
{
    album.SetNavBelowPhoto(true);
    album.GetPhotographs()[2]->SetCaption("Boats");
    std::vector<std::string> lines = PageLines(Generate(2));

    // Head (9 lines), title, the photograph's div, then the block.
    ASSERT_EQ(lines.size(), 9u + 4u + 16u + 4u);
    EXPECT_EQ(lines[8], "<body>");
    EXPECT_EQ(lines[9], R"(<h1 class="title">Harbour</h1>)");
    EXPECT_EQ(lines[10], R"(<div id="photograph">)");
    EXPECT_EQ(lines[12], "</div>");
    EXPECT_EQ(lines[13], R"(<div id="navigation">)");
    EXPECT_EQ(lines[15], "   <tr>");
    EXPECT_EQ(lines[16], R"(      <td class="thumbcell"><a href="photo1.html"><img src="../photos/thumb1.jpg" title="Beach" alt="Photo Number 1" /></a> </td>)");
    EXPECT_EQ(lines[21], "   </tr>");
    EXPECT_EQ(lines[22], "   <tr>");
    EXPECT_EQ(lines[23], R"(      <td class="previous"><span class="previous"><a href="photo2.html">&lt;&lt;Previous</a></span></td>)");
    EXPECT_EQ(lines[26], "   </tr>");
    EXPECT_EQ(lines[28], "</div>");
    EXPECT_EQ(lines[29], R"(<p class="caption">Boats</p>)");
    EXPECT_EQ(lines[32], "</html>");
}

// The registry value is written before the second album is built, so it picks up "pics" as its
// photo sub-folder.
TEST_F(PhotoPage, UsesThePhotoSubFolderOfTheAlbum)
{
    registry.WriteValue("Settings", "DefaultPhotoDirectory", "pics");
    TAlbum other(registry);
    other.SetOutputDirectory(dir.Str());
    other.SetOverwritePrompt(&prompt);
    auto* photo = other.GetPhotographs().Add(std::make_unique<TPhotograph>());
    // The file does not exist, and the file name then serves as the photo's title. Output images
    // use lowercase .jpg.
    photo->SetFileName(dir.File("missing.JPG"));
    files::CreateDir(other.GetAlbumDirectory());
    // Resets the overwrite answers before any file is generated.
    other.ResetOverwritePrompts();
    other.GeneratePhotograph(0);

    // The page makes the folder again when it is gone.
    std::string folder = other.GetAlbumDirectory() + "/pics";
    std::filesystem::remove_all(files::ToOsPath(folder));
    other.BeginPageGeneration();
    other.GeneratePhotoPage(0, 0);

    std::string page = files::ReadWholeFile(folder + "/photo1.html");
    EXPECT_NE(page.find(R"(   <img src="../pics/photo1.jpg" alt="Photograph" title="missing.JPG" />)"), std::string::npos);
    EXPECT_NE(page.find(R"(<img src="../pics/thumb1.jpg" title="missing.JPG" alt="Current Photograph")"), std::string::npos);
}

// A plain No keeps the file and does not set skip-all.
TEST_F(ThreePhotoAlbum, ExistingPageIsAskedAbout)
{
    const std::string path = PhotoPath("photo2.html");
    files::WriteWholeFile(path, "old");

    prompt.Then(Answer::No);
    album.GeneratePhotoPage(1, 0);
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0], PageQuestion(path));
    EXPECT_EQ(ReadPhotoFile("photo2.html"), "old");
    EXPECT_FALSE(album.GetSkipAll());

    // A plain No holds for that page only.
    album.GeneratePhotoPage(2, 0);
    // photo3 did not exist, so it is written without a question.
    EXPECT_TRUE(files::FileExists(PhotoPath("photo3.html")));

    prompt.Then(Answer::Yes);
    album.GeneratePhotoPage(1, 0);
    EXPECT_EQ(ReadPhotoFile("photo2.html").substr(0, 9), "<!DOCTYPE");
    // Only the two existing-file cases asked a question.
    EXPECT_EQ(prompt.questions.size(), 2u);
}

// A folder at the page path makes the write throw FileError.
TEST_F(ThreePhotoAlbum, UnwritablePageRaisesTheFileError)
{
    std::filesystem::remove_all(files::ToOsPath(PhotoPath("")));
    std::filesystem::create_directories(files::ToOsPath(PhotoPath("photo1.html")));
    EXPECT_THROW(album.GeneratePhotoPage(0, 0), files::FileError) << "a folder stands at the path";

    album.SetOutputDirectory(dir.File("not there"));
    // A missing album folder is not created by the photo page, so the write throws as well.
    EXPECT_THROW(album.GeneratePhotoPage(1, 0), files::FileError) << "the album folder is missing";
}

} // namespace
