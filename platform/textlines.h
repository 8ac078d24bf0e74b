#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text file as a list of lines. Reading: a line ends at CR LF, a lone CR or
// a lone LF; a line end at the very end adds no empty line; an empty text
// gives no lines. Writing: every line is followed by CR LF, the last one too.

namespace zendrik::textlines {

std::vector<std::string> Split(std::string_view text);

// The lines of a text one at a time, by the reading rule above, as views
// into the text: a text of millions of empty lines costs nothing per line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : FRest(text) {}
    // The next line, or nothing after the last one.
    std::optional<std::string_view> Next();

private:
    std::string_view FRest;
};
std::string Join(const std::vector<std::string>& lines);

// Whole-file forms; both throw files::FileError.
std::vector<std::string> Load(const std::string& path);
void Save(const std::string& path, const std::vector<std::string>& lines);

} // namespace zendrik::textlines
