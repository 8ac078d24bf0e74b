// Long captions and templates: the window shows them in bounded time and
// memory, in a child that may neither run long nor grow far, and a text the
// user did not edit is saved byte for byte.

#include "childprocess.h"
#include "mainwindowfixture.h"
#include "settings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include <functional>
#include <string>

using namespace zendrik;

namespace {

// Far beyond what the boxes may take for the texts below, and far below
// what a box that lays out or records every line of them takes: 700 MB for
// 16 MB of words, gigabytes for millions of line breaks.
constexpr rlim_t kMemoryGrowth = rlim_t{512} << 20;

// Only catches a hang: a second or two is what these texts take, while a
// line laid out in time that grows with the square of its length takes
// minutes.
constexpr unsigned kDeadlineSeconds = 40;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string Times(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

std::string Repeated(const std::string& piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Runs `body` in a child within the deadline and the memory growth limit.
std::string Bounded(const std::function<std::string()>& body)
{
    return RunInChild([&] {
        const Deadline deadline(kDeadlineSeconds);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // A sanitizer's allocator pads every block it hands out.
        return body();
#else
        const MemoryGrowthLimit memory(kMemoryGrowth);
        return body();
#endif
    });
}

// The box's word for a text it cannot hold, written out here on its own.
QString TooLong(const char* what, const char* characters, const char* lines)
{
    return QStringLiteral("This %1 is too long to be edited here\n(%2 characters in %3).\nIt is kept "
                          "as it is.")
        .arg(QLatin1String(what), QLatin1String(characters), QLatin1String(lines));
}

struct CaptionCase {
    const char* name;
    std::string caption;
    // The box's text as the user sees it: the caption itself, or the word
    // said in its place when `readOnly`.
    QString shown;
    bool readOnly;
};

class LongCaptionTest : public MainWindowTest {
protected:
    // The box's state after the album opened: editable or not, and whether
    // it shows `expected`.
    std::string BoxState(const QString& expected) const
    {
        return std::string(CaptionBox()->isReadOnly() ? "read-only" : "editable") +
               (EditorText(*CaptionBox()) == expected ? ", as expected" : ", showing something else");
    }

    // Saves the album under a new name; whether it holds the expected bytes.
    std::string SavedAs(const std::string& name, const std::string& expected)
    {
        dialogs.fileNames.push_back(QString::fromStdString(dir.File(name)));
        Trigger("itmSaveAs");
        return dir.Read(name) == expected ? "saved byte for byte" : "saved differently";
    }
};

// A long caption beside a short one: the album opens at once, the box shows
// the long caption or says why it cannot, the short one stays editable, and
// the album saved afterwards holds the long caption as it was.
TEST_F(LongCaptionTest, ShownInBoundsAndSavedByteForByte)
{
    const CaptionCase cases[] = {
        {"1 MiB without a space", std::string(kMiB, 'x'), QString(kMiB, QLatin1Char('x')), false},
        // Neither a no-break space nor a hyphen lets a line break.
        {"1 MiB of no-break spaces and hyphens", Repeated("x\xA0-", kMiB),
         QString::fromLatin1(Repeated("x\xA0-", kMiB)), false},
        {"21,000 lines of words", Times("some words on a line\r\n", 21000) + "end",
         QString::fromLatin1(Times("some words on a line\n", 21000) + "end"), false},
        {"16 MiB of words", "words" + Repeated(" word", 16 * kMiB),
         TooLong("caption", "16,777,225", "1 line"), true},
        {"8 Mi line breaks", Repeated("\r\n", 16 * kMiB), TooLong("caption", "0", "8,388,609 lines"),
         true},
        {"one character on each of a million lines", Repeated("a\n", 2 * kMiB),
         TooLong("caption", "1,048,576", "1,048,577 lines"), true},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string album =
            MakeAlbum("long.alb", {{"long.jpg", "Long", c.caption}, {"short.jpg", "Short", "short"}});
        const std::string expectedAfterEdit =
            files::ReadWholeFile(MakeAlbum("expected.alb", {{"long.jpg", "Long", c.caption},
                                                            {"short.jpg", "Short", "short one"}}));
        const std::string result = Bounded([&] {
            Start({QString::fromStdString(album)});
            Show();
            std::string state = BoxState(c.shown);
            if (c.readOnly) {
                // Ctrl+Enter types a line break in a caption, never in the word.
                QTest::keyClick(CaptionBox(), Qt::Key_Return, Qt::ControlModifier);
                state += EditorText(*CaptionBox()) == c.shown ? "" : ", changed";
            }

            Trigger("itmNextPhoto");
            QTest::keyClick(CaptionBox(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(CaptionBox(), " one");
            state += "; then " + BoxState("short one");
            Trigger("itmPrevPhoto");
            state += "; back " + BoxState(c.shown);
            return state + "; " + SavedAs("saved.alb", expectedAfterEdit);
        });
        const std::string box = c.readOnly ? "read-only, as expected" : "editable, as expected";
        EXPECT_EQ(result, box + "; then editable, as expected; back " + box + "; saved byte for byte");
    }
}

// A word pasted into the box is laid out as quickly as one loaded with the
// album, and lines break between words again once it is gone.
TEST_F(LongCaptionTest, APastedLongWordIsTakenInBounds)
{
    const std::string album = MakeAlbum("short.alb", {{"a.jpg", "A", "A caption"}});
    const std::string result = Bounded([&] {
        Start({QString::fromStdString(album)});
        ShowActive();
        QPlainTextEdit* box = CaptionBox();
        box->setFocus();
        QGuiApplication::clipboard()->setText(QString(kMiB, QLatin1Char('y')));
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        std::string state = window->Album().GetPhotographs()[0]->GetCaption() ==
                                    "A caption" + std::string(kMiB, 'y')
                                ? "pasted"
                                : "not pasted";
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, "Words that wrap between them");
        state += window->Album().GetPhotographs()[0]->GetCaption() == "Words that wrap between them"
                     ? ", replaced"
                     : ", not replaced";
        return state + (box->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
                            ? ", wrapping between words"
                            : ", wrapping anywhere");
    });
    EXPECT_EQ(result, "pasted, replaced, wrapping between words");
}

struct TemplateCase {
    const char* name;
    std::string file;
    QString shown;
    bool readOnly;
    // "stylesheet.template" after the dialog closed unedited: the lines as
    // they were, each ending in CR LF.
    std::string saved;
};

class LongTemplateTest : public testing::Test {
protected:
    TempDir dir;
    FakeDialogs dialogs;
};

// The dialog opens on a long template at once, shows it or says why it
// cannot, and closing it unedited writes the same lines.
TEST_F(LongTemplateTest, ShownInBoundsAndSavedUnchanged)
{
    const std::string line = Repeated("a", 16 * kMiB);
    const TemplateCase cases[] = {
        {"1 MiB on one line", std::string(kMiB, 'b') + "\r\n", QString(kMiB, QLatin1Char('b')), false,
         std::string(kMiB, 'b') + "\r\n"},
        {"16 MiB on one line", line + "\r\n", TooLong("template", "16,777,216", "1 line"), true,
         line + "\r\n"},
        {"8 Mi lone CR line ends", std::string(8 * kMiB, '\r'),
         TooLong("template", "0", "8,388,608 lines"), true, Repeated("\r\n", 16 * kMiB)},
        {"8 Mi LF line ends", std::string(8 * kMiB, '\n'), TooLong("template", "0", "8,388,608 lines"),
         true, Repeated("\r\n", 16 * kMiB)},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("stylesheet.template", c.file);
        const std::string result = Bounded([&] {
            TGlobalSettings settings(dir.Str() + "/");
            auto form = std::make_unique<TfrmSettings>(nullptr, settings, dialogs);
            ShowActive(*form);
            auto* memo = form->findChild<QPlainTextEdit*>("mmoStylesheet");
            std::string state = memo->isReadOnly() ? "read-only" : "editable";
            state += EditorText(*memo) == c.shown ? ", as expected" : ", showing something else";
            form->close();
            state += dir.Read("stylesheet.template") == c.saved ? "; saved unchanged" : "; saved changed";
            return state + (dialogs.shown.empty() ? "" : "; a message shown");
        });
        EXPECT_EQ(result,
                  std::string(c.readOnly ? "read-only" : "editable") + ", as expected; saved unchanged");
    }
}

// A long file loaded with Open stands whole in the box's place: Save to File
// copies it, closing makes it the template, and Default gives the box back.
TEST_F(LongTemplateTest, AnOpenedLongFileIsKeptWhole)
{
    const std::string written = Repeated("\r\n", 16 * kMiB);
    const QString word = TooLong("template", "0", "8,388,608 lines");
    dir.Write("long.css", std::string(8 * kMiB, '\r'));
    const std::string result = Bounded([&] {
        TGlobalSettings settings(dir.Str() + "/");
        std::unique_ptr<TfrmSettings> form;
        QPlainTextEdit* memo = nullptr;
        const auto open = [&] {
            form = std::make_unique<TfrmSettings>(nullptr, settings, dialogs);
            ShowActive(*form);
            memo = form->findChild<QPlainTextEdit*>("mmoStylesheet");
        };
        const auto click = [&](const char* name) {
            QTest::mouseClick(form->findChild<QPushButton*>(name), Qt::LeftButton);
        };
        const auto box = [&] {
            return std::string(memo->isReadOnly() ? "read-only" : "editable") +
                   (EditorText(*memo) == word ? " with the word" : "");
        };

        open();
        dialogs.fileNames = {QString::fromStdString(dir.File("long.css")),
                             QString::fromStdString(dir.File("copy.css"))};
        click("Button2");
        std::string state = box();
        click("Button3");
        state += dir.Read("copy.css") == written ? "; copied whole" : "; copied otherwise";
        form->close();
        state += dir.Read("stylesheet.template") == written ? "; saved whole" : "; saved otherwise";

        open();
        state += "; again " + box();
        dialogs.yesNo = {true};
        click("Button1");
        state += "; default " + box();
        QTest::keyClicks(memo, "/* mine */");
        form->close();
        const std::string mine =
            "/* mine */" + std::string(TGlobalSettings::DefaultStylesheetText()) + "\r\n";
        return state + (dir.Read("stylesheet.template") == mine ? ", edited and saved" : ", saved otherwise");
    });
    EXPECT_EQ(result, "read-only with the word; copied whole; saved whole; again read-only with the word; "
                      "default editable, edited and saved");
}

} // namespace
