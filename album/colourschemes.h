#pragma once

#include "albumclasses.h"

#include <string>
#include <vector>

// Named sets of the four site colours, kept in "schemes.ini" beside the
// program and shared by every album. The file is read and written whole, so
// whatever else it holds survives a save.

namespace zendrik {

struct TColourScheme {
    std::string Name = "Untitled Scheme";
    TColor Page = 0xFFFFFF;
    TColor Text = 0;
    TColor Link = 0xFF0000;
    TColor HLink = 0x0000FF;
};

class TColourSchemes {
public:
    // `fileName` is the full path of the schemes file; the list starts empty.
    explicit TColourSchemes(std::string fileName);

    // Appends the file's schemes to the list; a missing file adds nothing.
    // A scheme counted in "NumSchemes" whose section is missing gets the
    // default name and colours.
    void Load();

    // Writes "NumSchemes" and every scheme into the file, keeping whatever
    // else the file holds, older sections beyond the count included.
    void Save() const;

    std::vector<TColourScheme>& Schemes() { return FSchemes; }
    const std::vector<TColourScheme>& Schemes() const { return FSchemes; }
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    std::vector<TColourScheme> FSchemes;
};

} // namespace zendrik
