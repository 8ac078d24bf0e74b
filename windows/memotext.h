#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

class QPlainTextEdit;

// Long texts in the multi-line boxes (the caption, the stylesheet template).
// A box lays out each of its lines whole and keeps a record per line, so a
// text of tens of megabytes, or of millions of line breaks, would hold the
// window for minutes and take gigabytes. Up to the sizes below a box shows
// and edits the text; beyond them it says so, and the text is kept as it is.

namespace zendrik {

// How much text a box shows and edits: enough for any caption or template
// written by hand, and laid out in about a second.
inline constexpr std::size_t kMemoMaxCharacters = std::size_t{2} << 20;
inline constexpr std::size_t kMemoMaxLines = std::size_t{1} << 16;

struct MemoTextSize {
    std::size_t characters = 0; // line breaks not counted
    std::size_t lines = 1;
};

// The size of a caption in the core's form: a line ends at CR LF, a lone CR
// or a lone LF, as the caption box shows it.
MemoTextSize CaptionTextSize(std::string_view caption);

bool FitsMemo(const MemoTextSize& size);

// The box's word in place of a text too long for it, on three lines, e.g.
// This caption is too long to be edited here
// (62,914,560 characters in 1 line).
// It is kept as it is.
QString TooLongText(const QString& what, const MemoTextSize& size);

// Shows `text` read-only in place of the box's own text, or gives the box
// back for editing; the change handlers do not run. While the box is
// read-only its text is this word, not the value it stands for.
void ShowInMemoInstead(QPlainTextEdit& memo, const QString& text);
void MakeMemoEditable(QPlainTextEdit& memo);

// Keeps a wrapping box's layout in time that grows with its text. A word
// longer than a line is laid out in a time that grows with the square of its
// length when lines break between words: for each line the box measures the
// whole rest of the word before it breaks it anywhere. So while the text
// holds a word of more than a thousand characters every line breaks
// anywhere; otherwise between words, as usual. Decided on every change the
// user makes, before the box lays the changed text out, so pasting such a
// word is as quick as loading it.
void KeepMemoWrapLinear(QPlainTextEdit& memo);

// Sets the text of a box kept so: the box lays out a text set from the
// program before it reports the change, so a long word in it is seen first.
void SetMemoText(QPlainTextEdit& memo, const QString& text);

} // namespace zendrik
