#pragma once

// The one value by which the three programs differ: the 8-bit character set
// their strings are kept in and their pages declare. Each program links one
// variant of buildcharset.cpp, chosen by a compile definition.

namespace zendrik {

struct BuildCharset {
    const char* pageCharset; // as declared in generated pages, e.g. "iso-8859-1"
    const char* iconvName;   // the same set as iconv names it
};

const BuildCharset& TheBuildCharset();

} // namespace zendrik
