#pragma once

#include <string>

namespace zendrik {

// What a tip shows when the tips file cannot give one.
inline constexpr const char* kDefaultTipText = "Error loading tips.";

// The Tip of the Day source: the numbered tips of "tips.ini", read anew for
// every tip; only their number is read once.
class TTips {
public:
    // fileName is the tips file's path in the code page; CurrentTip the index
    // of the tip shown last (-1 when none was ever shown).
    TTips(const std::string& fileName, int CurrentTip);

    // The text of the tip after the current one, wrapping to the first; the
    // default text when the file holds no such tip or cannot be read.
    std::string NextTip();
    int GetCurrentTip() const { return FCurrent; }

private:
    std::string FFileName;
    int FCount = 0;
    int FCurrent = 0;
};

} // namespace zendrik
