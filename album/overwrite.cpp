#include "overwrite.h"

#include "files.h"

namespace zendrik {

bool MayWrite(const std::string& path, const std::string& question, bool& overwriteAll,
              bool& skipAll, OverwritePrompt& prompt)
{
    bool answer = true;
    if (!overwriteAll && !skipAll && files::FileExists(path)) {
        switch (prompt.Ask(question)) {
        case OverwriteAnswer::Yes:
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
    return (answer || overwriteAll) && !skipAll;
}

} // namespace zendrik
