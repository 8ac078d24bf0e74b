#include "tips.h"

#include "files.h"
#include "inifile.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace zendrik {

namespace {

// The tips file is read with a buffer of 2048 characters, terminator included.
constexpr size_t kMaxTipLength = 2047;

// A tips file that cannot be read (a pipe or device in its place, say)
// holds no tips, as a missing one does: every tip is the default text.
IniDocument ReadTips(const std::string& fileName)
{
    try {
        return IniDocument::Open(fileName);
    } catch (const files::FileError&) {
        return {};
    }
}

} // namespace

TTips::TTips(const std::string& fileName, int CurrentTip) : FFileName(fileName)
{
    try {
        const IniDocument tips = ReadTips(FFileName);
        std::optional<std::string> count = tips.FindValue("Info", "Count");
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

        const IniDocument tips = ReadTips(FFileName);
        std::string tip = tips.ReadString("Tips", "Tip" + std::to_string(FCurrent),
                                          kDefaultTipText);
        if (tip.size() > kMaxTipLength)
            tip.resize(kMaxTipLength);
        return tip;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zendrik
