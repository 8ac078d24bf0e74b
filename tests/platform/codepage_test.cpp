#include "codepage.h"

#include <gtest/gtest.h>

using namespace zendrik;

namespace {

// These tests run in the Latin-1 program's code page.
TEST(CodePage, EveryByteHasAUtf8FormAndComesBack)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    std::string utf8 = codepage::ToUtf8(all);
    EXPECT_EQ(utf8.size(), 127u + 2 * 128u);
    EXPECT_EQ(codepage::FromUtf8(utf8), all);
    EXPECT_EQ(codepage::FromUtf8Exact(utf8), all);
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks)
{
    struct Case {
        const char* utf8;
        const char* latin1;
        bool exact;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xE9", true},                  // é is in Latin-1
        {"\xE2\x82\xAC 5", "? 5", false},                 // the euro sign is not
        {"\xF0\x9F\x93\xB7 photo", "? photo", false},     // a camera, four bytes
        {"bad \xFF byte", "bad ? byte", false},             // not UTF-8 at all
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?", false}, // Łódź
        // Sequences cut short: only their own bytes become "?", never the
        // characters after them.
        {"\xC3" "A", "?A", false},
        {"\xE2\x82" "AB", "?AB", false},
        {"a\xF0\x9F" "xyz", "a?xyz", false},
        {"\xF0\x9F\x93\xC3\xA9", "?\xE9", false},
        {"end \xE2\x82", "end ?", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codepage::FromUtf8(c.utf8), c.latin1) << c.utf8;
        EXPECT_EQ(codepage::FromUtf8Exact(c.utf8).has_value(), c.exact) << c.utf8;
    }
    EXPECT_EQ(codepage::FromUtf8Exact("\xE2\x82\xAC"), std::nullopt);
    EXPECT_EQ(codepage::FromUtf8Exact("plain"), "plain");
}

} // namespace
