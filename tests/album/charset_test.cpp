// Compiled once per program: each links its own character set, named by
// ZENDRIK_EXPECTED_CHARSET, and both page kinds must declare it.

#include "albumclasses.h"
#include "buildcharset.h"
#include "fixtures.h"

#include <gtest/gtest.h>

using namespace zendrik;

namespace {

const std::string kContentType =
    R"(   <meta http-equiv="Content-Type" content="text/html; charset=)" ZENDRIK_EXPECTED_CHARSET R"(" />)";

class PageCharset : public SiteTest {};

TEST_F(PageCharset, IsDeclaredByPhotoPagesAndIndexPages)
{
    ASSERT_STREQ(TheBuildCharset().pageCharset, ZENDRIK_EXPECTED_CHARSET);
    AddPhoto("Photo");
    RunImagePhase();
    RunPagePhase(TGlobalSettings(dir.Str() + "/"));

    for (const std::string& page : {ReadPhotoFile("photo1.html"), ReadAlbumFile("index.html")}) {
        std::vector<std::string> lines = PageLines(page);
        ASSERT_GT(lines.size(), 5u);
        EXPECT_EQ(lines[4], kContentType) << "ended CR LF, like every line but the last";
        EXPECT_EQ(lines[5].substr(0, 23), R"(   <meta http-equiv="Ge)");
    }
}

} // namespace
