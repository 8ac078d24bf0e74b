#include "memotext.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>


namespace zendrik {

namespace {

// Words longer than this break anywhere (see KeepMemoWrapLinear): far more
// than a line of any box holds, so ordinary text keeps breaking between
// words, and few enough that measuring each line stays cheap.
constexpr qsizetype kMaxWordLength = 1000;

// Only a space or a tab lets a line break between words. A no-break space
// or a hyphen does not count: the box may not break there either, and a run
// of them is as slow as one long word.
bool IsWordBreak(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool HasLongWord(const QString& text)
{
    qsizetype run = 0;
    for (QChar c : text) {
        run = IsWordBreak(c) ? 0 : run + 1;
        if (run > kMaxWordLength)
            return true;
    }
    return false;
}

// Whether a block from `first` up to and including `last` holds a long word;
// an invalid `last` means to the end. Each block is one line of the text.
bool HasLongWord(QTextBlock first, const QTextBlock& last)
{
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (HasLongWord(block.text()))
            return true;
        if (block == last)
            break;
    }
    return false;
}

} // namespace

MemoTextSize CaptionTextSize(std::string_view caption)
{
    MemoTextSize size;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c != '\r' && c != '\n') {
            ++size.characters;
            continue;
        }
        ++size.lines;
        if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n')
            ++i;
    }
    return size;
}

bool FitsMemo(const MemoTextSize& size)
{
    return size.characters <= kMemoMaxCharacters && size.lines <= kMemoMaxLines;
}

QString TooLongText(const QString& what, const MemoTextSize& size)
{
    const QLocale numbers(QLocale::English);
    // On lines of their own, for a box that does not wrap lines.
    return QStringLiteral("This %1 is too long to be edited here\n(%2 characters in %3 %4).\n"
                          "It is kept as it is.")
        .arg(what, numbers.toString(static_cast<qulonglong>(size.characters)),
             numbers.toString(static_cast<qulonglong>(size.lines)),
             size.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

void ShowInMemoInstead(QPlainTextEdit& memo, const QString& text)
{
    const QSignalBlocker blocker(memo);
    memo.setReadOnly(true);
    memo.setPlainText(text);
}

void MakeMemoEditable(QPlainTextEdit& memo)
{
    if (!memo.isReadOnly())
        return;
    const QSignalBlocker blocker(memo);
    memo.clear();
    memo.setReadOnly(false);
}

void SetMemoText(QPlainTextEdit& memo, const QString& text)
{
    // Setting a text lays it out at once, before the box reports the change,
    // so a long word needs lines that break anywhere first. The way back to
    // breaking between words waits for the change, when the long word in the
    // box has gone.
    if (HasLongWord(text) && memo.wordWrapMode() != QTextOption::WrapAnywhere)
        memo.setWordWrapMode(QTextOption::WrapAnywhere);
    memo.setPlainText(text);
}

void KeepMemoWrapLinear(QPlainTextEdit& memo)
{
    QTextDocument* document = memo.document();
    QObject::connect(document, &QTextDocument::contentsChange, &memo,
                     [&memo, document](int from, int, int added) {
                         // Setting a text empties the box first; the text
                         // that follows decides.
                         if (document->isEmpty())
                             return;
                         const bool breaksAnywhere =
                             memo.wordWrapMode() == QTextOption::WrapAnywhere;
                         // A long word elsewhere keeps every line breaking
                         // anywhere, so then the whole text decides; else
                         // only the lines that changed can bring one.
                         const bool longWord =
                             breaksAnywhere
                                 ? HasLongWord(document->begin(), QTextBlock())
                                 : HasLongWord(document->findBlock(from),
                                               document->findBlock(from + added));
                         if (longWord != breaksAnywhere)
                             memo.setWordWrapMode(longWord ? QTextOption::WrapAnywhere
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
                     });
}

} // namespace zendrik
