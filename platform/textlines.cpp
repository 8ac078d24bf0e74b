#include "textlines.h"

#include "documentlimit.h"
#include "files.h"

#include <stdexcept>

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

LineList::LineList(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        push_back(line);
}

LineList::LineList(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        push_back(line);
}

LineList LineList::FromText(std::string_view text)
{
    // Counted first, so that neither buffer grows by doubling: the peak
    // stays at the sizes the lines need.
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (LineReader reader(text); std::optional<std::string_view> line = reader.Next(); ++count)
        bytes += line->size() + 2;
    LineList lines;
    lines.FText.reserve(bytes);
    lines.FEnds.reserve(count);
    for (LineReader reader(text); std::optional<std::string_view> line = reader.Next();)
        lines.push_back(*line);
    return lines;
}

void LineList::push_back(std::string_view line)
{
    // Positions are held in 32 bits: far more than a file that Load reads.
    if (FText.size() + line.size() + 2 >= UINT32_MAX)
        throw std::length_error("text too long");
    FText += line;
    FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
    FText += "\r\n";
}

std::string_view LineList::operator[](std::size_t index) const
{
    const std::size_t start = index == 0 ? 0 : FEnds[index - 1] + 2;
    return std::string_view(FText).substr(start, FEnds[index] - start);
}

std::string Join(const LineList& lines)
{
    return lines.Text();
}

LineList Load(const std::string& path)
{
    return LineList::FromText(files::ReadWholeFile(path));
}

void Save(const std::string& path, const LineList& lines)
{
    files::CheckDocumentSize(path, lines.Text().size());
    files::ReplaceFile(path, lines.Text());
}

} // namespace zendrik::textlines
