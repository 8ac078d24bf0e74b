#include "textlines.h"

#include "files.h"

namespace zendrik::textlines {

std::optional<std::string_view> LineReader::Next()
{
    // A line end at the very end closes the last line without opening an
    // empty one.
    if (FRest.empty())
        return std::nullopt;
    const size_t end = FRest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        std::string_view line = FRest;
        FRest = {};
        return line;
    }
    std::string_view line = FRest.substr(0, end);
    // CR LF is one line end, not a line end followed by an empty line.
    const bool crLf = FRest[end] == '\r' && end + 1 < FRest.size() && FRest[end + 1] == '\n';
    FRest.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

std::vector<std::string> Split(std::string_view text)
{
    std::vector<std::string> lines;
    LineReader reader(text);
    while (std::optional<std::string_view> line = reader.Next())
        lines.emplace_back(*line);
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
