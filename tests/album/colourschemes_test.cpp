/*
 * Checks how TColourSchemes loads and saves named colour schemes in an INI file with CRLF lines. A
 * [Schemes] section holds NumSchemes, and each scheme has a [SchemeN] section with Name, Page,
 * Text, Link and HLink. Load appends what it reads to the list, filling missing sections and
 * unreadable values with defaults. Save merges the list into the file as it stands and then sets
 * the count. Each test works in a fresh TempDir through the fixture, which writes raw file text,
 * loads it, or saves a list and reloads it.
 */
#include "colourschemes.h"
#include "files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zendrik;

namespace {

class ColourSchemes : public testing::Test {
protected:
    std::string Path() const { return dir.File("schemes.ini"); }

    // The schemes read from `text` as the file's content.
    std::vector<TColourScheme> LoadText(const std::string& text)
    {
        // The file is rewritten before every load, so cases run in a loop never see each other's
        // text.
        dir.Write("schemes.ini", text);
        TColourSchemes schemes(Path());
        schemes.Load();
        return schemes.Schemes();
    }

    // Saves `list` over whatever the file holds and loads it back.
    std::vector<TColourScheme> RoundTrip(const std::vector<TColourScheme>& list)
    {
        // Separate objects save and load, so the result comes only from the file and never from
        // the saver's list.
        TColourSchemes saved(Path());
        saved.Schemes() = list;
        saved.Save();
        TColourSchemes loaded(Path());
        loaded.Load();
        return loaded.Schemes();
    }

    TempDir dir;
};

// Compares all five fields, tagging each failure with the expected name.
void ExpectScheme(const TColourScheme& scheme, const std::string& name, TColor page, TColor text,
                  TColor link, TColor hlink)
{
    EXPECT_EQ(scheme.Name, name);
    EXPECT_EQ(scheme.Page, page) << name;
    EXPECT_EQ(scheme.Text, text) << name;
    EXPECT_EQ(scheme.Link, link) << name;
    EXPECT_EQ(scheme.HLink, hlink) << name;
}

void ExpectDefaultColours(const TColourScheme& scheme, const std::string& name)
{
    // 16777215 is 0xFFFFFF and 16711680 is 0xFF0000, the same page and link colours a new album
    // has.
    ExpectScheme(scheme, name, 16777215, 0, 16711680, 255);
}

// With no file, Load gives no schemes and raises no error, and Save then writes the whole file.
// The expected text fixes the key order and the blank line that ends each section.
TEST_F(ColourSchemes, WithoutAFileTheDefaultSchemeIsWrittenExactly)
{
    TColourSchemes schemes(Path());
    schemes.Load();
    EXPECT_TRUE(schemes.Schemes().empty());
    EXPECT_EQ(schemes.FileName(), Path());

    TColourScheme standard;
    standard.Name = "Default";
    schemes.Schemes().push_back(standard);
    schemes.Save();

    EXPECT_EQ(dir.Read("schemes.ini"),
              "[Schemes]\r\n"
              "NumSchemes=1\r\n"
              "\r\n"
              "[Scheme0]\r\n"
              "Name=Default\r\n"
              "Page=16777215\r\n"
              "Text=0\r\n"
              "Link=16711680\r\n"
              "HLink=255\r\n"
              "\r\n");
}

// A count above the sections present yields default schemes named "Untitled Scheme" for the
// missing ones. Keys are found in any order, "$FF" reads as 255, and the absent Text keeps its
// default of 0.
TEST_F(ColourSchemes, MissingSectionsGiveDefaultSchemesThatAreAllWrittenBack)
{
    dir.Write("schemes.ini",
              "; saved by hand\r\n"
              "[Schemes]\r\n"
              "NumSchemes=3\r\n"
              "[Scheme0]\r\n"
              "HLink=$FF\r\n"
              "Name=Night\r\n"
              "Note=kept\r\n"
              "Page=0\r\n"
              "Link=65280\r\n");
    TColourSchemes schemes(Path());
    schemes.Load();

    ASSERT_EQ(schemes.Schemes().size(), 3u);
    ExpectScheme(schemes.Schemes()[0], "Night", 0, 0, 65280, 255);
    ExpectDefaultColours(schemes.Schemes()[1], "Untitled Scheme");
    ExpectDefaultColours(schemes.Schemes()[2], "Untitled Scheme");

    // Found keys are replaced where they stand, "Text" joins the end of its
    // section, the comment goes and the unknown key stays.
    schemes.Save();
    EXPECT_EQ(dir.Read("schemes.ini"),
              "[Schemes]\r\n"
              "NumSchemes=3\r\n"
              "\r\n"
              "[Scheme0]\r\n"
              "HLink=255\r\n"
              "Name=Night\r\n"
              "Note=kept\r\n"
              "Page=0\r\n"
              "Link=65280\r\n"
              "Text=0\r\n"
              "\r\n"
              "[Scheme1]\r\n"
              "Name=Untitled Scheme\r\n"
              "Page=16777215\r\n"
              "Text=0\r\n"
              "Link=16711680\r\n"
              "HLink=255\r\n"
              "\r\n"
              "[Scheme2]\r\n"
              "Name=Untitled Scheme\r\n"
              "Page=16777215\r\n"
              "Text=0\r\n"
              "Link=16711680\r\n"
              "HLink=255\r\n"
              "\r\n");
}

// Save leaves behind [SchemeN] sections the list no longer covers and changes only the count. Load
// then reads none of them, because the count governs.
TEST_F(ColourSchemes, DeletingEverySchemeLeavesTheOldSectionsBehindACountOfZero)
{
    const std::string old = "[Schemes]\r\n"
                            "NumSchemes=1\r\n"
                            "\r\n"
                            "[Scheme0]\r\n"
                            "Name=Old\r\n"
                            "Page=1\r\n"
                            "Text=2\r\n"
                            "Link=3\r\n"
                            "HLink=4\r\n"
                            "\r\n";
    dir.Write("schemes.ini", old);
    TColourSchemes schemes(Path());
    schemes.Load();
    ASSERT_EQ(schemes.Schemes().size(), 1u);

    schemes.Schemes().clear();
    schemes.Save();
    std::string expected = old;
    // 12 is the length of "NumSchemes=1", so only that key's text is swapped.
    expected.replace(expected.find("NumSchemes=1"), 12, "NumSchemes=0");
    EXPECT_EQ(dir.Read("schemes.ini"), expected);

    TColourSchemes again(Path());
    again.Load();
    EXPECT_TRUE(again.Schemes().empty());
}

// Load does not clear the list: schemes already held stay ahead of those read.
TEST_F(ColourSchemes, LoadAppendsToTheList)
{
    dir.Write("schemes.ini", "[Schemes]\r\nNumSchemes=1\r\n[Scheme0]\r\nName=Filed\r\n");
    TColourSchemes schemes(Path());
    schemes.Schemes().push_back(TColourScheme{"Held", 1, 2, 3, 4});
    schemes.Load();
    ASSERT_EQ(schemes.Schemes().size(), 2u);
    EXPECT_EQ(schemes.Schemes()[0].Name, "Held");
    EXPECT_EQ(schemes.Schemes()[1].Name, "Filed");
}

// Names that differ only by case, an empty name and a padded name each survive as schemes of their
// own. The padded name comes back trimmed. The colours cover negative values and the top of the
// int range.
TEST_F(ColourSchemes, NamesRoundTripAsSchemesOfTheirOwn)
{
    const std::vector<TColourScheme> list = {
        {"Default", 16777215, 0, 16711680, 255},
        {"default", 1, 2, 3, 4},
        {"", 5, 6, 7, 8},
        {"  Spaced out \t", -1, -16777216, 0x7FFFFFFF, 9},
    };
    auto loaded = RoundTrip(list);
    ASSERT_EQ(loaded.size(), 4u);
    ExpectScheme(loaded[0], "Default", 16777215, 0, 16711680, 255);
    ExpectScheme(loaded[1], "default", 1, 2, 3, 4);
    ExpectScheme(loaded[2], "", 5, 6, 7, 8);
    ExpectScheme(loaded[3], "Spaced out", -1, -16777216, 0x7FFFFFFF, 9);
    EXPECT_NE(dir.Read("schemes.ini").find("[Scheme2]\r\nName=\r\nPage=5\r\n"), std::string::npos)
        << "an empty name is written with an empty value";
    EXPECT_NE(dir.Read("schemes.ini").find("Page=-1\r\nText=-16777216\r\n"), std::string::npos)
        << "colours are signed decimal";
}

TEST_F(ColourSchemes, ReadingRules)
{
    struct Case {
        const char* line;
        const char* name;
        TColor page;
    };
    // Values accept "$" and "0x" hex and surrounding spaces, and keys and section names match
    // regardless of case and spaces inside the brackets. An empty value, one that is not a whole
    // integer, or one too large for 32 bits keeps the default page colour. "$FFFFFFFF" wraps to
    // -1. An empty Name stays empty instead of taking the default.
    const Case cases[] = {
        {"Page=$00FF00", "Untitled Scheme", 0x00FF00},
        {"Page=0x10", "Untitled Scheme", 16},
        {"Page=$FFFFFFFF", "Untitled Scheme", -1},
        {"  page  =  -5  ", "Untitled Scheme", -5},
        {"Page=", "Untitled Scheme", 16777215},
        {"Page=blue", "Untitled Scheme", 16777215},
        {"Page=12x", "Untitled Scheme", 16777215},
        {"Page=99999999999", "Untitled Scheme", 16777215},
        {"Page=1.5", "Untitled Scheme", 16777215},
        {"Name=", "", 16777215},
        {"NAME=  Sea  ", "Sea", 16777215},
    };
    for (const Case& c : cases) {
        auto schemes = LoadText(std::string("[schemes]\r\nnumschemes=1\r\n[ scheme0 ]\r\n") + c.line +
                                "\r\n");
        ASSERT_EQ(schemes.size(), 1u) << c.line;
        EXPECT_EQ(schemes[0].Name, c.name) << c.line;
        EXPECT_EQ(schemes[0].Page, c.page) << c.line;
    }
}

// Zero, negative, empty and non-numeric counts load nothing, even with a Scheme0 section present.
// Just as "$FFFFFFFF" gives -1, "$80000000" wraps to a negative count.
TEST_F(ColourSchemes, CountsThatGiveNothing)
{
    for (const char* count : {"0", "-3", "", "many", "$80000000"})
        EXPECT_TRUE(LoadText(std::string("[Schemes]\r\nNumSchemes=") + count +
                             "\r\n[Scheme0]\r\nName=A\r\n")
                        .empty())
            << count;
}

// A file of `count` schemes named S0, S1, ... that keep only their name.
std::string NamedSchemes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[Scheme" + std::to_string(i) + "]\r\nName=S" + std::to_string(i) + "\r\n";
    return text;
}

// Defaults fill a count larger than the file's sections only up to 1000 schemes. Above that, only
// as many schemes load as the file has distinct Scheme sections, so a count of 2000000000 with one
// section gives 1000.
TEST_F(ColourSchemes, ACountBeyondTheFilesSchemesGivesDefaultsUpToAThousand)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t size;  // schemes loaded
        std::size_t named; // of them, the first ones the file names S0, S1, ...
    };
    // In "other sections", the [Other] sections count for nothing and the 1200 repeated [Scheme0]
    // headers count once. That leaves the thousand-scheme bound, with one scheme named.
    const Case cases[] = {
        {"two lines", "[Schemes]\r\nNumSchemes=6\r\n", 6, 0},
        {"two schemes of six", "[Schemes]\r\nNumSchemes=6\r\n" + NamedSchemes(2), 6, 2},
        {"a huge count", "[Schemes]\r\nNumSchemes=2000000000\r\n\r\n" + NamedSchemes(1), 1000, 1},
        {"megabytes of blank lines",
         "[Schemes]\r\nNumSchemes=10000000\r\n" + std::string(10'000'000, '\n'), 1000, 0},
        // Beyond the thousand the file's own scheme sections are the bound.
        {"more schemes than the thousand", "[Schemes]\r\nNumSchemes=1200\r\n" + NamedSchemes(1200),
         1200, 1200},
        {"a count beyond many schemes", "[Schemes]\r\nNumSchemes=5000\r\n" + NamedSchemes(1200),
         1200, 1200},
        // Only sections named "Scheme" and a number count, each name once.
        {"other sections", "[Schemes]\r\nNumSchemes=5000\r\n" + [] {
                 std::string text;
                 for (int i = 0; i < 1200; ++i)
                     text += "[Other" + std::to_string(i) + "]\r\n[Scheme0]\r\nName=S0\r\n";
                 return text;
             }(),
         1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto schemes = LoadText(c.text);
        ASSERT_EQ(schemes.size(), c.size);
        for (std::size_t i = 0; i < c.named; ++i)
            ExpectDefaultColours(schemes[i], "S" + std::to_string(i));
        for (std::size_t i = c.named; i < c.size; ++i)
            ExpectDefaultColours(schemes[i], "Untitled Scheme");
    }
}

TEST_F(ColourSchemes, SchemesTooLargeToReadAgainAreNotSaved)
{
    dir.Write("schemes.ini", "[Schemes]\r\nNumSchemes=0\r\n\r\n");
    TColourSchemes schemes(Path());
    // A name of kMaxDocumentBytes characters pushes the saved text past the ceiling. Save must
    // throw FileError with "File too large", and the file keeps its old bytes.
    schemes.Schemes().push_back(TColourScheme{std::string(files::kMaxDocumentBytes, 'n')});
    try {
        schemes.Save();
        ADD_FAILURE() << "saved";
    } catch (const files::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + Path() + "\". File too large");
    }
    EXPECT_EQ(dir.Read("schemes.ini"), "[Schemes]\r\nNumSchemes=0\r\n\r\n");
}

// Saving into a folder that does not exist throws. A directory at the file's path loads as no
// schemes without throwing, but saving onto it throws.
TEST_F(ColourSchemes, WriteFailuresRaiseFileError)
{
    TColourSchemes intoMissingFolder(dir.File("no such folder/schemes.ini"));
    intoMissingFolder.Schemes().push_back(TColourScheme{});
    EXPECT_THROW(intoMissingFolder.Save(), files::FileError);

    std::filesystem::create_directory(Path());
    TColourSchemes ontoFolder(Path());
    ontoFolder.Load();
    EXPECT_TRUE(ontoFolder.Schemes().empty()) << "a folder is no schemes file";
    EXPECT_THROW(ontoFolder.Save(), files::FileError);
}

} // namespace
