/*
 * Exercises the INI reader and writer end to end: ParseInteger's decimal and hex grammar, how
 * IniDocument::FromText splits text into sections and entries, the typed reads that fall back to
 * defaults, in-place writes and appends, and the CRLF text that ToText produces. ReferenceIni
 * replays the same lookup and write rules with plain backward scans. Randomized runs compare every
 * FindValue and the whole rewritten text against it. Further tests pin HashName to
 * ASCII-case-insensitive hashing and check the numbered-record counters, and Open and UpdateFile
 * run against real files in a TempDir.
 */
#include "inifile.h"
#include "namehash.h"

#include "files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;
using zendrik::HashName;
using zendrik::NameHashKey;
using zendrik::IniDocument;
using zendrik::ParseInteger;

namespace {

// ---------------------------------------------------------------------------
// ParseInteger

struct ParseCase {
    // Passed to ParseInteger unchanged, including any leading blanks or trailing bytes, so each
    // case tests the whole string.
    std::string text;
    // From the cases below, this flag only decides whether a lone "x" or "X" prefix is hex; "$"
    // and "0x" are accepted either way.
    bool allowBareX;
    // std::nullopt means the text must be rejected. A value such as -1 for "$FFFFFFFF" shows that
    // hex is read as a 32-bit pattern.
    std::optional<int32_t> expected;
};

// Found by argument-dependent lookup because it shares the anonymous namespace with ParseCase, so
// gtest prints a failing case as quoted text instead of a byte dump.
std::ostream& operator<<(std::ostream& out, const ParseCase& c)
{
    return out << '"' << c.text << '"' << (c.allowBareX ? " with bare x" : "");
}

// Empty fixture; every parameter comes from the three INSTANTIATE_TEST_SUITE_P lists below.
class ParseIntegerTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntegerTest, GivesTheNumberOrNothing)
{
    const ParseCase& c = GetParam();
    // Comparing the optionals checks both the accept/reject decision and the number in one
    // assertion.
    EXPECT_EQ(ParseInteger(c.text, c.allowBareX), c.expected);
}

// Decimal rules: leading spaces and one sign are allowed, and leading zeros do not count toward
// overflow, so the 23-digit "000...1" still gives 1. The range is exactly int32: 2147483647
// passes, and 2147483648 fails with or without '+'.
INSTANTIATE_TEST_SUITE_P(Decimal, ParseIntegerTest, testing::Values(
    ParseCase{"0", false, 0},
    ParseCase{"123", false, 123},
    ParseCase{"+7", false, 7},
    ParseCase{"-7", false, -7},
    ParseCase{"   42", false, 42},
    ParseCase{"  -42", false, -42},
    ParseCase{"007", false, 7},
    ParseCase{"00000000000000000000001", false, 1},
    ParseCase{"2147483647", false, INT32_MAX},
    ParseCase{"-2147483648", false, INT32_MIN},
    ParseCase{"+2147483648", false, std::nullopt},
    ParseCase{"2147483648", false, std::nullopt},
    ParseCase{"-2147483649", false, std::nullopt},
    ParseCase{"4294967296", false, std::nullopt},
    ParseCase{"99999999999999999999999", false, std::nullopt}));

// Hex rules: "$" or "0x" in either case, then digits of either case. Up to 32 significant bits are
// taken as an unsigned pattern, so $80000000 is INT32_MIN and $FFFFFFFF is -1. $100000000 needs 33
// bits and fails, while leading zeros as in "0x00000000000000FF" still give 255. No sign is
// allowed before or after the prefix.
INSTANTIATE_TEST_SUITE_P(Hexadecimal, ParseIntegerTest, testing::Values(
    ParseCase{"$FF", false, 255},
    ParseCase{"$ff", false, 255},
    ParseCase{"0x1A", false, 26},
    ParseCase{"0X1a", false, 26},
    ParseCase{"  $10", false, 16},
    ParseCase{"$7FFFFFFF", false, INT32_MAX},
    ParseCase{"$80000000", false, INT32_MIN},
    ParseCase{"$FFFFFFFF", false, -1},
    ParseCase{"0x00000000000000FF", false, 255},
    ParseCase{"$100000000", false, std::nullopt},
    ParseCase{"$FFFFFFFFFFFFFFFFF", false, std::nullopt},
    ParseCase{"x10", false, std::nullopt},
    ParseCase{"x10", true, 16},
    ParseCase{"X10", true, 16},
    ParseCase{"0x10", true, 16},
    ParseCase{"$10", true, 16},
    ParseCase{"-x10", true, std::nullopt},
    ParseCase{"-$10", false, std::nullopt},
    ParseCase{"+$10", false, std::nullopt},
    ParseCase{"-0x10", false, std::nullopt},
    ParseCase{"$-1", false, std::nullopt},
    ParseCase{"$G", false, std::nullopt},
    ParseCase{"$ 10", false, std::nullopt},
    ParseCase{"$x10", true, std::nullopt}));

// Only spaces may precede the number and nothing may follow it: a tab before it, a space after it,
// or a space inside it all reject the text. This is stricter than FromText, which trims tabs and
// control bytes around values before they reach the typed reads.
INSTANTIATE_TEST_SUITE_P(NotANumber, ParseIntegerTest, testing::Values(
    ParseCase{"", false, std::nullopt},
    ParseCase{"   ", false, std::nullopt},
    ParseCase{"+", false, std::nullopt},
    ParseCase{"-", false, std::nullopt},
    ParseCase{"$", false, std::nullopt},
    ParseCase{"0x", false, std::nullopt},
    ParseCase{"x", true, std::nullopt},
    ParseCase{"12 ", false, std::nullopt},
    ParseCase{"$12 ", false, std::nullopt},
    ParseCase{"\t12", false, std::nullopt},
    ParseCase{"1 2", false, std::nullopt},
    ParseCase{"- 5", false, std::nullopt},
    ParseCase{"12a", false, std::nullopt},
    ParseCase{"1.5", false, std::nullopt},
    ParseCase{"--5", false, std::nullopt},
    ParseCase{"abc", false, std::nullopt},
    ParseCase{"\xB9", false, std::nullopt}));

// ---------------------------------------------------------------------------
// Reading

TEST(IniReadTest, LinesEndAtCrLfLoneLfAndLoneCr)
{
    // The text mixes all three line ends. "\n\r" is two line ends with an empty line between them,
    // "\r\r\n" is a CR followed by a CRLF, and the last line has none. Each of the five keys being
    // found shows that no two lines were merged.
    auto doc = IniDocument::FromText("[s]\ra=1\nb=2\r\nc=3\n\rd=4\r\r\ne=5");
    EXPECT_EQ(doc.FindValue("s", "a"), "1");
    EXPECT_EQ(doc.FindValue("s", "b"), "2");
    EXPECT_EQ(doc.FindValue("s", "c"), "3");
    EXPECT_EQ(doc.FindValue("s", "d"), "4");
    EXPECT_EQ(doc.FindValue("s", "e"), "5");
}

TEST(IniReadTest, NulByteEndsTheText)
{
    // The ""s literal keeps the bytes after \0 inside the std::string; a plain literal would stop
    // at the NUL before FromText ever saw the rest. Reading stops at the NUL, so " 34" and b are
    // lost.
    auto doc = IniDocument::FromText("[s]\r\na=12\0 34\r\nb=2\r\n"s);
    EXPECT_EQ(doc.FindValue("s", "a"), "12");
    EXPECT_EQ(doc.FindValue("s", "b"), std::nullopt);
    // The trailing "\r\n\r\n" is the line end of a=12 plus the empty line ToText puts after every
    // section.
    EXPECT_EQ(doc.ToText(), "[s]\r\na=12\r\n\r\n");
}

TEST(IniReadTest, TrimsBlanksAndControlBytesButNotHighBytes)
{
    // Bytes up to 0x20 are trimmed from both ends of section names, keys and values, inside the
    // brackets too. 0x7F stays at the end of the key, and 0xA0 stays around the value.
    auto doc = IniDocument::FromText(" \t[ \x01sec\x1f ]\t \r\n"
                                     "\t key \x7f = \x1f value \t\x01\r\n"
                                     "nbsp=\xA0x\xA0\r\n");
    EXPECT_EQ(doc.FindValue("sec", "key \x7f"), "value");
    EXPECT_EQ(doc.FindValue("sec", "nbsp"), "\xA0x\xA0");
}

TEST(IniReadTest, SkipsCommentsEmptyLinesAndLinesBeforeTheFirstSection)
{
    // "a=0" and "loose" come before any header, so they belong to no section and also vanish from
    // ToText.
    auto doc = IniDocument::FromText("a=0\r\n"
                                     "loose\r\n"
                                     "[s]\r\n"
                                     "\r\n"
                                     "   \t\r\n"
                                     ";a=1\r\n"
                                     "  ;b=2\r\n"
                                     "c=1;2\r\n"
                                     "#d=3\r\n");
    // The only "a" in [s] is the comment ";a=1"; the earlier "a=0" is outside every section.
    EXPECT_EQ(doc.FindValue("s", "a"), std::nullopt);
    // Leading blanks are trimmed before the ';' test, so an indented line is still a comment.
    EXPECT_EQ(doc.FindValue("s", "b"), std::nullopt);
    // Only ";" at the start makes a comment.
    EXPECT_EQ(doc.FindValue("s", "c"), "1;2");
    // '#' has no special meaning, so the key is the literal "#d".
    EXPECT_EQ(doc.FindValue("s", "#d"), "3");
    EXPECT_EQ(doc.ToText(), "[s]\r\nc=1;2\r\n#d=3\r\n\r\n");
}

TEST(IniReadTest, OnlyBracketsAtBothEndsOpenASection)
{
    // A line opens a section only if, after trimming, it starts with '[' and ends with ']'. "[t",
    // "u]" and "[v]w=1" stay lines of [s], the last as an entry with key "[v]w". "[]" opens a
    // section with an empty name, and "[x=1]" is a section despite its '='.
    auto doc = IniDocument::FromText("[s]\r\n"
                                     "[t\r\n"
                                     "u]\r\n"
                                     "[v]w=1\r\n"
                                     "[]\r\n"
                                     "k=empty name\r\n"
                                     "[x=1]\r\n");
    EXPECT_FALSE(doc.SectionExists("t"));
    EXPECT_FALSE(doc.SectionExists("v"));
    EXPECT_EQ(doc.FindValue("s", "[v]w"), "1");
    EXPECT_EQ(doc.FindValue("", "k"), "empty name");
    EXPECT_TRUE(doc.SectionExists("x=1"));
    // Unmatched bracket lines are written back as they stood, as lines of the section they fell
    // in.
    EXPECT_EQ(doc.ToText(), "[s]\r\n[t\r\nu]\r\n[v]w=1\r\n\r\n"
                            "[]\r\nk=empty name\r\n\r\n"
                            "[x=1]\r\n\r\n");
}

TEST(IniReadTest, SplitsAtTheFirstEqualsSign)
{
    // The split happens at the first '=', and key and value are trimmed separately afterwards, so
    // the inner " = " stays in the value "a = b".
    auto doc = IniDocument::FromText("[s]\r\n"
                                     "k = a = b \r\n"
                                     "empty=\r\n"
                                     "=nameless\r\n");
    EXPECT_EQ(doc.FindValue("s", "k"), "a = b");
    // An empty value is still an entry, so the default is not used.
    EXPECT_EQ(doc.ReadString("s", "empty", "default"), "");
    // The empty key before "=nameless" is a real key that can be looked up.
    EXPECT_EQ(doc.FindValue("s", ""), "nameless");
}

TEST(IniReadTest, EntryWithoutEqualsSignMatchesNoKey)
{
    // A line without '=' is kept for rewriting, but it matches neither its own text nor the empty
    // key.
    auto doc = IniDocument::FromText("[s]\r\nflag\r\n");
    EXPECT_EQ(doc.FindValue("s", "flag"), std::nullopt);
    EXPECT_EQ(doc.FindValue("s", ""), std::nullopt);
    EXPECT_EQ(doc.ReadString("s", "flag", "default"), "default");
}

TEST(IniReadTest, NamesIgnoreAsciiCaseOnly)
{
    // Only A-Z fold to a-z when names are compared; high bytes must match exactly.
    auto doc = IniDocument::FromText("[Album]\r\nTitle=x\r\n[\xC4]\r\n\xC4=y\r\n");
    EXPECT_EQ(doc.FindValue("ALBUM", "title"), "x");
    EXPECT_TRUE(doc.SectionExists("album"));
    // Latin-1 capital and small A umlaut are different names.
    EXPECT_FALSE(doc.SectionExists("\xE4"));
    EXPECT_EQ(doc.FindValue("\xC4", "\xE4"), std::nullopt);
    EXPECT_EQ(doc.FindValue("\xC4", "\xC4"), "y");
}

TEST(IniReadTest, LastSectionOfANameAndLastEntryOfAKeyWin)
{
    // "[s]" and "[S]" are the same name, and lookups use only the later section. Inside it, "b"
    // and "B" are one key, and the last line wins.
    auto doc = IniDocument::FromText("[s]\r\n"
                                     "a=1\r\n"
                                     "only=first\r\n"
                                     "[S]\r\n"
                                     "a=2\r\n"
                                     "b=1\r\n"
                                     "B=2\r\n");
    EXPECT_EQ(doc.FindValue("s", "a"), "2");
    EXPECT_EQ(doc.FindValue("s", "b"), "2");
    // The earlier section is not read at all, not even for keys the later one lacks.
    EXPECT_EQ(doc.FindValue("s", "only"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Typed reads

struct TypedReadCase {
    // std::nullopt builds a section with no k line at all, as opposed to the empty string, which
    // gives "k=".
    std::optional<std::string> stored; // the value in the file, if there is an entry
    int32_t integerDefault;
    // Expected ReadInteger result: the parsed value, or integerDefault when the entry is missing
    // or does not parse.
    int32_t integer;
    bool boolDefault;
    // Expected ReadBool result: per the cases, true for any nonzero number, false for zero, and
    // boolDefault when the value does not parse.
    bool boolean;
};

TEST(IniTypedReadTest, IntegerAndBoolFallBackToTheDefault)
{
    // For example, "2" and "-1" read as true and "$0" as false. "99999999999" overflows int32, so
    // both reads fall back to their defaults, just as they do for "abc" or an empty value.
    const TypedReadCase cases[] = {
        {"12", 5, 12, false, true},
        {"0", 5, 0, true, false},
        {"2", 5, 2, false, true},
        {"-1", 5, -1, false, true},
        {"$10", 5, 16, false, true},
        {"$0", 5, 0, true, false},
        {"x10", 5, 5, false, false}, // bare x is not a number here
        {"x10", 5, 5, true, true},
        {"abc", 5, 5, true, true},
        {"abc", 5, 5, false, false},
        {"", 5, 5, true, true},
        {"99999999999", 5, 5, false, false},
        {std::nullopt, 5, 5, true, true},
        {std::nullopt, 5, 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? "stored \"" + *c.stored + "\"" : "no entry");
        // The entry line has no line end, so these reads also cover a value at the very end of the
        // text.
        auto doc = IniDocument::FromText(c.stored ? "[s]\r\nk=" + *c.stored : "[s]\r\n");
        EXPECT_EQ(doc.ReadInteger("s", "k", c.integerDefault), c.integer);
        EXPECT_EQ(doc.ReadBool("s", "k", c.boolDefault), c.boolean);
    }
}

TEST(IniTypedReadTest, StringDefaultOnlyWhenSectionOrKeyIsMissing)
{
    auto doc = IniDocument::FromText("[s]\r\nk=v\r\nempty=\r\n");
    EXPECT_EQ(doc.ReadString("s", "k", "d"), "v");
    EXPECT_EQ(doc.ReadString("s", "empty", "d"), "");
    EXPECT_EQ(doc.ReadString("s", "missing", "d"), "d");
    EXPECT_EQ(doc.ReadString("missing", "k", "d"), "d");
}

// ---------------------------------------------------------------------------
// Writing

TEST(IniWriteTest, EmptyDocumentGivesEmptyText)
{
    // A default-constructed document has no sections, so it writes nothing, not even an empty
    // line.
    EXPECT_EQ(IniDocument().ToText(), "");
    // Comments and lines before any header create no section, so nothing remains to write.
    EXPECT_EQ(IniDocument::FromText("; only a comment\r\nand=before any section\r\n").ToText(), "");
}

TEST(IniWriteTest, RewriteNormalisesLinesAndDropsCommentsAndEmptyLines)
{
    // Mixed LF and CR endings, spaces inside the brackets, padded key and value, and a bare line
    // with a trailing blank.
    auto doc = IniDocument::FromText("; header\n"
                                     "[ First ]\n"
                                     "  key =  value \n"
                                     "\n"
                                     "bare text \n"
                                     "; comment\r"
                                     "[Second]\r"
                                     "x=1");
    // Every line comes out with CRLF and trimmed text, and each section, the last included, ends
    // with one empty line.
    EXPECT_EQ(doc.ToText(), "[First]\r\n"
                            "key=value\r\n"
                            "bare text\r\n"
                            "\r\n"
                            "[Second]\r\n"
                            "x=1\r\n"
                            "\r\n");
}

TEST(IniWriteTest, CanonicalTextSurvivesReadAndWriteUnchanged)
{
    // Large enough that a rewrite cost growing with the square of the entries shows.
    std::string text = "[Big]\r\n";
    // The text is already in ToText's form, so reading and writing it must give the identical
    // bytes.
    for (int i = 0; i < 20000; ++i)
        text += "Key" + std::to_string(i) + "=Value " + std::to_string(i) + "\r\n";
    text += "bare\r\n\r\n[Small]\r\nk=v\r\n\r\n";

    auto doc = IniDocument::FromText(text);
    EXPECT_EQ(doc.ToText(), text);
    // A case-folded lookup of the last key in the 20000-entry section.
    EXPECT_EQ(doc.ReadString("big", "key19999", ""), "Value 19999");
}

// A document with two sections of the same name, an ordinary section
// between them, and assorted entries to be rewritten.
class IniWriteFixture : public testing::Test {
protected:
    // The first [Sec] and [Other] blocks, already in canonical form, so every expected text below
    // can start with them unchanged.
    static constexpr const char* FirstSections = "[Sec]\r\n"
                                                 "key=first\r\n"
                                                 "\r\n"
                                                 "[Other]\r\n"
                                                 "o=1\r\n"
                                                 "\r\n";
    // The later "[sec]" hides "[Sec]". It holds a bare "flag" line and the duplicate keys dup and
    // DUP, and it lacks a closing empty line, so ToText adds one after tail=t.
    IniDocument FDoc = IniDocument::FromText(std::string(FirstSections) +
                                             "[sec]\r\n"
                                             "key=old\r\n"
                                             "flag\r\n"
                                             "dup=1\r\n"
                                             "DUP=2\r\n"
                                             "tail=t\r\n");
};

TEST_F(IniWriteFixture, ReplacesTheEntryInPlaceWithTheProgramsKeySpelling)
{
    // The write goes to the later [sec]. Its header keeps its own spelling, but the rewritten line
    // takes the caller's "Key" in place of "key".
    FDoc.WriteString("SEC", "Key", "new");
    EXPECT_EQ(FDoc.ToText(), std::string(FirstSections) +
                                 "[sec]\r\n"
                                 "Key=new\r\n"
                                 "flag\r\n"
                                 "dup=1\r\n"
                                 "DUP=2\r\n"
                                 "tail=t\r\n"
                                 "\r\n");
    EXPECT_EQ(FDoc.ReadString("sec", "key", ""), "new");
}

TEST_F(IniWriteFixture, ReplacesOnlyTheLastEntryOfADuplicateKey)
{
    // Only the last match, "DUP=2", becomes "Dup=3"; "dup=1" before it is left alone.
    FDoc.WriteInteger("Sec", "Dup", 3);
    EXPECT_EQ(FDoc.ToText(), std::string(FirstSections) +
                                 "[sec]\r\n"
                                 "key=old\r\n"
                                 "flag\r\n"
                                 "dup=1\r\n"
                                 "Dup=3\r\n"
                                 "tail=t\r\n"
                                 "\r\n");
}

TEST_F(IniWriteFixture, AppendsANewKeyAtTheEndOfTheLastSectionOfThatName)
{
    FDoc.WriteString("Sec", "Added", "a");
    // "flag" has no "=", so writing it adds a real entry rather than touching it.
    FDoc.WriteBool("Sec", "flag", true);
    // Both new lines go after tail=t in the order they were written, and before the empty line
    // that closes the section.
    EXPECT_EQ(FDoc.ToText(), std::string(FirstSections) +
                                 "[sec]\r\n"
                                 "key=old\r\n"
                                 "flag\r\n"
                                 "dup=1\r\n"
                                 "DUP=2\r\n"
                                 "tail=t\r\n"
                                 "Added=a\r\n"
                                 "flag=1\r\n"
                                 "\r\n");
}

TEST_F(IniWriteFixture, AppendsANewKeyToAnEarlierSectionBeforeTheNextOne)
{
    // [Other] is not the last section, so "P=2" is inserted after o=1 and before its empty line,
    // and every later line moves down.
    FDoc.WriteString("other", "P", "2");
    EXPECT_EQ(FDoc.ToText(), "[Sec]\r\n"
                             "key=first\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "o=1\r\n"
                             "P=2\r\n"
                             "\r\n"
                             "[sec]\r\n"
                             "key=old\r\n"
                             "flag\r\n"
                             "dup=1\r\n"
                             "DUP=2\r\n"
                             "tail=t\r\n"
                             "\r\n");
}

TEST_F(IniWriteFixture, AppendsANewSectionAfterTheLastOne)
{
    // No section matches, so the first write appends "[New Section]" with the caller's spelling.
    // The second write matches it regardless of case and appends inside it.
    FDoc.WriteInteger("New Section", "n", -5);
    FDoc.WriteString("NEW section", "s", "x");
    EXPECT_EQ(FDoc.ToText(), std::string(FirstSections) +
                                 "[sec]\r\n"
                                 "key=old\r\n"
                                 "flag\r\n"
                                 "dup=1\r\n"
                                 "DUP=2\r\n"
                                 "tail=t\r\n"
                                 "\r\n"
                                 "[New Section]\r\n"
                                 "n=-5\r\n"
                                 "s=x\r\n"
                                 "\r\n");
}

struct WrittenValueCase {
    std::string name;
    // A plain function pointer; the captureless lambdas in the table convert to it.
    void (*write)(IniDocument&);
    std::string line;
};

TEST(IniWriteTest, WritesValuesInTheirPlainForm)
{
    // Integers are written in decimal, including INT32_MIN, and booleans as 1 or 0. Strings are
    // written verbatim: leading and trailing spaces, '=', ';' and quotes are neither trimmed nor
    // escaped.
    const WrittenValueCase cases[] = {
        {"zero", [](IniDocument& d) { d.WriteInteger("s", "k", 0); }, "k=0"},
        {"negative", [](IniDocument& d) { d.WriteInteger("s", "k", -42); }, "k=-42"},
        {"largest", [](IniDocument& d) { d.WriteInteger("s", "k", INT32_MAX); }, "k=2147483647"},
        {"smallest", [](IniDocument& d) { d.WriteInteger("s", "k", INT32_MIN); }, "k=-2147483648"},
        {"true", [](IniDocument& d) { d.WriteBool("s", "k", true); }, "k=1"},
        {"false", [](IniDocument& d) { d.WriteBool("s", "k", false); }, "k=0"},
        {"string as is", [](IniDocument& d) { d.WriteString("s", "k", " a=b;\"c\" "); },
         "k= a=b;\"c\" "},
        {"empty string", [](IniDocument& d) { d.WriteString("s", "k", ""); }, "k="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so the whole text is exactly one section with one line.
        IniDocument doc;
        c.write(doc);
        EXPECT_EQ(doc.ToText(), "[s]\r\n" + c.line + "\r\n\r\n");
    }
}

TEST(IniWriteTest, WrittenValuesReadBack)
{
    IniDocument doc;
    doc.WriteInteger("s", "i", INT32_MIN);
    doc.WriteBool("s", "b", true);
    doc.WriteString("s", "t", "text");
    // Reading back with upper-case names also checks that INT32_MIN survives the trip through
    // text.
    EXPECT_EQ(doc.ReadInteger("S", "I", 0), INT32_MIN);
    EXPECT_TRUE(doc.ReadBool("S", "B", false));
    EXPECT_EQ(doc.ReadString("S", "T", ""), "text");
}

// ---------------------------------------------------------------------------
// Lookups against a slow reference

// The lookup and write rules, done the obvious way: scan for the last section
// of a name and in it for the last entry of a key.
class ReferenceIni {
public:
    // Appends even when the name already exists, as duplicate sections stay in the parsed text.
    void AddSection(const std::string& name) { FSections.push_back({name, {}}); }
    // Adds to the last section, so AddSection must have been called at least once before.
    void AddLine(const std::string& key, const std::string& value, bool hasValue)
    {
        FSections.back().entries.push_back({key, value, hasValue});
    }

    // Finds the value of the last key-bearing entry in the last section of that name, or nothing,
    // with the same folding as IniDocument.
    std::optional<std::string> Find(const std::string& section, const std::string& key)
    {
        const Entry* entry = LastEntry(section, key);
        return entry ? std::optional(entry->value) : std::nullopt;
    }

    // Mirrors WriteString. It uses the last section of the name or appends a new one, then
    // replaces the last matching entry in place, taking the caller's key spelling, or else appends
    // the entry to that section.
    void Write(const std::string& section, const std::string& key, const std::string& value)
    {
        Section* found = LastSection(section);
        if (!found) {
            AddSection(section);
            // The pointer is taken only after AddSection, since push_back may reallocate
            // FSections.
            found = &FSections.back();
        }
        if (Entry* entry = LastEntry(section, key)) {
            *entry = {key, value, true};
            return;
        }
        found->entries.push_back({key, value, true});
    }

    // Builds the canonical form ToText is expected to produce: the header, one line per entry, and
    // an empty line after each section.
    std::string Text() const
    {
        std::string text;
        for (const Section& section : FSections) {
            text += "[" + section.name + "]\r\n";
            for (const Entry& entry : section.entries)
                text += (entry.hasValue ? entry.key + "=" : "") + entry.value + "\r\n";
            text += "\r\n";
        }
        return text;
    }

private:
    struct Entry {
        std::string key, value;
        bool hasValue;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    // Folds A-Z only, so high bytes such as the two in RandomName's list stay distinct.
    static bool Same(const std::string& a, const std::string& b)
    {
        auto lower = [](std::string text) {
            for (char& c : text)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return text;
        };
        return lower(a) == lower(b);
    }

    Section* LastSection(const std::string& name)
    {
        // Scans from the end so the last section of a name wins, as in IniDocument.
        for (size_t i = FSections.size(); i > 0; --i)
            if (Same(FSections[i - 1].name, name))
                return &FSections[i - 1];
        return nullptr;
    }

    Entry* LastEntry(const std::string& section, const std::string& key)
    {
        Section* found = LastSection(section);
        if (!found)
            return nullptr;
        for (size_t i = found->entries.size(); i > 0; --i) {
            Entry& entry = found->entries[i - 1];
            // Bare lines are skipped, so they never match, not even the empty key.
            if (entry.hasValue && Same(entry.key, key))
                return &entry;
        }
        return nullptr;
    }

    // Sections in text order. AddSection invalidates Section and Entry pointers into it.
    std::vector<Section> FSections;
};

// Names from a small set that differ in letter case only, so that sections
// and keys repeat often.
std::string RandomName(std::mt19937& random)
{
    // Case variants and two high bytes that differ only outside ASCII, so repeats and near-misses
    // both happen often.
    static const char* const names[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "\xC4", "\xE4"};
    return names[random() % std::size(names)];
}

// A text of `sections` sections of `lines` lines each, with names from the
// small set and every fifth line without "=", given to the reference too.
std::string RandomText(std::mt19937& random, ReferenceIni& reference, int sections, int lines)
{
    std::string text;
    for (int s = 0; s < sections; ++s) {
        std::string section = RandomName(random);
        reference.AddSection(section);
        text += "[" + section + "]\r\n";
        for (int e = 0; e < lines; ++e) {
            std::string key = RandomName(random);
            std::string value = std::to_string(random() % 100);
            bool bare = random() % 5 == 0;
            // A bare line keeps its text in value with hasValue false, matching how Text() prints
            // it and how IniDocument keeps it.
            reference.AddLine(bare ? "" : key, bare ? key : value, !bare);
            text += bare ? key + "\r\n" : key + "=" + value + "\r\n";
        }
    }
    return text;
}

// Reads, and writes half the time, names from the small set in both.
void ReadAndWriteAtRandom(std::mt19937& random, IniDocument& doc, ReferenceIni& reference, int steps)
{
    for (int step = 0; step < steps; ++step) {
        std::string section = RandomName(random);
        std::string key = RandomName(random);
        // About half the steps write before they read, so the check that follows sees fresh writes
        // as well as old entries.
        if (random() % 2) {
            std::string value = "w" + std::to_string(step);
            doc.WriteString(section, key, value);
            reference.Write(section, key, value);
        }
        // ASSERT_EQ returns only from this helper on the first mismatch; the calling test then
        // goes on to its own checks.
        ASSERT_EQ(doc.FindValue(section, key), reference.Find(section, key)) << section << " " << key;
    }
}

TEST(IniLookupTest, ReadsAndWritesAgreeWithAPlainScan)
{
    // A fixed seed makes any failing round repeat exactly.
    std::mt19937 random(12);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // A document with repeated sections, repeated keys and bare lines.
        ReferenceIni reference;
        // Four sections of six lines, drawn from nine names, give repeated sections and keys in
        // most rounds.
        auto doc = IniDocument::FromText(RandomText(random, reference, 4, 6));
        ReadAndWriteAtRandom(random, doc, reference, 40);
        EXPECT_EQ(doc.ToText(), reference.Text());

        // A copy goes on by itself; the original stays as it was.
        IniDocument copy = doc;
        copy.WriteString("new", "k", "v");
        copy.WriteString("a", "b", "changed");
        EXPECT_EQ(copy.FindValue("A", "B"), "changed");
        EXPECT_EQ(copy.FindValue("NEW", "K"), "v");
        // The reference was not told about the copy's writes, so doc must still match it exactly.
        EXPECT_EQ(doc.ToText(), reference.Text());
    }
}

// Thousands of hidden sections and entries and of lines without "=", enough
// that the document merges what no read reaches into runs, again and again:
// every later read and write still agrees with the plain scan, and the text
// written back is the same.
TEST(IniLookupTest, MergingWhatNoReadReachesChangesNoReadAndNoWrittenByte)
{
    std::mt19937 random(27);
    // Many one-line sections, a few 5000-line sections, and a middle shape, each read and
    // rewritten against the reference.
    const std::pair<int, int> shapes[] = {{5000, 1}, {3, 5000}, {400, 40}};
    for (const auto& [sections, lines] : shapes) {
        SCOPED_TRACE(std::to_string(sections) + " sections of " + std::to_string(lines) + " lines");
        ReferenceIni reference;
        auto doc = IniDocument::FromText(RandomText(random, reference, sections, lines));
        // Checked before any read, so the parsed text alone must already round-trip.
        EXPECT_EQ(doc.ToText(), reference.Text());
        ReadAndWriteAtRandom(random, doc, reference, 200);
        EXPECT_EQ(doc.ToText(), reference.Text());
    }
}

// A save writes its keys into many sections in turn, as the album's photos
// go to three sections one after another: sections grow that are not the
// last, past the size where their keys get an index, while the lines of
// others move; every read and the written text still agree with the plain
// scan.
TEST(IniLookupTest, WritesIntoManySectionsInTurnChangeNoOtherLine)
{
    std::mt19937 random(41);
    ReferenceIni reference;
    std::string text;
    constexpr int kSections = 400;
    for (int s = 0; s < kSections; ++s) {
        // Every third section is spelled with "S", and the writes below use "s", so those writes
        // land in sections whose header keeps the other case.
        const std::string section = (s % 3 ? "s" : "S") + std::to_string(s);
        reference.AddSection(section);
        text += "[" + section + "]\r\n";
        // Section s gets s % 4 entries, k0, k7 and k14. The writes of keys 0, 7 and 14 replace
        // these in place, and "k7" becomes "K7" because odd keys are written with "K".
        for (int e = 0; e < s % 4; ++e) {
            const std::string key = "k" + std::to_string(e * 7);
            reference.AddLine(key, "old", true);
            text += key + "=old\r\n";
        }
        // Every fifth section also gets a bare line, which writes must step around.
        if (s % 5 == 0) {
            reference.AddLine("", "bare", false);
            text += "bare\r\n";
        }
    }
    auto doc = IniDocument::FromText(text);
    ASSERT_EQ(doc.ToText(), reference.Text());
    // Each of the 24 rounds writes one key into all 400 sections, so every section but the last
    // grows in the middle of the text.
    for (int key = 0; key < 24; ++key) {
        for (int s = 0; s < kSections; ++s) {
            const std::string section = "s" + std::to_string(s);
            const std::string name = (key % 2 ? "K" : "k") + std::to_string(key);
            // Values get 0 to 2 extra 'v's, so replaced lines change length.
            const std::string value = std::string(random() % 3, 'v') + std::to_string(key);
            doc.WriteString(section, name, value);
            reference.Write(section, name, value);
        }
        // A probe through the "S" spelling with keys up to k29, some of which are never written,
        // so both hits and misses are checked.
        const std::string section = "S" + std::to_string(random() % kSections);
        const std::string name = "k" + std::to_string(random() % 30);
        ASSERT_EQ(doc.FindValue(section, name), reference.Find(section, name)) << section << " " << name;
    }
    EXPECT_EQ(doc.ToText(), reference.Text());
    // A section written after all that moving is read whole.
    for (int key = 0; key < 24; ++key)
        EXPECT_EQ(doc.FindValue("s399", "k" + std::to_string(key)), reference.Find("s399", "k" + std::to_string(key)));
}

// The name hash is SipHash-2-4: the published test vectors for the key
// 00 01 .. 0F and the messages 00, 00 01, .. (no upper-case letters there).
// Names equal without regard to ASCII case hash alike, and only those.
TEST(NameHashTest, IsSipHashOfTheNameWithAsciiLettersLowered)
{
    const NameHashKey key{0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull};
    const std::pair<std::size_t, std::uint64_t> vectors[] = {
        {0, 0x726fdb47dd0e0e31ull}, {1, 0x74f839c593dc67fdull}, {7, 0xab0200f58b01d137ull},
        {8, 0x93f5f5799a932462ull}, {15, 0xa129ca6149be45e5ull},
    };
    // The message is the bytes 0 to 15. Each vector hashes a prefix of the given length; lengths
    // 7, 8 and 15 fall on either side of an 8-byte block boundary.
    std::string message;
    for (int i = 0; i < 16; ++i)
        message += static_cast<char>(i);
    for (const auto& [length, hash] : vectors)
        EXPECT_EQ(HashName(std::string_view(message).substr(0, length), key), hash) << length;

    // Every byte beside its ASCII-lowered self, at every place in a word.
    auto lowered = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); };
    // Every byte value at positions 0, 3, 7, 8 and 12 of a 13-byte word, covering the first full
    // 8-byte block and the 5-byte tail.
    for (int c = 0; c < 256; ++c) {
        for (std::size_t at : {0, 3, 7, 8, 12}) {
            std::string name(13, 'q');
            std::string lower = name;
            name[at] = static_cast<char>(c);
            lower[at] = lowered(static_cast<unsigned char>(c));
            // An upper-case ASCII letter must hash like its lower-case form; any other byte is
            // compared with itself.
            EXPECT_EQ(HashName(name, key), HashName(lower, key)) << c << " at " << at;
            // Upper-case letters and 'q' skip the next check. For every other byte, a word holding
            // it must hash differently from the all-'q' word, high bytes included.
            if (lowered(static_cast<unsigned char>(c)) != static_cast<char>(c) || c == 'q')
                continue;
            name[at] = 'q';
            EXPECT_NE(HashName(name, key), HashName(lower, key)) << c << " at " << at;
        }
    }
}

// ---------------------------------------------------------------------------
// Counts of numbered records

TEST(IniCountTest, CountsTheNumberedNamesThatAReadReaches)
{
    // [p] hides [P]. In [p], Photo0 and photo1/PHOTO1 give the numbers 0 and 1. Photo007, the
    // non-numeric suffixes and the bare Photo6 give none, so the count is 2. Among the sections,
    // Scheme0 and scheme1/Scheme1 give 0 and 1, and the rest are rejected.
    auto doc = IniDocument::FromText("[P]\r\nPhoto0=gone\r\n"
                                     "[p]\r\n"
                                     "Photo0=a\r\n"
                                     "photo1=b\r\n"
                                     "PHOTO1=c\r\n"   // hides the one before
                                     "Photo007=d\r\n" // never asked for: the reader writes 7
                                     "Photo=x\r\nPhotoX=x\r\nPhoto-2=x\r\nPhoto 3=x\r\nPhoto4x=x\r\nMyPhoto5=x\r\n"
                                     "Photo6\r\n" // no "=": not an entry
                                     "[Scheme0]\r\n[scheme1]\r\n[Scheme1]\r\n[SchemeA]\r\n[Scheme]\r\n[Scheme-1]\r\n");
    // The hidden [P]'s Photo0 adds nothing, since only the last section of the name is read.
    EXPECT_EQ(doc.CountNumberedKeys("P", "Photo", 100), 2u);
    EXPECT_EQ(doc.CountNumberedKeys("Missing", "Photo", 100), 0u);
    EXPECT_EQ(doc.CountNumberedSections("Scheme", 100), 2u);
}

// A read asks for the prefix and the number as the program writes it, and
// only below the count: every other number is no record the read reaches.
TEST(IniCountTest, OnlyNumbersAsWrittenAndBelowTheLimitCount)
{
    struct Case {
        const char* key;
        std::size_t below;
        bool counted;
    };
    // A number counts only in plain decimal: no leading zero except "0" itself, no sign, and
    // strictly below the limit. "Photo2147483646" counts below 2147483647 but "Photo2147483647"
    // does not, and a 20-digit number is not counted even below SIZE_MAX.
    const Case cases[] = {
        {"Photo0", 1, true},          {"Photo0", 0, false},          {"Photo9", 10, true},
        {"Photo10", 10, false},       {"Photo00", 100, false},       {"Photo07", 100, false},
        {"Photo0007", 10000, false},  {"Photo2147483646", 2147483647, true},
        {"Photo2147483647", 2147483647, false}, {"Photo99999999999999999999", SIZE_MAX, false},
        {"photo5", 6, true},          {"Photo+5", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " below " + std::to_string(c.below));
        // Each case is checked twice, once as a key and once as a section name.
        auto entry = IniDocument::FromText("[P]\r\n" + std::string(c.key) + "=x\r\n");
        EXPECT_EQ(entry.CountNumberedKeys("P", "Photo", c.below), c.counted ? 1u : 0u);
        auto section = IniDocument::FromText("[" + std::string(c.key) + "]\r\n");
        EXPECT_EQ(section.CountNumberedSections("Photo", c.below), c.counted ? 1u : 0u);
    }
}

TEST(IniCountTest, ARecordCountIsBoundedByTheRecordsPresentOrAThousand)
{
    struct Case {
        const char* stored; // nullptr: no entry
        std::size_t present;
        std::size_t records;
    };
    // From the cases, the result is the stored count capped at the larger of the callback's answer
    // and 1000. "5000" with 2000 present gives 2000, "2000000000" with none present gives 1000,
    // and "3" with none present stays 3. A missing or negative count gives 0.
    const Case cases[] = {
        {nullptr, 5000, 0}, {"-3", 5000, 0},      {"0", 0, 0},           {"3", 0, 3},
        {"2000000000", 0, 1000}, {"1001", 1000, 1000}, {"5000", 2000, 2000}, {"1500", 2000, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " / " + std::to_string(c.present));
        auto doc = IniDocument::FromText(c.stored ? "[S]\r\nCount=" + std::string(c.stored) + "\r\n" : "[S]\r\n");
        // The callback ignores its argument and reports the case's number of records present.
        EXPECT_EQ(doc.ReadRecordCount("S", "Count", [&](std::size_t) { return c.present; }), c.records);
    }
}

// ---------------------------------------------------------------------------
// Files

class IniFileTest : public testing::Test {
protected:
    // A fresh folder for each test, so files from one test never meet another.
    TempDir FDir;
};

TEST_F(IniFileTest, OpenOfAMissingFileGivesAnEmptyDocumentForThatPath)
{
    std::string path = FDir.File("missing.ini");
    // Open on a missing path gives an empty document that still remembers the path for UpdateFile,
    // and does not create the file.
    auto doc = IniDocument::Open(path);
    EXPECT_EQ(doc.Path(), path);
    EXPECT_EQ(doc.ToText(), "");
    EXPECT_FALSE(doc.SectionExists("any"));
    EXPECT_FALSE(FDir.Exists("missing.ini"));
}

TEST_F(IniFileTest, OpenReadsAnExistingFile)
{
    // The file uses LF only and holds a comment, a padded key and a hex count, so parsing is the
    // same as for FromText.
    FDir.Write("album.ini", "; saved by hand\n[Album]\nTitle = Summer\nCount=$0A\n");
    auto doc = IniDocument::Open(FDir.File("album.ini"));
    EXPECT_EQ(doc.ReadString("album", "title", ""), "Summer");
    EXPECT_EQ(doc.ReadInteger("album", "count", 0), 10);
}

TEST_F(IniFileTest, UpdateFileWritesExactBytesThatOpenReadsBack)
{
    std::string path = FDir.File("album.ini");
    {
        auto doc = IniDocument::Open(path);
        // High bytes in the value must be written byte for byte.
        doc.WriteString("Album", "Title", "Summer \xE9t\xE9");
        doc.WriteInteger("Album", "Count", -3);
        doc.WriteBool("Options", "Frames", true);
        // The inner scope ends before the file is checked, so that check and the reopen below see
        // only what UpdateFile wrote.
        doc.UpdateFile();
    }
    // Exact bytes on disk: CRLF line ends and one empty line after each section.
    EXPECT_EQ(FDir.Read("album.ini"), "[Album]\r\nTitle=Summer \xE9t\xE9\r\nCount=-3\r\n\r\n"
                                      "[Options]\r\nFrames=1\r\n\r\n");

    auto doc = IniDocument::Open(path);
    EXPECT_EQ(doc.ReadString("album", "title", ""), "Summer \xE9t\xE9");
    EXPECT_EQ(doc.ReadInteger("album", "count", 0), -3);
    EXPECT_TRUE(doc.ReadBool("options", "frames", false));
}

TEST_F(IniFileTest, UpdateFileReplacesTheWholeFile)
{
    // Only what the document holds is written, so the comment is gone afterwards.
    FDir.Write("a.ini", "[s]\r\nk=1\r\n; a long comment that must not survive the rewrite\r\n");
    auto doc = IniDocument::Open(FDir.File("a.ini"));
    doc.WriteInteger("s", "k", 2);
    doc.UpdateFile();
    EXPECT_EQ(FDir.Read("a.ini"), "[s]\r\nk=2\r\n\r\n");
}

TEST_F(IniFileTest, UpdateFileRefusesATextThatOpenWouldNotReadAndLeavesTheOldFile)
{
    const std::string path = FDir.File("big.ini");
    FDir.Write("big.ini", "[S]\r\nk=old\r\n\r\n");
    // "[S]", "k=" and three line ends around the value.
    const std::size_t around = 3 + 2 + 2 + 2 + 2;
    // The first size gives a text of exactly kMaxDocumentBytes and the second one byte more.
    for (const std::size_t valueSize : {zendrik::files::kMaxDocumentBytes - around,
                                        zendrik::files::kMaxDocumentBytes - around + 1}) {
        auto doc = IniDocument::Open(path);
        doc.WriteString("S", "k", std::string(valueSize, 'v'));
        // The text at the limit must be written and must open again. The file is then reset so the
        // oversized case starts from the small file.
        if (valueSize + around <= zendrik::files::kMaxDocumentBytes) {
            doc.UpdateFile();
            EXPECT_EQ(IniDocument::Open(path).ReadString("S", "k", "").size(), valueSize) << "the largest text opens again";
            FDir.Write("big.ini", "[S]\r\nk=old\r\n\r\n");
            continue;
        }
        try {
            doc.UpdateFile();
            ADD_FAILURE() << "written";
        } catch (const zendrik::files::FileError& error) {
            // The message holds the path and the reason.
            EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + path + "\". File too large");
        }
        // The refused write leaves the earlier file byte for byte as it was.
        EXPECT_EQ(FDir.Read("big.ini"), "[S]\r\nk=old\r\n\r\n");
    }
}

TEST_F(IniFileTest, UpdateFileFailsInAMissingFolder)
{
    // Opening a path inside a missing folder succeeds; only UpdateFile fails.
    auto doc = IniDocument::Open(FDir.File("no such folder/a.ini"));
    doc.WriteString("s", "k", "v");
    EXPECT_THROW(doc.UpdateFile(), zendrik::files::FileError);
}

TEST_F(IniFileTest, UpdateFileFailsWhenThePathIsAFolder)
{
    // FromText with a path argument, here the temp folder itself, so the write must fail because
    // the path names a folder.
    auto doc = IniDocument::FromText("[s]\r\nk=v\r\n", FDir.Str());
    EXPECT_THROW(doc.UpdateFile(), zendrik::files::FileError);
}

} // namespace
