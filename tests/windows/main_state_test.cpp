// The window's remembered state: placement, tool bar and tips in the
// registry, and the Tip of the Day.

#include "childprocess.h"
#include "mainwindowfixture.h"
#include "qtprinters.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QSplitter>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace zendrik;
namespace fs = std::filesystem;

namespace {

const QString kErrorLoadingTips = QStringLiteral("Error loading tips.");

} // namespace

class WindowStateTest : public MainWindowTest {
protected:
    std::optional<std::string> Stored(const char* subKey, const char* name) const
    {
        return registry.ReadValue(subKey, name);
    }

    void Store(const char* subKey, const char* name, const std::string& value)
    {
        registry.WriteValue(subKey, name, value);
    }

    // The four placement values as stored.
    std::vector<std::optional<std::string>> Placement() const
    {
        return {Stored("WindowPos", "Left"), Stored("WindowPos", "Top"),
                Stored("WindowPos", "Width"), Stored("WindowPos", "Height")};
    }

    void StorePlacement(int left, int top, int width, int height)
    {
        Store("WindowPos", "Left", std::to_string(left));
        Store("WindowPos", "Top", std::to_string(top));
        Store("WindowPos", "Width", std::to_string(width));
        Store("WindowPos", "Height", std::to_string(height));
    }

    static std::vector<std::optional<std::string>> PlacementText(const QRect& outer)
    {
        return {std::to_string(outer.x()), std::to_string(outer.y()),
                std::to_string(outer.width()), std::to_string(outer.height())};
    }

    // The window system moves or resizes the shown window, as a window
    // manager does for the user, to the outer bounds given.
    void GiveFrameBounds(const QRect& outer)
    {
        QWindow* handle = window->windowHandle();
        ASSERT_NE(handle, nullptr);
        const QRect client = outer.marginsRemoved(handle->frameMargins());
        handle->setGeometry(client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == client; }));
    }

    void WriteTips(int count)
    {
        std::string text = "[Info]\r\nCount=" + std::to_string(count) + "\r\n[Tips]\r\n";
        for (int i = 0; i < count; ++i)
            text += "Tip" + std::to_string(i) + "=Tip number " + std::to_string(i) + "\r\n";
        programDir.Write("tips.ini", text);
    }

    bool ToolBarShown() const { return !Find<QToolBar>("tbMain")->isHidden(); }
    bool TipsShown() const { return !Find<QWidget>("pnlTips")->isHidden(); }
};

TEST_F(WindowStateTest, FirstStartCentresTheWindowWithToolBarAndFirstTip)
{
    WriteTips(3);
    Start();
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->size(), QSize(613, 499));
    EXPECT_EQ(window->pos(), QPoint((screen.width() - 613) / 2, (screen.height() - 499) / 2));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(ToolBarShown());
    EXPECT_TRUE(Action("itmToolbar")->isChecked());
    EXPECT_TRUE(TipsShown());
    EXPECT_TRUE(Action("itmTips")->isChecked());
    EXPECT_EQ(TipText(), "Tip number 0");

    window.reset();
    EXPECT_EQ(Stored("Settings", "CurrentTip"), "0");
    EXPECT_EQ(Stored("Settings", "ShowTips"), "1");
    EXPECT_EQ(Stored("Settings", "ShowToolbar"), "1");
    EXPECT_EQ(Stored("Settings", "Maximized"), "0");
    EXPECT_EQ(Stored("WindowPos", "Width"), "613");
    EXPECT_EQ(Stored("WindowPos", "Height"), "499");
}

TEST_F(WindowStateTest, StoredPlacementIsUsedAsStored)
{
    StorePlacement(-3000, 5000, 700, 520);
    Start();
    EXPECT_EQ(window->pos(), QPoint(-3000, 5000));
    EXPECT_EQ(window->frameGeometry().size(), QSize(700, 520));
}

TEST_F(WindowStateTest, PlacementSurvivesRestartsOfAShownWindowUnchanged)
{
    // The offscreen platform gives shown windows a frame: the stored size is
    // the outer one and must not grow by the frame on every run.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored placement" : "first start");
        registry = MemoryRegistryKey();
        if (stored)
            StorePlacement(40, 60, 700, 520);
        Start();
        Show();
        window.reset();
        auto first = Placement();
        for (int run = 0; run < 3; ++run) {
            Start();
            Show();
            window.reset();
            EXPECT_EQ(Placement(), first) << "run " << run;
        }
        if (stored) {
            EXPECT_EQ(first[0], "40");
            EXPECT_EQ(first[1], "60");
            EXPECT_EQ(first[2], "700");
            EXPECT_EQ(first[3], "520");
        }
    }
}

// Bounds as large as the screen are normal bounds like any others: shown
// with a frame, the window keeps its outer size, however late the frame is
// known, and does not grow by it run after run.
TEST_F(WindowStateTest, AWindowAsLargeAsTheScreenKeepsItsBoundsRunAfterRun)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<std::optional<std::string>> stored = {
        std::to_string(screen.x()), std::to_string(screen.y()), std::to_string(screen.width()),
        std::to_string(screen.height())};
    for (bool frameLate : {false, true}) {
        SCOPED_TRACE(frameLate ? "frame known after the window was shown" : "frame known at once");
        registry = MemoryRegistryKey();
        StorePlacement(screen.x(), screen.y(), screen.width(), screen.height());
        Store("Settings", "Maximized", "0");
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            Start();
            // The window system shows the window without a frame first and
            // gives it one later, as the offscreen platform does for a
            // window that gains a frame.
            if (frameLate)
                window->setWindowFlag(Qt::FramelessWindowHint, true);
            Show();
            if (frameLate) {
                QTest::qWait(50);
                ASSERT_EQ(window->frameGeometry(), window->geometry()) << "shown without a frame";
                window->hide();
                window->windowHandle()->destroy();
                window->setWindowFlag(Qt::FramelessWindowHint, false);
                Show();
            }
            ASSERT_NE(window->frameGeometry(), window->geometry()) << "shown with a frame";
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == screen; }));
            EXPECT_EQ(window->frameGeometry(), screen);
            EXPECT_FALSE(window->isMaximized());
            window.reset();
            EXPECT_EQ(Stored("Settings", "Maximized"), "0");
            EXPECT_EQ(Placement(), stored);
        }
    }
}

TEST_F(WindowStateTest, AMaximisedWindowKeepsItsNormalPlacement)
{
    StorePlacement(40, 60, 700, 520);
    Store("Settings", "Maximized", "1");
    Start();
    EXPECT_TRUE(window->isMaximized());
    Show();
    EXPECT_TRUE(window->isMaximized());
    window.reset();
    EXPECT_EQ(Stored("Settings", "Maximized"), "1");
    EXPECT_EQ(Placement(), (std::vector<std::optional<std::string>>{"40", "60", "700", "520"}));

    // Restored, it has the stored placement.
    Start();
    Show();
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isMaximized(); }));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window->frameGeometry().size() == QSize(700, 520); }));
    EXPECT_EQ(window->pos(), QPoint(40, 60));
    window.reset();
    EXPECT_EQ(Stored("Settings", "Maximized"), "0");
    EXPECT_EQ(Placement(), (std::vector<std::optional<std::string>>{"40", "60", "700", "520"}));
}

// The window manager stood in for through the window system's side of the
// window: what it does reaches the program as it would from a real one, the
// geometry first and the new state after it, as X window managers report a
// maximisation. Restoring, it puts the window back where it last saw it in
// the normal state, which may be the whole screen.
TEST_F(WindowStateTest, RestoringGivesTheNormalBoundsHoweverLateTheWindowManagerActs)
{
    enum Step {
        ShowNormal,      // the window manager shows the window in its normal state
        FillScreen,      // it gives the window the whole screen, state unchanged
        ReportMaximised, // it reports the maximised state
        Restore,         // it restores the window
    };
    // Each case ends maximised, then restored.
    struct Case {
        const char* name;
        bool startMaximised;
        std::vector<Step> steps;
    } cases[] = {
        {"maximised at start", true, {Restore}},
        {"shown normal, maximised only after it appeared", true,
         {ShowNormal, FillScreen, ReportMaximised, Restore}},
        {"maximised again after a restore", true, {Restore, FillScreen, ReportMaximised, Restore}},
        {"a normal start maximised by the user", false, {FillScreen, ReportMaximised, Restore}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Normal bounds inside the screen, and as large as it.
    for (const QRect& stored : {QRect(40, 60, 700, 520), screen}) {
        const std::vector<std::optional<std::string>> placement = {
            std::to_string(stored.x()), std::to_string(stored.y()), std::to_string(stored.width()),
            std::to_string(stored.height())};
        for (const Case& c : cases) {
            for (bool quitMaximised : {false, true}) {
                SCOPED_TRACE(std::string(c.name)
                             + (quitMaximised ? ", quit maximised" : ", restored")
                             + (stored == screen ? ", as large as the screen" : ""));
                registry = MemoryRegistryKey();
                StorePlacement(stored.x(), stored.y(), stored.width(), stored.height());
                Store("Settings", "Maximized", c.startMaximised ? "1" : "0");
                Start();
                Show();
                QWindow* handle = window->windowHandle();
                ASSERT_NE(handle, nullptr);
                const size_t count = c.steps.size() - (quitMaximised ? 1 : 0);
                for (size_t i = 0; i < count; ++i) {
                    switch (c.steps[i]) {
                    case ShowNormal:
                    case Restore:
                        handle->setWindowStates(Qt::WindowNoState);
                        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isMaximized(); }));
                        break;
                    case FillScreen: {
                        const QRect client = screen.marginsRemoved(handle->frameMargins());
                        handle->setGeometry(client);
                        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == client; }));
                        break;
                    }
                    case ReportMaximised:
                        handle->setWindowStates(Qt::WindowMaximized);
                        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isMaximized(); }));
                        break;
                    }
                }
                if (quitMaximised) {
                    ASSERT_TRUE(window->isMaximized());
                } else {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == stored; }));
                    EXPECT_EQ(window->frameGeometry(), stored);
                }
                window.reset();
                EXPECT_EQ(Stored("Settings", "Maximized"), quitMaximised ? "1" : "0");
                EXPECT_EQ(Placement(), placement);
            }
        }
    }
}

// A move or a resize, then a maximise and a restore: the window comes back
// where the user left it, and those bounds are stored, however the state
// and the geometry of the maximise reach it. The program's own request and
// most X window managers report the state first and the geometry after it;
// the offscreen window system gives both in one report; some window
// managers give the whole screen first and the state later. The user's
// change may have been followed before the state arrives, or still be on
// its way. Two more runs without a change keep what the first one stored.
TEST_F(WindowStateTest, AMaximiseAfterAMoveOrAResizeRestoresTheBoundsTheUserGave)
{
    enum Order {
        StateFirst,  // the state before the geometry: showMaximized, showNormal
        OneReport,   // the window system's geometry and state in one report
        ScreenFirst, // the whole screen followed first, the state reported later
    };
    const char* const orderNames[] = {"the state first", "one report", "the screen first"};
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stored(40, 60, 700, 520);
    struct Change {
        const char* name;
        QRect loaded; // the outer bounds in the registry at the first start
        QRect given;  // the outer bounds the user gives the window
    } changes[] = {
        {"moved", stored, QRect(200, 150, 700, 520)},
        {"resized", stored, QRect(40, 60, 900, 600)},
        {"as large as the screen, unchanged", screen, screen},
    };
    for (const Change& change : changes) {
        for (Order order : {StateFirst, OneReport, ScreenFirst}) {
            for (bool followed : {true, false}) {
                SCOPED_TRACE(std::string(change.name) + ", " + orderNames[order]
                             + (followed ? ", change followed" : ", change on its way"));
                registry = MemoryRegistryKey();
                StorePlacement(change.loaded.x(), change.loaded.y(), change.loaded.width(),
                               change.loaded.height());
                Store("Settings", "Maximized", "0");
                for (int run = 0; run < 3; ++run) {
                    SCOPED_TRACE("run " + std::to_string(run));
                    Start();
                    Show();
                    const QRect started = run == 0 ? change.loaded : change.given;
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == started; }));
                    if (run == 0)
                        GiveFrameBounds(change.given);
                    if (followed)
                        QCoreApplication::sendPostedEvents();
                    switch (order) {
                    case StateFirst:
                        window->showMaximized();
                        break;
                    case ScreenFirst:
                        GiveFrameBounds(screen);
                        QCoreApplication::sendPostedEvents();
                        [[fallthrough]];
                    case OneReport:
                        window->windowHandle()->setWindowStates(Qt::WindowMaximized);
                        break;
                    }
                    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isMaximized(); }));
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] { return window->frameGeometry().contains(screen); }));
                    if (order == StateFirst)
                        window->showNormal();
                    else
                        window->windowHandle()->setWindowStates(Qt::WindowNoState);
                    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isMaximized(); }));
                    EXPECT_TRUE(
                        QTest::qWaitFor([&] { return window->frameGeometry() == change.given; }));
                    EXPECT_EQ(window->frameGeometry(), change.given);
                    window.reset();
                    EXPECT_EQ(Stored("Settings", "Maximized"), "0");
                    EXPECT_EQ(Placement(), PlacementText(change.given));
                }
            }
        }
    }
}

TEST_F(WindowStateTest, RegistryNumbersFollowTheReadingRules)
{
    struct Case {
        const char* text;
        int left;
    };
    const int centred = (QGuiApplication::primaryScreen()->geometry().width() - 613) / 2;
    for (const Case& c : {Case{"25", 25}, Case{"  25", 25}, Case{"-25", -25}, Case{"$1F", 31},
                          Case{"x1F", 31}, Case{"0X1f", 31}, Case{"25px", centred},
                          Case{"25 ", centred}, Case{"", centred}, Case{"2.5", centred}}) {
        SCOPED_TRACE(c.text);
        Store("WindowPos", "Left", c.text);
        Start();
        EXPECT_EQ(window->x(), c.left);
    }
}

TEST_F(WindowStateTest, FlagsAreNumbersWhereOnlyZeroIsFalse)
{
    struct Case {
        const char* text;
        bool shown;
    };
    for (const Case& c : {Case{"0", false}, Case{"1", true}, Case{"2", true}, Case{"-1", true},
                          Case{"0x0", false}, Case{"no", true}, Case{"", true}}) {
        SCOPED_TRACE(c.text);
        Store("Settings", "ShowToolbar", c.text);
        Start();
        EXPECT_EQ(ToolBarShown(), c.shown);
        EXPECT_EQ(Action("itmToolbar")->isChecked(), c.shown);
    }
}

TEST_F(WindowStateTest, ToolBarStateFollowsEveryWayOfHidingIt)
{
    Start();
    Show();
    Trigger("itmToolbar");
    EXPECT_FALSE(ToolBarShown());
    EXPECT_FALSE(Action("itmToolbar")->isChecked());
    Trigger("itmToolbar");
    EXPECT_TRUE(ToolBarShown());
    EXPECT_TRUE(Action("itmToolbar")->isChecked());

    // Hidden by the main window's own tool bar menu.
    Find<QToolBar>("tbMain")->toggleViewAction()->trigger();
    EXPECT_FALSE(Action("itmToolbar")->isChecked());
    Trigger("itmToolbar");

    // Its own close button, then a restart.
    QTest::mouseClick(Find<QToolButton>("btnCloseToolbar"), Qt::LeftButton);
    EXPECT_FALSE(ToolBarShown());
    EXPECT_FALSE(Action("itmToolbar")->isChecked());
    Restart();
    EXPECT_EQ(Stored("Settings", "ShowToolbar"), "0");
    EXPECT_FALSE(ToolBarShown());
    EXPECT_FALSE(Action("itmToolbar")->isChecked());
}

TEST_F(WindowStateTest, TipsTurnedOffStayOffAndKeepTheStoredIndex)
{
    WriteTips(5);
    Store("Settings", "ShowTips", "0");
    Store("Settings", "CurrentTip", "2");
    Start();
    Show();
    EXPECT_FALSE(TipsShown());
    EXPECT_TRUE(Find<QSplitter>("splitTips")->handle(1)->isHidden());
    EXPECT_FALSE(Action("itmTips")->isChecked());
    EXPECT_EQ(TipText(), kErrorLoadingTips);
    Restart();
    EXPECT_EQ(Stored("Settings", "CurrentTip"), "2");
    EXPECT_EQ(Stored("Settings", "ShowTips"), "0");

    // Turning them on fetches the next tip; hiding and showing again keeps it.
    Show();
    Trigger("itmTips");
    EXPECT_TRUE(TipsShown());
    // The splitter shows the handle again once it has laid itself out.
    QSplitterHandle* handle = Find<QSplitter>("splitTips")->handle(1);
    EXPECT_TRUE(QTest::qWaitFor([handle] { return !handle->isHidden(); }));
    EXPECT_EQ(TipText(), "Tip number 3");
    Trigger("itmTips");
    EXPECT_FALSE(TipsShown());
    Trigger("itmTips");
    EXPECT_EQ(TipText(), "Tip number 3");
    window.reset();
    EXPECT_EQ(Stored("Settings", "CurrentTip"), "3");
    EXPECT_EQ(Stored("Settings", "ShowTips"), "1");
}

TEST_F(WindowStateTest, TheTipLinksFetchAndHide)
{
    WriteTips(2);
    Start();
    Show();
    // Blue links, in the colour they are painted with.
    for (const char* name : {"lblNextTip", "lblHideTips"}) {
        auto* link = Find<QLabel>(name);
        EXPECT_EQ(link->palette().color(link->foregroundRole()), QColor(Qt::blue)) << name;
        EXPECT_TRUE(link->font().underline()) << name;
    }
    EXPECT_EQ(TipText(), "Tip number 0");
    QTest::mouseClick(Find<QLabel>("lblNextTip"), Qt::LeftButton);
    EXPECT_EQ(TipText(), "Tip number 1");
    QTest::mouseClick(Find<QLabel>("lblNextTip"), Qt::LeftButton);
    EXPECT_EQ(TipText(), "Tip number 0");
    QTest::mouseClick(Find<QLabel>("lblHideTips"), Qt::LeftButton);
    EXPECT_FALSE(TipsShown());
    EXPECT_FALSE(Action("itmTips")->isChecked());
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(WindowStateTest, EachStartShowsTheNextTipWrappingAtTheEnd)
{
    WriteTips(3);
    struct Case {
        int stored;
        QString shown;
        int next;
    };
    for (const Case& c : {Case{-1, "Tip number 0", 0}, Case{0, "Tip number 1", 1},
                          Case{2, "Tip number 0", 0}, Case{7, "Tip number 0", 0},
                          Case{INT_MAX, "Tip number 0", 0}, Case{-3, kErrorLoadingTips, -2}}) {
        SCOPED_TRACE(c.stored);
        Store("Settings", "CurrentTip", std::to_string(c.stored));
        Start();
        EXPECT_EQ(TipText(), c.shown);
        window.reset();
        EXPECT_EQ(Stored("Settings", "CurrentTip"), std::to_string(c.next));
    }
}

TEST_F(WindowStateTest, WithoutATipsFileEveryTipIsTheDefaultText)
{
    Start();
    EXPECT_EQ(TipText(), kErrorLoadingTips);
    Restart();
    EXPECT_EQ(TipText(), kErrorLoadingTips);
    window.reset();
    EXPECT_EQ(Stored("Settings", "CurrentTip"), "0");
}

TEST_F(WindowStateTest, TheTipsFileIsReadLikeTheProgramsOtherIniFiles)
{
    std::string longTip(3000, 'x');
    programDir.Write("tips.ini", "[INFO]\r\ncount = x2\r\n[tips]\r\nTIP0=" + longTip
                                     + "\r\ntip1=  Second tip  \r\n");
    Start();
    EXPECT_EQ(TipText(), QString(2047, QLatin1Char('x')));
    QTest::mouseClick(Find<QLabel>("lblNextTip"), Qt::LeftButton);
    EXPECT_EQ(TipText(), "Second tip");

    // The file is read anew for every tip.
    programDir.Write("tips.ini", "[Info]\r\nCount=2\r\n[Tips]\r\nTip0=Changed\r\n");
    QTest::mouseClick(Find<QLabel>("lblNextTip"), Qt::LeftButton);
    EXPECT_EQ(TipText(), "Changed");
}

// Reading fails even for root: the memory of the process behind a link, a
// pipe without a writer, an endless device behind a link, a file far larger
// than any tips. None holds the window or fills its memory, and each counts
// as a file without tips.
TEST_F(WindowStateTest, ATipsFileThatCannotBeReadGivesTheDefaultTextAndNoMessage)
{
    const fs::path tips = programDir.Path() / "tips.ini";
    const std::pair<const char*, std::function<void()>> plants[] = {
        {"process memory", [&] { fs::create_symlink("/proc/self/mem", tips); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(tips.c_str(), 0600), 0); }},
        {"endless device", [&] { fs::create_symlink("/dev/zero", tips); }},
        {"sparse 100 GB file", [&] {
             std::ofstream(tips).close();
             fs::resize_file(tips, std::uintmax_t{100} << 30);
         }},
    };
    for (const auto& [what, plant] : plants) {
        SCOPED_TRACE(what);
        fs::remove(tips);
        plant();
        Store("Settings", "CurrentTip", "5");
        const Deadline deadline(10);
        const MemoryGrowthLimit memory(512 << 20);
        Start();
        EXPECT_EQ(TipText(), kErrorLoadingTips);
        QTest::mouseClick(Find<QLabel>("lblNextTip"), Qt::LeftButton);
        EXPECT_EQ(TipText(), kErrorLoadingTips);
        EXPECT_TRUE(dialogs.shown.empty());
        window.reset();
        EXPECT_EQ(Stored("Settings", "CurrentTip"), "0");
    }
}

// The two splitters resize their panes while dragged, but neither lets a
// pane be dragged shut.
class SplitterTest : public WindowStateTest {
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        WriteTips(2);
        Start();
        OpenPhotos(2); // the edit panel is shown
        Show();
    }

    // Drags the splitter's handle by `by` pixels and lets the panes lay
    // themselves out.
    void Drag(const char* splitter, QPoint by)
    {
        QSplitterHandle* handle = Find<QSplitter>(splitter)->handle(1);
        const QPoint from = handle->mapToGlobal(handle->rect().center());
        // The handle moves under the pointer: every point is placed on the
        // screen first.
        auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button,
                             Qt::MouseButtons held) {
            QMouseEvent event(type, handle->mapFromGlobal(at), at, button, held, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // In steps, as a hand moves, ending well beyond the window's edge.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + by * step / 4, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // True when the child is shown and lies wholly inside the widget.
    bool WhollyInside(const QWidget* child, const QWidget* widget) const
    {
        const QRect area(child->mapTo(widget, QPoint(0, 0)), child->size());
        return child->isVisible() && !child->size().isEmpty() && widget->rect().contains(area);
    }

    // The heading, the first line of the tip and, below it, the links.
    void ExpectTipsPanelUsable()
    {
        auto* panel = Find<QWidget>("pnlTips");
        auto* tip = Find<QLabel>("lblTip");
        const int firstLineBottom = tip->y() + tip->fontMetrics().lineSpacing();
        EXPECT_GE(tip->y(), Find<QWidget>("lblTipOfTheDay")->geometry().bottom());
        EXPECT_GE(tip->height(), tip->fontMetrics().lineSpacing());
        for (const char* name : {"lblNextTip", "lblHideTips"}) {
            auto* link = Find<QWidget>(name);
            EXPECT_TRUE(WhollyInside(link, panel)) << name;
            EXPECT_GE(link->y(), firstLineBottom) << name;
        }
    }
};

TEST_F(SplitterTest, TheTipsPanelResizesButCannotBeDraggedShut)
{
    const int before = Find<QWidget>("pnlTips")->height();
    Drag("splitTips", {0, -40});
    EXPECT_EQ(Find<QWidget>("pnlTips")->height(), before + 40) << "resized while dragged";

    Drag("splitTips", {0, 1000});
    EXPECT_LT(Find<QWidget>("pnlTips")->height(), before);
    ExpectTipsPanelUsable();

    // Hidden and shown again, it comes back as it was.
    const int lowest = Find<QWidget>("pnlTips")->height();
    Trigger("itmTips");
    Trigger("itmTips");
    ASSERT_TRUE(TipsShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QWidget>("pnlTips")->height(), lowest);
    ExpectTipsPanelUsable();
}

TEST_F(SplitterTest, TheSideBarKeepsItsListAndEveryPhotoButton)
{
    Drag("splitMain", {-1000, 0});
    auto* sideBar = Find<QWidget>("pnlSideBar");
    EXPECT_LT(sideBar->width(), 160) << "resized while dragged";
    EXPECT_TRUE(WhollyInside(List(), sideBar));
    for (const char* name : {"btnAddPhoto", "btnRemovePhoto", "btnMovePhotoUp", "btnMovePhotoDown"})
        EXPECT_TRUE(WhollyInside(Find<QWidget>(name), sideBar)) << name;
}

TEST_F(SplitterTest, ThePhotoAreaKeepsItsPictureAndBoxes)
{
    // Above the tips, and right of the side bar.
    for (auto [splitter, by] : {std::pair{"splitTips", QPoint(0, -1000)},
                                std::pair{"splitMain", QPoint(1000, 0)}}) {
        SCOPED_TRACE(splitter);
        Drag(splitter, by);
        auto* area = Find<QWidget>("pnlPhotoEdit");
        EXPECT_TRUE(WhollyInside(EditPanel(), area));
        for (QWidget* box : {static_cast<QWidget*>(TitleBox()), static_cast<QWidget*>(CaptionBox())}) {
            EXPECT_TRUE(WhollyInside(box, EditPanel())) << box->objectName().toStdString();
            EXPECT_GE(box->width(), 100) << box->objectName().toStdString();
        }
        EXPECT_TRUE(WhollyInside(Preview(), area));
        EXPECT_TRUE(WhollyInside(List(), Find<QWidget>("pnlSideBar")));
    }
}
