#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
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

// A list of lines held in their written form, with where each one ends:
// a few bytes per line beyond its text, so that a file of millions of empty
// lines costs no more than a few times its size.
class LineList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const LineList* lines, std::size_t index) : FLines(lines), FIndex(index) {}
        std::string_view operator*() const { return (*FLines)[FIndex]; }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        const LineList* FLines = nullptr;
        std::size_t FIndex = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    LineList() = default;
    LineList(std::initializer_list<std::string_view> lines);
    // NOLINTNEXTLINE(google-explicit-constructor): a list of lines is one
    LineList(const std::vector<std::string>& lines);

    // The lines of a text, by the reading rule.
    static LineList FromText(std::string_view text);

    void push_back(std::string_view line);
    std::size_t size() const { return FEnds.size(); }
    bool empty() const { return FEnds.empty(); }
    std::string_view operator[](std::size_t index) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The written form: every line followed by CR LF.
    const std::string& Text() const { return FText; }

    friend bool operator==(const LineList& a, const LineList& b) = default;

private:
    std::string FText;
    std::vector<std::uint32_t> FEnds; // where each line's CR LF starts in FText
};

// The written form of the lines.
std::string Join(const LineList& lines);

// Whole-file forms; both throw files::FileError. Save refuses, before the
// file is touched, lines that Load would refuse to read back.
LineList Load(const std::string& path);
void Save(const std::string& path, const LineList& lines);

} // namespace zendrik::textlines
