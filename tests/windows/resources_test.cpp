// What ships with the programs: the pictures in the resource file, and the
// tips and the help beside the programs.

#include "inifile.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

using namespace zendrik;

namespace {

// True when the picture has something drawn in it.
bool HasOpaquePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

TEST(Pictures, EveryIconAndGlyphRenders)
{
    const char* names[] = {
        ":/icons/zendrik.svg",          ":/icons/tip.svg",
        ":/icons/toolbar/new.svg",      ":/icons/toolbar/open.svg",
        ":/icons/toolbar/help.svg",     ":/icons/toolbar/about.svg",
        ":/icons/toolbar/save.svg",     ":/icons/toolbar/generate.svg",
        ":/icons/photo/movedown.svg",   ":/icons/photo/moveup.svg",
        ":/icons/photo/remove.svg",     ":/icons/photo/add.svg",
    };
    for (const char* name : names) {
        // Through the image plugin, as a QPixmap or QImage loads it...
        QImageReader reader(name);
        reader.setScaledSize(QSize(16, 16));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
        EXPECT_TRUE(HasOpaquePixels(image)) << name;
        // ...and through the icon engine, as tool bars draw it.
        const QPixmap glyph = QIcon(name).pixmap(16, 16);
        ASSERT_FALSE(glyph.isNull()) << name;
        EXPECT_TRUE(HasOpaquePixels(glyph.toImage())) << name;
    }
}

TEST(Pictures, TheApplicationCarriesItsIcon)
{
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
}

TEST(TipsFile, HasAsManyOneLineTipsAsItsCountSays)
{
    const IniDocument tips = IniDocument::Open(ZENDRIK_TEST_DATA "/../../resources/tips.ini");
    const int count = tips.ReadInteger("Info", "Count", 0);
    ASSERT_GE(count, 10);
    for (int i = 0; i < count; ++i) {
        const std::string key = "Tip" + std::to_string(i);
        const std::optional<std::string> tip = tips.FindValue("Tips", key);
        ASSERT_TRUE(tip.has_value()) << key;
        EXPECT_GE(tip->size(), 20u) << key;
        EXPECT_LE(tip->size(), 2047u) << key;
        // Plain ASCII reads the same in every code page of the three programs.
        for (char c : *tip)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F)
                << key << ": byte " << int(static_cast<unsigned char>(c));
    }
    EXPECT_FALSE(tips.FindValue("Tips", "Tip" + std::to_string(count)).has_value())
        << "more tips than the count";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Help, IsBesideTheProgramsAsItsSourcesAre)
{
    const std::filesystem::path sources = ZENDRIK_TEST_DATA "/../../resources/help";
    const std::filesystem::path installed = ZENDRIK_PROGRAM_DIR "/help";
    // The first page, and the page the wizard's Done page opens.
    for (const char* page : {"index.html", "upload.html"})
        EXPECT_TRUE(std::filesystem::is_regular_file(installed / page)) << page;
    for (const auto& entry : std::filesystem::directory_iterator(sources)) {
        const std::filesystem::path copy = installed / entry.path().filename();
        EXPECT_EQ(ReadFile(copy), ReadFile(entry.path())) << copy;
    }
}

TEST(Help, EveryLinkStyleAndPictureOfAPageIsThere)
{
    const std::filesystem::path help = ZENDRIK_PROGRAM_DIR "/help";
    const std::regex reference(R"re((?:href|src)="([^"]*)")re");
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(help)) {
        if (entry.path().extension() != ".html")
            continue;
        ++pages;
        const std::string text = ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
            std::string target = (*it)[1];
            target = target.substr(0, target.find('#'));
            // Addresses on the web are the browser's business.
            if (target.empty() || target.find(':') != std::string::npos)
                continue;
            EXPECT_TRUE(std::filesystem::is_regular_file(help / target))
                << entry.path().filename() << " refers to " << target;
        }
    }
    EXPECT_GE(pages, 2);
}

} // namespace
