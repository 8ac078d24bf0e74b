// The link label, driven through the window the way the pointer reaches it:
// Qt's own enter, leave and mouse grab are part of what is tested.

#include "HyperLbl.h"
#include "fakes.h"
#include "qtplatform.h"
#include "qtprinters.h"

#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

using namespace zendrik;

namespace {

// Each test starts from a 300x120 host window holding one label, shown on screen, with the pointer
// outside the label. The two fakes record what the label asks for: the shell its opened addresses,
// kinds and owner windows, and the dialogs the messages it shows.
class HyperLabelTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.resize(300, 120);
        label = new THyperLabel(&host, shell, dialogs);
        label->setText("Next Tip >>");
        // The label covers x 100 to 179 and y 50 to 65 of the host. So kOnLabel (120, 58) and
        // kElsewhereOnLabel (170, 60) fall inside it, and kAway (10, 10) falls outside.
        label->setGeometry(100, 50, 80, 16);
        host.show();
        // Mouse events go to the window's handle, so the window must be exposed before any is
        // sent; the assertion ends the test otherwise.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // With the pointer starting outside, the first move onto the label is a real enter.
        MoveTo(kAway);
    }

    // Fonts as a form layout sets them, unlike the constructed ones: the
    // tips panel's links.
    void UseLayoutFonts()
    {
        QFont font = LayoutFont("MS Shell Dlg 2", 11);
        font.setUnderline(true);
        // All three fonts share one underlined face and differ only in colour: blue normal, red
        // hover, navy pressed. Shown() can then tell the states apart by colour alone.
        label->SetCurrentFont({font, ColorFromWindows(clBlue)});
        label->SetHyperFont({font, ColorFromWindows(clRed)});
        label->SetPressedFont({font, ColorFromWindows(clNavy)});
    }

    QColor Shown() const { return label->CurrentFont().color; }

    // Sending to the window handle, not the label, lets Qt pick the widget under the pointer and
    // send its own enter, leave and grab.
    void MoveTo(QPoint at) { QTest::mouseMove(host.windowHandle(), at); }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(host.windowHandle(), button, {}, at);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(host.windowHandle(), button, {}, at);
    }

    static constexpr QPoint kOnLabel{120, 58};
    static constexpr QPoint kElsewhereOnLabel{170, 60};
    static constexpr QPoint kAway{10, 10};

    FakeShell shell;
    FakeDialogs dialogs;
    QWidget host;
    THyperLabel* label = nullptr;
};

TEST_F(HyperLabelTest, StartsAsAnUnderlinedNavyLinkWithAHandPointer)
{
    // The parent's bold italic font checks that the constructed link font does not take on bold or
    // italic.
    QWidget boldHost;
    QFont bold = boldHost.font();
    bold.setBold(true);
    bold.setItalic(true);
    boldHost.setFont(bold);
    // This constructor takes no dialogs, unlike the fixture's label.
    THyperLabel fresh(&boldHost, shell);

    const THyperLabel::LinkFont current = fresh.CurrentFont();
    EXPECT_TRUE(current.font.underline());
    EXPECT_FALSE(current.font.bold());
    EXPECT_FALSE(current.font.italic());
    EXPECT_EQ(current.color, QColor(0, 0, 128));
    EXPECT_EQ(fresh.HyperFont().color, QColor(0, 0, 255));
    EXPECT_EQ(fresh.PressedFont().color, QColor(255, 0, 0));
    EXPECT_TRUE(fresh.HyperFont().font.underline());
    EXPECT_TRUE(fresh.PressedFont().font.underline());
    EXPECT_TRUE(fresh.URL().isEmpty());
    EXPECT_EQ(fresh.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HyperLabelTest, HoveringShowsTheHoverFontAndLeavingRestoresTheLayoutsFont)
{
    UseLayoutFonts();
    MoveTo(kOnLabel);
    EXPECT_EQ(Shown(), ColorFromWindows(clRed));
    // A move within the label keeps the hover font, with no second enter.
    MoveTo(kElsewhereOnLabel);
    EXPECT_EQ(Shown(), ColorFromWindows(clRed));
    MoveTo(kAway);
    // Blue as laid out, not the constructed navy.
    EXPECT_EQ(Shown(), ColorFromWindows(clBlue));
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(HyperLabelTest, AClickOpensTheUrlOnceWithTheWindowAsOwner)
{
    label->SetURL("http://www.zendrik.example/");
    QSignalSpy clicks(label, &THyperLabel::clicked);
    MoveTo(kOnLabel);
    // With the constructed fonts, the pressed colour is red, and nothing opens until the release.
    Press(kOnLabel);
    EXPECT_EQ(Shown(), ColorFromWindows(clRed)); // the constructed pressed font
    EXPECT_TRUE(shell.opened.isEmpty());
    Release(kOnLabel);

    EXPECT_EQ(shell.opened, QStringList{"http://www.zendrik.example/"});
    EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>{FakeShell::Address});
    ASSERT_EQ(shell.owners.size(), 1u);
    // The owner is the host, the label's window, not the label itself.
    EXPECT_EQ(shell.owners.front(), &host);
    EXPECT_EQ(Shown(), ColorFromWindows(clBlue)); // hover again
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HyperLabelTest, AUrlTheDesktopCannotOpenIsToldAndTheClickStillComes)
{
    label->SetURL("http://www.zendrik.example/");
    // When the shell fails to open, an information message parented to the host is expected, and
    // clicked is still emitted.
    shell.fails = true;
    QSignalSpy clicks(label, &THyperLabel::clicked);
    MoveTo(kOnLabel);
    Press(kOnLabel);
    Release(kOnLabel);

    EXPECT_EQ(shell.opened, QStringList{"http://www.zendrik.example/"});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].text, CannotOpenText("http://www.zendrik.example/"));
    EXPECT_EQ(dialogs.shown[0].parent, &host);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(HyperLabelTest, ReleasingAwayFromTheLabelOpensNothing)
{
    UseLayoutFonts();
    label->SetURL("mailto:authors@zendrik.example");
    QSignalSpy clicks(label, &THyperLabel::clicked);
    MoveTo(kOnLabel);
    Press(kOnLabel);
    MoveTo(kAway); // Qt holds the pointer for the label while the button is down
    // While the button is held off the label, the normal font shows, not the pressed one.
    EXPECT_EQ(Shown(), ColorFromWindows(clBlue));
    Release(kAway);

    EXPECT_EQ(Shown(), ColorFromWindows(clBlue));
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(clicks.count(), 0);

    // Coming back afterwards is an ordinary hover.
    MoveTo(kOnLabel);
    EXPECT_EQ(Shown(), ColorFromWindows(clRed));
    MoveTo(kAway);
    EXPECT_EQ(Shown(), ColorFromWindows(clBlue));
}

TEST_F(HyperLabelTest, ComingBackBeforeReleasingShowsThePressedFontAndOpens)
{
    UseLayoutFonts();
    label->SetURL("mailto:authors@zendrik.example");
    MoveTo(kOnLabel);
    Press(kOnLabel);
    MoveTo(kAway);
    MoveTo(kElsewhereOnLabel);
    // Returning with the button still held shows the pressed font again; releasing there opens and
    // leaves the hover font.
    EXPECT_EQ(Shown(), ColorFromWindows(clNavy));
    Release(kElsewhereOnLabel);

    EXPECT_EQ(shell.opened, QStringList{"mailto:authors@zendrik.example"});
    EXPECT_EQ(Shown(), ColorFromWindows(clRed));
    MoveTo(kAway);
    EXPECT_EQ(Shown(), ColorFromWindows(clBlue));
}

TEST_F(HyperLabelTest, TheRightButtonOpensTheLinkButIsNoClick)
{
    label->SetURL("http://www.zendrik.example/");
    QSignalSpy clicks(label, &THyperLabel::clicked);
    MoveTo(kOnLabel);
    // The right button also shows the pressed font and opens the address, but clicked stays
    // unemitted.
    Press(kOnLabel, Qt::RightButton);
    EXPECT_EQ(Shown(), ColorFromWindows(clRed));
    Release(kOnLabel, Qt::RightButton);

    EXPECT_EQ(shell.opened, QStringList{"http://www.zendrik.example/"});
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(HyperLabelTest, WithoutAUrlAClickOnlyRaisesTheClickEvent)
{
    UseLayoutFonts();
    QSignalSpy clicks(label, &THyperLabel::clicked);
    MoveTo(kOnLabel);
    Press(kOnLabel);
    Release(kOnLabel);
    // With no address set, the shell is never called.
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(HyperLabelTest, EventsSentStraightToTheLabelBehaveLikeThePointers)
{
    // As a test or an accessibility tool sends them, with no enter before.
    label->SetURL("http://www.zendrik.example/");
    QSignalSpy clicks(label, &THyperLabel::clicked);
    // Without a position, QTest clicks the label's centre, (40, 8) of its 80x16 area, with no
    // enter sent before.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
