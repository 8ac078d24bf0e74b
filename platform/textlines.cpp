#include "textlines.h"

#include "files.h"

namespace zendrik::textlines {

std::vector<std::string> Split(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one line end, not a line end followed by an empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
        start = i;
    }
    // Text after the last line end is a line of its own; a line end at the
    // very end closes the last line without opening an empty one.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string Join(const std::vector<std::string>& lines)
{
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> Load(const std::string& path)
{
    return Split(files::ReadWholeFile(path));
}

void Save(const std::string& path, const std::vector<std::string>& lines)
{
    files::ReplaceFile(path, Join(lines));
}

} // namespace zendrik::textlines
