#pragma once

#include "files.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zendrik::files {

// A document is never written that its reader would refuse: the user could
// then neither open nor save it again under its name. Throws FileError, e.g.
// Cannot write file "/srv/a.alb". File too large
// before anything is written, so the old file stays as it was.
inline void CheckDocumentSize(std::string_view path, std::uint64_t bytes)
{
    if (bytes > kMaxDocumentBytes)
        throw FileError("Cannot write file \"" + std::string(path) + "\". File too large");
}

} // namespace zendrik::files
