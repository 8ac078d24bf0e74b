/*
 * Tests a line codec and its file helpers. Split breaks text into lines at CR LF, a lone CR or a
 * lone LF, and drops one trailing line end; Join ends every line with CR LF, so Split(Join(x))
 * gives x back. The file tests each get a fresh TempDir and check three things: Save writes CR LF
 * lines, Load accepts any line end, and a failing Save throws FileError and leaves an existing
 * file as it was. The midway failure is run through RunInChild under LimitFileSize.
 */
#include "textlines.h"

#include "childprocess.h"
#include "files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
namespace textlines = zendrik::textlines;
using Lines = std::vector<std::string>;

namespace {

// One Split case: a label that SCOPED_TRACE shows on failure, the input text and the lines Split
// should return.
struct SplitCase {
    std::string name;
    std::string text;
    Lines lines;
};

TEST(TextLinesTest, SplitEndsLinesAtCrLfLoneCrAndLoneLf)
{
    // CR LF is one line end only when the CR is directly followed by LF, so "a\n\rb" has two ends
    // and an empty middle line. A final line end adds no empty line, so "a\r\n\r\n" gives "a" and
    // "". NUL cases use the s suffix so that the string keeps the bytes after \0.
    const SplitCase cases[] = {
        {"empty text", "", {}},
        {"only CR LF", "\r\n", {""}},
        {"only CR", "\r", {""}},
        {"only LF", "\n", {""}},
        {"no line end", "a", {"a"}},
        {"CR LF at the end", "a\r\n", {"a"}},
        {"LF at the end", "a\n", {"a"}},
        {"CR at the end", "a\r", {"a"}},
        {"CR LF inside", "a\r\nb", {"a", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
        {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty line before the end", "a\r\n\r\n", {"a", ""}},
        {"two LFs", "\n\n", {"", ""}},
        {"blanks are kept", " a \t\r\n\t", {" a \t", "\t"}},
        {"NUL is an ordinary byte", "a\0b\nc\0"s, {"a\0b"s, "c\0"s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textlines::Split(c.text), c.lines);
    }
}

TEST(TextLinesTest, JoinEndsEveryLineWithCrLf)
{
    // No lines give no bytes, but one empty line gives a bare CR LF, so the two stay distinct for
    // SplitUndoesJoin.
    EXPECT_EQ(textlines::Join({}), "");
    EXPECT_EQ(textlines::Join({""}), "\r\n");
    EXPECT_EQ(textlines::Join({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(textlines::Join({"a\0b"s}), "a\0b\r\n"s);
}

TEST(TextLinesTest, SplitUndoesJoin)
{
    // {"a", ""} joins to "a\r\n\r\n", and Split must return its second CR LF as an empty line
    // rather than drop it as the final line end.
    const Lines cases[] = {{}, {""}, {"", ""}, {"a", ""}, {"", "a"}, {"x y", "\t", "z\0"s}};
    for (const auto& lines : cases)
        EXPECT_EQ(textlines::Split(textlines::Join(lines)), lines);
}

class TextLinesFileTest : public testing::Test {
protected:
    // A fresh folder for each test, removed with its contents when the fixture is destroyed.
    TempDir FDir;
};

TEST_F(TextLinesFileTest, SaveWritesCrLfLinesAndLoadReadsAnyLineEnds)
{
    textlines::Save(FDir.File("out.txt"), {"one", "", "three"});
    EXPECT_EQ(FDir.Read("out.txt"), "one\r\n\r\nthree\r\n");

    // \xE9 is one byte that is not valid UTF-8 on its own; the check expects Load to return it
    // unchanged.
    FDir.Write("in.txt", "one\nt\xE9o\rthree\r\n");
    EXPECT_EQ(textlines::Load(FDir.File("in.txt")), (Lines{"one", "t\xE9o", "three"}));
}

TEST_F(TextLinesFileTest, SaveOfNoLinesLeavesAnEmptyFile)
{
    // Old contents are written first, so an empty result shows that Save truncated the file
    // instead of leaving it alone.
    FDir.Write("out.txt", "old contents");
    textlines::Save(FDir.File("out.txt"), {});
    EXPECT_TRUE(FDir.Exists("out.txt"));
    EXPECT_EQ(FDir.Read("out.txt"), "");
}

TEST_F(TextLinesFileTest, LoadOfAMissingFileThrows)
{
    EXPECT_THROW(textlines::Load(FDir.File("missing.txt")), zendrik::files::FileError);
}

TEST_F(TextLinesFileTest, SaveThrowsWhenTheFileCannotBeCreated)
{
    EXPECT_THROW(textlines::Save(FDir.File("no such folder/out.txt"), {"a"}),
                 zendrik::files::FileError);
    // The folder's own path, which cannot be opened as a file for writing.
    EXPECT_THROW(textlines::Save(FDir.Str(), {"a"}), zendrik::files::FileError);
}

TEST_F(TextLinesFileTest, SaveThatFailsMidwayKeepsTheOldFile)
{
    FDir.Write("stylesheet.template", "body { color: red; }\r\n");
    // The file-size limit is set inside the child so it stays out of the test process; the check
    // expects a failed Save to come back as text starting with "exception: Cannot write file".
    std::string result = RunInChild([&] {
        LimitFileSize(1000);
        // 100 lines of 80 bytes plus CR LF come to 8,200 bytes, past the 1,000-byte limit, so the
        // write fails partway.
        textlines::Save(FDir.File("stylesheet.template"), Lines(100, std::string(80, 'x')));
        return std::string("saved");
    });
    // rfind(prefix, 0) == 0 holds exactly when result starts with the prefix.
    EXPECT_EQ(result.rfind("exception: Cannot write file", 0), 0u) << result;
    EXPECT_EQ(FDir.Read("stylesheet.template"), "body { color: red; }\r\n");
}

// A template that Load would refuse is never saved: the dialog could not
// show it again. The largest that Load takes is saved and read back.
TEST_F(TextLinesFileTest, SaveRefusesLinesThatLoadWouldNotReadBack)
{
    const std::string old = "body { color: red; }\r\n";
    const std::string path = FDir.File("stylesheet.template");
    // A line of kMaxDocumentBytes - 2 bytes plus CR LF fills the limit exactly and must be saved;
    // one byte longer exceeds it by one and must be refused.
    for (const std::size_t lineSize : {zendrik::files::kMaxDocumentBytes - 2, zendrik::files::kMaxDocumentBytes - 1}) {
        FDir.Write("stylesheet.template", old);
        const textlines::LineList lines{std::string(lineSize, 'x')};
        if (lineSize + 2 <= zendrik::files::kMaxDocumentBytes) {
            textlines::Save(path, lines);
            EXPECT_EQ(textlines::Load(path), lines);
            continue;
        }
        try {
            textlines::Save(path, lines);
            ADD_FAILURE() << "saved";
        } catch (const zendrik::files::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + path + "\". File too large");
        }
        // The refused Save must leave the earlier contents in place.
        EXPECT_EQ(FDir.Read("stylesheet.template"), old);
    }
}

} // namespace
