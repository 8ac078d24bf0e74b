/*
 * Builds the overwrite question and decides, file by file, whether a writer may write. The prompt
 * is asked only about an existing file while no phase-wide answer is set. Yes to All and No to All
 * are kept in the caller's flags for the rest of the phase.
 */
#include "overwrite.h"

#include "files.h"

namespace zendrik {

std::string OverwriteQuestion(std::string_view opening, const std::string& path)
{
    return std::string(opening) + path + "' already exists. Would you like to overwrite it?";
}

bool MayWrite(const files::Folder& folder, const std::string& name, const std::string& question,
              bool& overwriteAll, bool& skipAll, OverwritePrompt& prompt)
{
    bool answer = true;
    if (!overwriteAll && !skipAll && files::FileExists(folder, name)) {
        switch (prompt.Ask(question)) {
        case OverwriteAnswer::Yes:
        // A closed prompt counts as Yes, so the existing file is written.
        case OverwriteAnswer::Closed:
            break;
        case OverwriteAnswer::No:
            answer = false;
            break;
        case OverwriteAnswer::NoToAll:
            answer = false;
            skipAll = true;
            break;
        case OverwriteAnswer::YesToAll:
            overwriteAll = true;
            break;
        }
    }
    // skipAll outweighs everything, even a Yes to this file. A missing file, or one under
    // overwriteAll, is written.
    return (answer || overwriteAll) && !skipAll;
}

} // namespace zendrik
