#include "tips.h"

#include "files.h"
#include "inifile.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

namespace zendrik {

namespace {

// The tips file is read with a buffer of 2048 characters, terminator included.
constexpr size_t kMaxTipLength = 2047;

// One value of the tips file, read anew each time: the file is scanned for
// it and nothing else is kept, so a file of millions of sections costs only
// its bytes. A tips file that cannot be read (a pipe or device in its place,
// say) holds no tips, as a missing one does: every tip is the default text.
std::optional<std::string> ReadTipsValue(const std::string& fileName, std::string_view section,
                                         std::string_view key)
{
    try {
        if (!files::FileExists(fileName))
            return std::nullopt;
        return IniDocument::FindValueInText(files::ReadWholeFile(fileName), section, key);
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

} // namespace

TTips::TTips(const std::string& fileName, int CurrentTip) : FFileName(fileName)
{
    try {
        std::optional<std::string> count = ReadTipsValue(FFileName, "Info", "Count");
        FCount = count ? ParseInteger(*count, /*allowBareX*/ true).value_or(0) : 0;
        FCurrent = CurrentTip;
    } catch (const std::exception&) {
        // No tips: every fetch shows the default text; nothing is reported.
    }
}

std::string TTips::NextTip()
{
    try {
        // In 64 bits, so that an index or count at the ends of the range
        // wraps to the first tip instead of overflowing.
        int64_t next = int64_t{FCurrent} + 1;
        if (next > int64_t{FCount} - 1)
            next = 0;
        FCurrent = static_cast<int>(next);

        std::string tip = ReadTipsValue(FFileName, "Tips", "Tip" + std::to_string(FCurrent))
                              .value_or(kDefaultTipText);
        if (tip.size() > kMaxTipLength)
            tip.resize(kMaxTipLength);
        return tip;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zendrik
