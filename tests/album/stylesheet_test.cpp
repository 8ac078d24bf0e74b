/*
 * Tests TAlbum::ReplaceAll's single-pass substitution, the embedded default stylesheet's exact
 * bytes and line layout, and how TGlobalSettings reads, saves and falls back to the stylesheet
 * template. It also tests the main.css that index generation writes from that template, with
 * colours, thumbnail width and photo width filled in. Each test works in its own temporary folder.
 * The MainCss fixture creates the album folder and starts page generation before each
 * GenerateIndex call.
 */
#include "albumclasses.h"
#include "files.h"
#include "fixtures.h"
#include "textlines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace zendrik;
using testing::ElementsAre;

namespace {

struct ReplaceCase {
    const char* line;
    const char* placeholder;
    const char* value;
    const char* result;
};

// Each case gives the line searched, the placeholder, its value and the line expected back.
class ReplaceAll : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesEveryOccurrenceOnce)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(TAlbum::ReplaceAll(c.line, c.placeholder, c.value), c.result);
}

// Matching is case-sensitive, so "<page_color>" is not replaced by a "<PAGE_COLOR>" value. An
// empty placeholder leaves the line as it is, and an empty line stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    testing::Values(ReplaceCase{"\twidth: <THUMB_WIDTH>px;", "<THUMB_WIDTH>", "100", "\twidth: 100px;"},
                    ReplaceCase{"<THUMB_WIDTH><THUMB_WIDTH>", "<THUMB_WIDTH>", "100", "100100"},
                    ReplaceCase{"a <X> b <X> c", "<X>", "", "a  b  c"},
                    ReplaceCase{"no placeholder", "<X>", "1", "no placeholder"},
                    ReplaceCase{"<page_color>", "<PAGE_COLOR>", "#FFFFFF", "<page_color>"},
                    // A value holding the placeholder is inserted once.
                    ReplaceCase{"<X>|<X>", "<X>", "[<X>]", "[<X>]|[<X>]"},
                    // The search goes on after the value: what the removal
                    // joins in front of it is not searched again.
                    ReplaceCase{"<<X>X>", "<X>", "", "<X>"},
                    ReplaceCase{"<X>X>", "<X>", "<", "<X>"},
                    ReplaceCase{"<X>", "", "1", "<X>"},
                    ReplaceCase{"", "<X>", "1", ""}));

TEST(DefaultStylesheet, IsTheBuiltInTemplate)
{
    std::string_view text = TGlobalSettings::DefaultStylesheetText();
    // The expected size and line counts pin the exact template, so any edit to the resource file
    // must update them along with the file comparison below.
    EXPECT_EQ(text.size(), 2382u);
    EXPECT_EQ(text, files::ReadWholeFile(ZENDRIK_TEST_DATA "/../../resources/defaultstylesheet.css"))
        << "embedded byte for byte";

    // CR LF between lines and none after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 136);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 136);
    EXPECT_TRUE(text.ends_with(";\r\n}"));

    // The 136 line ends split the text into 137 lines, because the last line has no end of its
    // own.
    std::vector<std::string> lines = textlines::Split(text);
    ASSERT_EQ(lines.size(), 137u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 7),
                ElementsAre("/* Main Selectors */", "body {", "\tbackground-color: <PAGE_COLOR>;",
                            "\tcolor: <TEXT_COLOR>;", "}", "", "a, a:visited {"));
    // 23 rules, 8 of them under a comment, an empty line between two rules,
    // every declaration on its own tab-indented line.
    int selectors = 0, ends = 0, empty = 0, comments = 0, declarations = 0;
    // The " {" test comes first, so a selector line is never counted as anything else. A
    // declaration must have exactly one tab, at its start, and must end in ";".
    for (const std::string& line : lines) {
        if (line.ends_with(" {"))
            ++selectors;
        else if (line == "}")
            ++ends;
        else if (line.empty())
            ++empty;
        else if (line.starts_with("/* ") && line.ends_with(" */"))
            ++comments;
        else if (line.starts_with("\t") && line.ends_with(";") && line.find('\t', 1) == std::string::npos)
            ++declarations;
        else
            ADD_FAILURE() << "unexpected line: " << line;
    }
    EXPECT_EQ(selectors, 23);
    EXPECT_EQ(ends, 23);
    EXPECT_EQ(empty, 22);
    EXPECT_EQ(comments, 8);
    // The five counts sum to 137 (23 + 23 + 22 + 8 + 61), so every line falls into exactly one
    // class and nothing reaches the failure branch.
    EXPECT_EQ(declarations, 61);
}

class Settings : public testing::Test {
protected:
    // TGlobalSettings is given the folder with a trailing "/", and it looks for
    // stylesheet.template inside that folder.
    std::string Folder() const { return dir.Str() + "/"; }
    std::string TemplatePath() const { return dir.File("stylesheet.template"); }

    TempDir dir;
};

TEST_F(Settings, WithoutTemplateFileTakeTheDefault)
{
    TGlobalSettings settings(Folder());
    EXPECT_EQ(settings.GetStylesheet(), textlines::Split(TGlobalSettings::DefaultStylesheetText()));
    EXPECT_EQ(settings.GetStylesheet().size(), 137u);
    // Construction only reads the template when it exists and writes nothing. A missing file
    // yields the default lines.
    EXPECT_FALSE(dir.Exists("stylesheet.template")) << "nothing is written at start";
    EXPECT_EQ(settings.GetDirectory(), Folder());
}

TEST_F(Settings, SavingTheDefaultEndsEveryLine)
{
    TGlobalSettings settings(Folder());
    settings.SaveStylesheet();
    std::string saved = dir.Read("stylesheet.template");
    // 2384 is the 2382 embedded bytes plus the CR LF that saving puts after the last line.
    EXPECT_EQ(saved.size(), 2384u);
    EXPECT_EQ(saved, std::string(TGlobalSettings::DefaultStylesheetText()) + "\r\n");
    // A new settings object reads the saved file back into the same 137 lines, so the final CR LF
    // adds no empty line.
    EXPECT_EQ(TGlobalSettings(Folder()).GetStylesheet(), settings.GetStylesheet()) << "read back";
}

TEST_F(Settings, TemplateFileIsReadByTheLineRule)
{
    // LF, a lone CR and CR LF each end a line. A final line end adds no empty line after it, and
    // an empty file gives no lines at all.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"body {\n\tcolor: <TEXT_COLOR>;\n}\n", {"body {", "\tcolor: <TEXT_COLOR>;", "}"}},
        {"a\rb\r\nc", {"a", "b", "c"}},
        {"a\n\nb\r\n\r\n", {"a", "", "b", ""}},
        {"", {}},
    };
    for (const auto& [text, lines] : cases) {
        dir.Write("stylesheet.template", text);
        EXPECT_EQ(TGlobalSettings(Folder()).GetStylesheet(), lines);
    }
}

TEST_F(Settings, FailedSaveKeepsTheTemplate)
{
    // The "missing" folder is never created, so saving into it throws files::FileError while the
    // lines set in memory stay as they were.
    TGlobalSettings settings(dir.File("missing") + "/");
    settings.SetStylesheet({"a {", "}"});
    EXPECT_THROW(settings.SaveStylesheet(), files::FileError);
    EXPECT_THAT(settings.GetStylesheet(), ElementsAre("a {", "}"));

    // LoadDefaultStylesheet brings back the 137 default lines even after a failed save.
    settings.LoadDefaultStylesheet();
    EXPECT_EQ(settings.GetStylesheet().size(), 137u);
}

// main.css, written as the first step of the index pages.
class MainCss : public SiteTest {
protected:
    // The settings folder starts without a template file, so the default stylesheet applies unless
    // a test sets the lines or writes a file.
    MainCss() : settings(dir.Str() + "/")
    {
        files::CreateDir(album.GetAlbumDirectory());
    }

    std::string Generate()
    {
        album.BeginPageGeneration();
        album.GenerateIndex(settings);
        return ReadAlbumFile("main.css");
    }

    // The declarations of the rule under `selector`.
    static std::vector<std::string> Rule(const std::vector<std::string>& lines, const std::string& selector)
    {
        // Finds the first line equal to selector + " {" and returns the lines up to the next "}".
        // An unknown selector yields an empty list.
        auto start = std::find(lines.begin(), lines.end(), selector + " {");
        auto end = std::find(start, lines.end(), "}");
        if (start == lines.end())
            return {};
        return std::vector<std::string>(start + 1, end);
    }

    TGlobalSettings settings;
};

TEST_F(MainCss, DefaultTemplateForTheDefaultColours)
{
    album.SetPageColor(0xFFFFFF); // derives the border colour 191, 191, 191
    std::string css = Generate();

    // The template's 2382 bytes, with each placeholder's length changed to
    // its value's, and the line end after the last line.
    const size_t colour = std::string("#RRGGBB").size();
    const size_t expected = 2382                                                  //
                            - (std::string("<PAGE_COLOR>").size() - colour)       // once
                            - 4 * (std::string("<TEXT_COLOR>").size() - colour)   // four times
                            - (std::string("<LINK_COLOR>").size() - colour)       //
                            - (std::string("<HOTLINK_COLOR>").size() - colour)    //
                            - 4 * (std::string("<THUMB_WIDTH>").size() - 3)       // "100", four times
                            - (std::string("<BORDER_COLOR>").size() - colour)     //
                            + 2;
    // "#RRGGBB" has 7 characters, so the placeholders shrink by 5, 4 × 5, 5, 8, 4 × 10 and 7,
    // which is 85 in all. That gives 2382 − 85 + 2 = 2299.
    EXPECT_EQ(css.size(), expected);
    EXPECT_EQ(css.size(), 2299u);
    EXPECT_EQ(css, textlines::Join(textlines::Split(css))) << "CR LF after every line";
    EXPECT_EQ(css.find('<'), std::string::npos) << "every placeholder filled in";

    std::vector<std::string> lines = textlines::Split(css);
    EXPECT_EQ(lines.size(), 137u);
    EXPECT_THAT(Rule(lines, "body"), ElementsAre("\tbackground-color: #FFFFFF;", "\tcolor: #000000;"));
    EXPECT_THAT(Rule(lines, "a, a:visited"), ElementsAre("\tbackground-color: transparent;", "\tcolor: #0000FF;"));
    EXPECT_THAT(Rule(lines, "a:hover"), ElementsAre("\tbackground-color: transparent;", "\tcolor: #FF0000;"));
    EXPECT_THAT(Rule(lines, "div#index td.thumbcell"),
                ElementsAre("\twidth: 100px;", "\tborder-style: solid;", "\tborder-color: #BFBFBF;",
                            "\tborder-width: 1px;", "\ttext-align: center;", "\tvertical-align: middle;",
                            "\tpadding: 10px;"));
    EXPECT_THAT(Rule(lines, "div#navigation td.next"), ElementsAre("\ttext-align: right;", "\twidth: 100px;"));
    EXPECT_THAT(Rule(lines, "div#photograph img"),
                ElementsAre("\tmargin-left: auto;", "\tmargin-right: auto;", "\tborder-style: solid;",
                            "\tborder-color: #000000;", "\tborder-width: 1px;"));
    // Filling in works on what is written, so the template held by the settings keeps its
    // placeholders for later generations.
    EXPECT_EQ(settings.GetStylesheet()[2], "\tbackground-color: <PAGE_COLOR>;") << "the template is not changed";
}

TEST_F(MainCss, PlaceholdersOfAWrittenTemplate)
{
    settings.SetStylesheet({
        "p <PAGE_COLOR> t <TEXT_COLOR> l <LINK_COLOR> h <HOTLINK_COLOR>",
        "w <THUMB_WIDTH><THUMB_WIDTH> b <BORDER_COLOR> <PHOTO_WIDTH>",
        "<page_color> <NOT_A_PLACEHOLDER> <PAGE_COLOR",
        "a <PAGE_",
        "COLOR> b",
        "",
    });
    // Colours are written with the low byte first: 0x0080FF becomes #FF8000, 0x00123456 becomes
    // #563412, and 0xFF0000 becomes #0000FF.
    album.SetPageColor(0x0080FF);       // orange; its border is 0x0040BF
    album.SetTextColor(0x7F0000FF);     // the top byte plays no part
    album.SetLinkColor(0xFF0000);
    album.SetHotLinkColor(0x00123456);
    album.SetThumbWidth(250);
    album.SetPhotoSize(3);
    // Only whole upper-case placeholder names on a single line are replaced. Lower-case, unknown,
    // unterminated and line-split ones stay as written, and photo size 3 gives a <PHOTO_WIDTH> of
    // 1024.
    EXPECT_EQ(Generate(), PageText({
                              "p #FF8000 t #FF0000 l #0000FF h #563412",
                              "w 250250 b #BF4000 1024",
                              "<page_color> <NOT_A_PLACEHOLDER> <PAGE_COLOR",
                              "a <PAGE_",
                              "COLOR> b",
                              "",
                              "",
                          }));
}

TEST_F(MainCss, PhotoWidthFollowsThePhotoSize)
{
    settings.SetStylesheet({"<PHOTO_WIDTH>"});
    // Sizes 0 to 3 give 320, 640, 800 and 1024. Sizes 4 and 7, beyond that range, give 640, the
    // same as size 1.
    const std::pair<uint8_t, const char*> cases[] = {{0, "320\r\n"}, {1, "640\r\n"}, {2, "800\r\n"},
                                                     {3, "1024\r\n"}, {4, "640\r\n"}, {7, "640\r\n"}};
    for (const auto& [size, css] : cases) {
        album.SetPhotoSize(size);
        EXPECT_EQ(Generate(), css) << int{size};
    }
}

TEST_F(MainCss, TemplateFileWithBareLineFeeds)
{
    dir.Write("stylesheet.template", "body {\n\tcolor: <TEXT_COLOR>;\n}\n");
    // The template file is read when the settings are constructed, so a new object is assigned
    // here to pick up the file just written.
    settings = TGlobalSettings(dir.Str() + "/");
    EXPECT_EQ(Generate(), "body {\r\n\tcolor: #000000;\r\n}\r\n");

    dir.Write("stylesheet.template", "");
    settings = TGlobalSettings(dir.Str() + "/");
    EXPECT_TRUE(settings.GetStylesheet().empty());
    // An existing main.css is replaced without asking the overwrite prompt, even when the template
    // is empty.
    files::WriteWholeFile(AlbumPath("main.css"), "old");
    EXPECT_EQ(Generate(), "") << "an empty file replaces the old one";
    EXPECT_TRUE(prompt.questions.empty()) << "main.css is never asked about";
}

} // namespace
