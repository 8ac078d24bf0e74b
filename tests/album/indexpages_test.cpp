/*
 * Tests how TAlbum::GenerateIndex writes main.css and then the index pages. The index pages are
 * grids of thumbnail cells, with a pager row when there is more than one page, an optional home
 * link, and overwrite questions routed through the fixture's prompt. Each test fills the album
 * with SiteTest helpers, runs RunImagePhase, and calls BeginPageGeneration before GenerateIndex.
 * The PagePhase tests use RunPagePhase instead, so photo pages and index pages share one set of
 * overwrite answers. RowShape reduces a page to its cells per row, so grid tests compare shapes
 * rather than whole texts.
 */
#include "albumclasses.h"
#include "files.h"
#include "fixtures.h"
#include "globalconstants.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using namespace zendrik;
using Answer = OverwriteAnswer;
using testing::ElementsAre;

namespace {

// Read once, so expected pages embed the same value the generator writes into its meta tag and
// footnote.
const std::string kWebsite = ProductWebsite();

class IndexPages : public SiteTest {
protected:
    IndexPages() : settings(dir.Str() + "/") {}

    // The number of thumbnail cells in each row of a page, the pager row not
    // counted; `pager` tells whether the page has one.
    static std::vector<int> RowShape(const std::string& page, bool& pager)
    {
        // One entry per "   <tr>" line, counted up by each thumbnail cell that follows it.
        std::vector<int> rows;
        pager = false;
        for (const std::string& line : PageLines(page)) {
            // Lines are matched exactly, indentation included, so a change in the generator's
            // indentation makes every row vanish from the shape.
            if (line == "   <tr>")
                rows.push_back(0);
            else if (line.starts_with("      <td class=\"thumbcell\">"))
                ++rows.back();
            else if (line.starts_with("      <td colspan="))
                pager = true;
        }
        // The pager has its own row after the thumbnail rows, and that row holds no thumbcell. For
        // example, a full first page reads {5, 5, 5, 5, 0} here and returns {5, 5, 5, 5}.
        if (pager)
            rows.pop_back();
        return rows;
    }

    // The built-in template: the test folder holds no "stylesheet.template".
    TGlobalSettings settings;
};

// With the default 4 x 5 grid, 20 photos fill index.html, and photos 21 to 23 make one row of
// three on index2.html. The row is not padded with empty cells.
TEST_F(IndexPages, TwentyThreePhotosMakeTwoPages)
{
    album.SetTitle("Trips & <Tours>");
    for (int i = 1; i <= 20; ++i)
        AddPhoto("Photo " + std::to_string(i));
    AddPhoto("Beach");
    AddPhoto("\t ");        // blank: no title attribute
    AddPhoto("  Dock  ");   // written with its blanks
    // The images must exist before the page phase. BeginPageGeneration starts the phase that
    // GenerateIndex writes in.
    RunImagePhase();
    album.BeginPageGeneration();
    album.GenerateIndex(settings);

    // The pager cell spans all 5 columns. The current page number stands unlinked, and page 1 is
    // linked as index.html, not index1.html.
    const std::string pager2 =
        R"(      <td colspan="5"><div class="pages">Page: <a href="index.html">[1]</a> [2] </div></td>)";
    // The album title and the photo titles appear here exactly as set, ampersand and angle
    // brackets included.
    std::string expected = PageText({
        R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">)",
        R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en">)",
        R"(<head>)",
        R"(   <title>Trips & <Tours></title>)",
        R"(   <meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" />)",
        R"(   <meta http-equiv="Generator" content="Zendrik 1.6.0; )" + kWebsite + R"(" />)",
        R"(   <link rel="stylesheet" type="text/css" href="main.css" />)",
        R"(</head>)",
        R"(<body>)",
        R"(<div id="header">)",
        R"(   <h1>Trips & <Tours></h1>)",
        R"(</div>)",
        "",
        R"(<div id="index">)",
        R"(   <table>)",
        R"(   <tr>)",
        R"(      <td class="thumbcell"><a href="./photos/photo21.html"><img src="./photos/thumb21.jpg" alt="Photo Number 21" title="Beach" /></a></td>)",
        R"(      <td class="thumbcell"><a href="./photos/photo22.html"><img src="./photos/thumb22.jpg" alt="Photo Number 22" /></a></td>)",
        R"(      <td class="thumbcell"><a href="./photos/photo23.html"><img src="./photos/thumb23.jpg" alt="Photo Number 23" title="  Dock  " /></a></td>)",
        R"(   </tr>)",
        R"(   <tr>)",
        pager2,
        R"(   </tr>)",
        R"(   </table>)",
        R"(</div>)",
        R"(<p class="footnote">Created with <a href=")" + kWebsite + R"(">Zendrik</a></p>)",
        R"(</body>)",
        R"(</html>)",
    });
    EXPECT_EQ(ReadAlbumFile("index2.html"), expected);

    std::string first = ReadAlbumFile("index.html");
    bool pager = false;
    EXPECT_THAT(RowShape(first, pager), ElementsAre(5, 5, 5, 5));
    EXPECT_TRUE(pager);
    std::vector<std::string> lines = PageLines(first);
    ASSERT_EQ(lines.size(), 51u); // 15 above the rows, 4 x 7 in them, 3 of pager, 5 below
    EXPECT_EQ(lines[16], R"(      <td class="thumbcell"><a href="./photos/photo1.html"><img src="./photos/thumb1.jpg" alt="Photo Number 1" title="Photo 1" /></a></td>)");
    EXPECT_EQ(lines[43], "   <tr>");
    EXPECT_EQ(lines[44], R"(      <td colspan="5"><div class="pages">Page: [1] <a href="index2.html">[2]</a> </div></td>)");
    EXPECT_EQ(lines[45], "   </tr>");
    EXPECT_EQ(lines[46], "   </table>");
    // No file existed beforehand, so nothing had to be asked about.
    EXPECT_TRUE(prompt.questions.empty());
}

// pages holds the RowShape expected for each page in turn: index.html, then index2.html and so on.
struct GridCase {
    int photos, rows, cols;
    std::vector<std::vector<int>> pages; // cells per row of each page
};

// Lets gtest print a case readably in failure messages.
void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.photos << " photos in " << c.rows << " x " << c.cols;
}

class IndexGrid : public IndexPages, public testing::WithParamInterface<GridCase> {};

// The photos are untitled. Only the layout is checked, through RowShape per page, a pager exactly
// when there is more than one page, and no page past the last.
TEST_P(IndexGrid, FillsPagesRowByRowWithoutFillers)
{
    const GridCase& c = GetParam();
    for (int i = 0; i < c.photos; ++i)
        AddPhoto("");
    album.SetIndexRows(c.rows);
    album.SetIndexCols(c.cols);
    RunImagePhase();
    album.BeginPageGeneration();
    album.GenerateIndex(settings);

    for (size_t k = 1; k <= c.pages.size(); ++k) {
        std::string name = k == 1 ? "index.html" : "index" + std::to_string(k) + ".html";
        bool pager = false;
        EXPECT_EQ(RowShape(ReadAlbumFile(name), pager), c.pages[k - 1]) << name;
        EXPECT_EQ(pager, c.pages.size() > 1) << name;
    }
    // For example, with two expected pages, index3.html must not exist.
    std::string next = "index" + std::to_string(c.pages.size() + 1) + ".html";
    EXPECT_FALSE(AlbumFileExists(next));
}

// Worked case: 7 photos at 2 x 3 give 6 per page. Page 1 holds rows of 3 and 3, and page 2 a
// single cell. With INT_MAX x 2 and 3 photos, everything fits on one page, in rows of 2 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexGrid,
    testing::Values(GridCase{20, 4, 5, {{5, 5, 5, 5}}},       // exactly full: no pager
                    GridCase{21, 4, 5, {{5, 5, 5, 5}, {1}}},  // one more: a page of one cell
                    GridCase{7, 2, 3, {{3, 3}, {1}}},
                    GridCase{8, 3, 4, {{4, 4}}},              // short rows, no empty row
                    GridCase{3, 1, 1, {{1}, {1}, {1}}},
                    GridCase{2, 25, 25, {{2}}},
                    // The product of huge settings is formed without overflow.
                    GridCase{3, INT_MAX, INT_MAX, {{3}}},
                    GridCase{3, INT_MAX, 2, {{2, 1}}}));

// 5 photos at 1 x 2 make three pages. Page 2's pager links pages 1 and 3 and leaves its own number
// plain. The colspan follows the column count, 2.
TEST_F(IndexPages, PagerLinksEveryOtherPage)
{
    for (int i = 0; i < 5; ++i)
        AddPhoto("");
    album.SetIndexRows(1);
    album.SetIndexCols(2);
    RunImagePhase();
    album.BeginPageGeneration();
    album.GenerateIndex(settings);
    EXPECT_THAT(PageLines(ReadAlbumFile("index2.html")),
                testing::Contains(R"(      <td colspan="2"><div class="pages">Page: <a href="index.html">[1]</a> [2] <a href="index3.html">[3]</a> </div></td>)"));
}

TEST_F(IndexPages, HomeLinkStandsBetweenHeaderAndThumbnails)
{
    AddPhoto("Only");
    album.SetLinkHome(true);
    RunImagePhase();
    album.BeginPageGeneration();
    album.GenerateIndex(settings);
    std::vector<std::string> lines = PageLines(ReadAlbumFile("index.html"));
    ASSERT_GT(lines.size(), 18u);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 9, lines.begin() + 19),
                ElementsAre(R"(<div id="header">)", "   <h1>Trip</h1>", "</div>", "",
                            R"(<div id="navigation">)",
                            R"(   <span class="home"><a href="http://">Back to Home</a></span>)", "</div>", "",
                            R"(<div id="index">)", "   <table>"));

    // The target is written as typed; a second run asks before replacing.
    album.SetHomeURL("http://example.org/?a=1&b=<2>");
    // index.html now exists from the first run, so regenerating it asks once, and the answer Yes
    // lets it be replaced.
    prompt.Then(Answer::Yes);
    album.BeginPageGeneration();
    album.GenerateIndex(settings);
    EXPECT_EQ(PageLines(ReadAlbumFile("index.html"))[14],
              R"(   <span class="home"><a href="http://example.org/?a=1&b=<2>">Back to Home</a></span>)");
    // Only the index page is asked about; main.css is replaced without a question.
    EXPECT_EQ(prompt.questions, std::vector<std::string>{IndexQuestion(AlbumPath("index.html"))});
}

// The stylesheet is written even with no photos, while no index page is produced and no error is
// raised.
TEST_F(IndexPages, AlbumWithoutPhotosGetsOnlyTheStylesheet)
{
    RunImagePhase();
    album.BeginPageGeneration();
    album.GenerateIndex(settings);
    EXPECT_TRUE(AlbumFileExists("main.css"));
    EXPECT_FALSE(AlbumFileExists("index.html"));
}

// 3 photos at 1 x 2 need only two pages. A third page left by an earlier run is neither removed
// nor rewritten.
TEST_F(IndexPages, PagesOfAnEarlierLongerRunStay)
{
    AddPhotos({"a", "b", "c"});
    album.SetIndexRows(1);
    album.SetIndexCols(2);
    RunImagePhase();
    files::WriteWholeFile(AlbumPath("index3.html"), "from an earlier run");
    album.BeginPageGeneration();
    album.GenerateIndex(settings);
    EXPECT_TRUE(AlbumFileExists("index2.html"));
    EXPECT_EQ(ReadAlbumFile("index3.html"), "from an earlier run");
}

// A folder at main.css makes the stylesheet write fail, which surfaces as AlbumError. The index is
// not attempted after that.
TEST_F(IndexPages, StylesheetFailureWritesNoIndexPage)
{
    AddPhoto("a");
    RunImagePhase();
    // A folder where main.css belongs: the album folder exists, but the
    // stylesheet cannot be written.
    std::filesystem::create_directory(files::ToOsPath(AlbumPath("main.css")));
    album.BeginPageGeneration();
    try {
        album.GenerateIndex(settings);
        FAIL() << "no error";
    } catch (const AlbumError& error) {
        EXPECT_STREQ(error.what(), "Couldn't generate stylesheet.");
    }
    EXPECT_FALSE(AlbumFileExists("index.html"));

    // An output folder that does not exist also fails at the stylesheet, and GenerateIndex does
    // not create the album folder.
    album.SetOutputDirectory(dir.File("not there"));
    try {
        album.GenerateIndex(settings);
        FAIL() << "no error";
    } catch (const AlbumError& error) {
        EXPECT_STREQ(error.what(), "Couldn't generate stylesheet.");
    }
    EXPECT_FALSE(std::filesystem::exists(files::ToOsPath(album.GetAlbumDirectory())));
}

// Field order differs from GridCase: rows, cols, then photos.
struct EmptyGridCase {
    int rows, cols, photos;
};

void PrintTo(const EmptyGridCase& c, std::ostream* out)
{
    *out << c.photos << " photos in " << c.rows << " x " << c.cols;
}

// Parameterized over grids with a zero or negative dimension.
class EmptyGrid : public IndexPages, public testing::WithParamInterface<EmptyGridCase> {};

// A grid without rows or columns is refused after main.css, with or without
// photos, and no index page is written.
TEST_P(EmptyGrid, IsRefusedAfterTheStylesheet)
{
    const EmptyGridCase& c = GetParam();
    for (int i = 0; i < c.photos; ++i)
        AddPhoto("");
    album.SetIndexRows(c.rows);
    album.SetIndexCols(c.cols);
    RunImagePhase();
    album.BeginPageGeneration();
    try {
        album.GenerateIndex(settings);
        FAIL() << "no error";
    } catch (const AlbumError& error) {
        EXPECT_STREQ(error.what(), "The index pages need at least one row and one column of thumbnails.");
    }
    // The stylesheet comes first, so it exists even though the grid is refused.
    EXPECT_TRUE(AlbumFileExists("main.css"));
    EXPECT_FALSE(AlbumFileExists("index.html"));
}

// Covers zero, negative and INT_MIN dimensions, with and without photos. With {0, 0, 0}, the
// refusal comes even though there is nothing to place.
INSTANTIATE_TEST_SUITE_P(Cases, EmptyGrid,
                         testing::Values(EmptyGridCase{0, 5, 3}, EmptyGridCase{4, 0, 3},
                                         EmptyGridCase{0, 0, 3}, EmptyGridCase{0, 0, 0},
                                         EmptyGridCase{-1, 5, 3}, EmptyGridCase{4, -1, 0},
                                         EmptyGridCase{-2, -3, 3}, EmptyGridCase{INT_MIN, INT_MIN, 3}));

// A 1 x 1 grid gives three pages. A folder at index2.html makes its write throw FileError, which
// passes through unwrapped. index.html is already written, and index3.html is never reached.
TEST_F(IndexPages, UnwritablePageStopsTheLaterPages)
{
    AddPhotos({"a", "b", "c"});
    album.SetIndexRows(1);
    album.SetIndexCols(1);
    RunImagePhase();
    std::filesystem::create_directory(files::ToOsPath(AlbumPath("index2.html")));
    album.BeginPageGeneration();
    EXPECT_THROW(album.GenerateIndex(settings), files::FileError);
    EXPECT_TRUE(AlbumFileExists("index.html"));
    EXPECT_FALSE(AlbumFileExists("index3.html"));
}

// The overwrite answers across the page phase: photo pages, then main.css
// and the index pages, one phase.
class PagePhase : public IndexPages {
protected:
    // Three photos at 1 x 2 give photo1 to photo3 and two index pages. The images are made here,
    // so each test covers only the page phase.
    PagePhase()
    {
        AddPhotos({"a", "b", "c"});
        album.SetIndexRows(1);
        album.SetIndexCols(2); // index.html and index2.html
        RunImagePhase();
    }

    // Any file at the path makes the generator ask before replacing it.
    void Plant(const std::string& path) { files::WriteWholeFile(path, "old"); }
    // Generated pages begin with the doctype, which tells them apart from planted "old" files.
    bool IsGenerated(const std::string& path) const
    {
        return files::FileExists(path) && files::ReadWholeFile(path).starts_with("<!DOCTYPE");
    }
};

// NoToAll on photo2's page also skips photo3, though it is new, and both index pages. main.css is
// still replaced.
TEST_F(PagePhase, NoToAllOnAPhotoPageStopsEveryLaterPage)
{
    Plant(PhotoPath("photo2.html"));
    Plant(AlbumPath("index.html"));
    Plant(AlbumPath("main.css"));
    prompt.Then(Answer::NoToAll);
    RunPagePhase(settings);

    EXPECT_EQ(prompt.questions, std::vector<std::string>{PageQuestion(PhotoPath("photo2.html"))});
    EXPECT_TRUE(IsGenerated(PhotoPath("photo1.html")));
    EXPECT_EQ(ReadPhotoFile("photo2.html"), "old");
    EXPECT_FALSE(files::FileExists(PhotoPath("photo3.html"))) << "new pages too";
    EXPECT_EQ(ReadAlbumFile("index.html"), "old");
    EXPECT_FALSE(AlbumFileExists("index2.html"));
    EXPECT_TRUE(ReadAlbumFile("main.css").starts_with("/* Main Selectors */\r\n")) << "always replaced";
}

// YesToAll at the first question, photo1's page, carries over to photo3 and both index pages, so
// only one question is asked.
TEST_F(PagePhase, YesToAllOnAPhotoPageReplacesIndexPagesWithoutAsking)
{
    Plant(PhotoPath("photo1.html"));
    Plant(PhotoPath("photo3.html"));
    Plant(AlbumPath("index.html"));
    Plant(AlbumPath("index2.html"));
    prompt.Then(Answer::YesToAll);
    RunPagePhase(settings);

    EXPECT_EQ(prompt.questions.size(), 1u);
    for (const std::string& path : {PhotoPath("photo1.html"), PhotoPath("photo3.html"), AlbumPath("index.html"),
                                    AlbumPath("index2.html")})
        EXPECT_TRUE(IsGenerated(path)) << path;
}

// Each No holds for one file. photo3 and index2.html did not exist, so they are written without a
// question.
TEST_F(PagePhase, NoForOneIndexPageSkipsThatPageOnly)
{
    Plant(PhotoPath("photo2.html"));
    Plant(AlbumPath("index.html"));
    prompt.Then(Answer::No);
    prompt.Then(Answer::No);
    RunPagePhase(settings);

    EXPECT_EQ(prompt.questions, (std::vector<std::string>{PageQuestion(PhotoPath("photo2.html")),
                                                           IndexQuestion(AlbumPath("index.html"))}));
    EXPECT_TRUE(IsGenerated(PhotoPath("photo3.html")));
    EXPECT_EQ(ReadAlbumFile("index.html"), "old");
    EXPECT_TRUE(IsGenerated(AlbumPath("index2.html")));
}

// Each existing index page gets its own question. NoToAll on the second keeps that page only,
// because the first was already replaced.
TEST_F(PagePhase, ExistingIndexPagesAreAskedAboutEach)
{
    Plant(AlbumPath("index.html"));
    Plant(AlbumPath("index2.html"));
    prompt.Then(Answer::Yes);
    prompt.Then(Answer::NoToAll);
    RunPagePhase(settings);
    EXPECT_EQ(prompt.questions, (std::vector<std::string>{IndexQuestion(AlbumPath("index.html")),
                                                           IndexQuestion(AlbumPath("index2.html"))}));
    EXPECT_TRUE(IsGenerated(AlbumPath("index.html")));
    EXPECT_EQ(ReadAlbumFile("index2.html"), "old");
}

} // namespace
