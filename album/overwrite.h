#pragma once

#include "albumclasses.h"
#include "files.h"

#include <string>
#include <string_view>

// The rule every writer of the generated site follows before it writes a
// file (main.css excepted): ask about an existing file unless an answer for
// the whole phase was given, then write only as the answers allow.

namespace zendrik {

// The question about the existing file at `path`; `opening` names the kind of
// file and ends in the quote before the path, e.g. "The page '".
std::string OverwriteQuestion(std::string_view opening, const std::string& path);

// True when the file `name` in `folder` is to be written. `question` is asked
// when the file exists and neither phase-wide answer is set; Yes to All and No
// to All set `overwriteAll` and `skipAll` for the rest of the phase.
bool MayWrite(const files::Folder& folder, const std::string& name, const std::string& question,
              bool& overwriteAll, bool& skipAll, OverwritePrompt& prompt);

} // namespace zendrik
