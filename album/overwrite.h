#pragma once

#include "albumclasses.h"

#include <string>

// The rule every writer of the generated site follows before it writes a
// file (main.css excepted): ask about an existing file unless an answer for
// the whole phase was given, then write only as the answers allow.

namespace zendrik {

// True when the file at `path` is to be written. `question` is asked when the
// file exists and neither phase-wide answer is set; Yes to All and No to All
// set `overwriteAll` and `skipAll` for the rest of the phase.
bool MayWrite(const std::string& path, const std::string& question, bool& overwriteAll,
              bool& skipAll, OverwritePrompt& prompt);

} // namespace zendrik
