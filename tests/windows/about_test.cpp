// The About box: what it says, where its links lead and how it closes.

#include "HyperLbl.h"
#include "about.h"
#include "fakes.h"
#include "globalconstants.h"
#include "qtplatform.h"
#include "qtprinters.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zendrik;

namespace {

class AboutBoxTest : public testing::Test {
protected:
    // Looks up a child of the box by object name. A missing child is reported with its name as a
    // non-fatal failure, and the function then returns null.
    template <typename T = QWidget>
    T* Find(const char* name) const
    {
        T* widget = about->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Text(const char* name) const { return Find<QLabel>(name)->text(); }

    // Runs the box modally, with `act` done once it is up; the box's result,
    // or -1 when it did not close.
    int RunModal(const std::function<void()>& act)
    {
        bool acted = false;
        // A zero-delay timer fires only once exec has started the box's event loop, so act runs
        // against the box while it is shown modally.
        QTimer::singleShot(0, about.get(), [&] {
            acted = true;
            act();
        });
        QTimer giveUp; // a box that stays open must not hang the test
        giveUp.setSingleShot(true);
        // done(-1) ends exec with -1, which the tests read as the box never closing on its own.
        QObject::connect(&giveUp, &QTimer::timeout, [this] { about->done(-1); });
        giveUp.start(5000);
        const int result = about->exec();
        EXPECT_TRUE(acted);
        return result;
    }

    FakeShell shell;
    FakeDialogs dialogs;
    // The box gets fake shell and dialog objects, so clicks are recorded instead of reaching the
    // desktop.
    std::unique_ptr<TfrmAbout> about = std::make_unique<TfrmAbout>(nullptr, shell, dialogs);
};

TEST_F(AboutBoxTest, ShowsTheProgramTheAuthorAndTheLinks)
{
    EXPECT_EQ(about->windowTitle(), "About Zendrik");
    // Equal minimum and maximum sizes mean the box cannot be resized.
    EXPECT_EQ(about->size(), QSize(394, 250));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());

    EXPECT_EQ(Text("lblTitle"), "Zendrik 1.6.0");
    EXPECT_EQ(Text("Label2"), "Created by:");
    EXPECT_EQ(Text("Label3"), "Email:");
    EXPECT_EQ(Text("Label4"), "Web Page:");
    EXPECT_EQ(Text("Label5"), FromCore(AuthorName()));
    EXPECT_EQ(Text("Label1"), "Donations are accepted.");
    EXPECT_TRUE(Find<QLabel>("Label1")->font().bold());
    EXPECT_EQ(Find<QPushButton>("Button1")->text(), "OK");
    EXPECT_TRUE(Find<QPushButton>("Button1")->isDefault());
    EXPECT_FALSE(Find<QLabel>("imgIcon")->pixmap().isNull());

    auto* email = Find<THyperLabel>("lblEmail");
    EXPECT_EQ(email->text(), FromCore(AuthorEmail()));
    EXPECT_EQ(email->URL(), "mailto:" + FromCore(AuthorEmail()));
    auto* website = Find<THyperLabel>("lblWebsite");
    EXPECT_EQ(website->text(), FromCore(ProductWebsite()));
    EXPECT_EQ(website->URL(), FromCore(ProductWebsite()));
}

TEST_F(AboutBoxTest, ControlsStandWhereTheLayoutPutsThem)
{
    struct Place {
        const char* name;
        QPoint at;
    };
    // Shape1 at (-1, -1) sits one pixel outside the client area on both axes.
    const Place places[] = {
        {"Shape1", {-1, -1}}, {"Bevel1", {0, 56}},    {"imgIcon", {12, 12}},
        {"lblTitle", {56, 12}}, {"Label2", {56, 72}},  {"Label3", {56, 88}},
        {"Label4", {56, 104}},  {"Label5", {136, 72}}, {"lblEmail", {136, 88}},
        {"lblWebsite", {136, 104}}, {"Label1", {56, 128}}, {"Button1", {312, 216}},
    };
    for (const Place& place : places)
        EXPECT_EQ(Find(place.name)->pos(), place.at) << place.name;
    EXPECT_EQ(Find("Button1")->size(), QSize(75, 25));
}

TEST_F(AboutBoxTest, BothLinksAreNavyBlueWhenHoveredAndRedWhenPressed)
{
    for (const char* name : {"lblEmail", "lblWebsite"}) {
        auto* link = Find<THyperLabel>(name);
        // The expected colours are navy for CurrentFont, blue for HyperFont and red for
        // PressedFont. All three fonts must share the family, pixel size and underline.
        const THyperLabel::LinkFont fonts[] = {link->CurrentFont(), link->HyperFont(),
                                               link->PressedFont()};
        EXPECT_EQ(fonts[0].color, QColor(0, 0, 128)) << name;
        EXPECT_EQ(fonts[1].color, QColor(0, 0, 255)) << name;
        EXPECT_EQ(fonts[2].color, QColor(255, 0, 0)) << name;
        for (const auto& font : fonts) {
            EXPECT_EQ(font.font.family(), "MS Shell Dlg 2") << name;
            EXPECT_EQ(font.font.pixelSize(), 11) << name;
            EXPECT_TRUE(font.font.underline()) << name;
        }
    }
}

TEST_F(AboutBoxTest, ClickingTheLinksOpensThemWithTheBoxAsOwner)
{
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    QTest::mouseClick(Find<THyperLabel>("lblWebsite"), Qt::LeftButton);
    // The email link is clicked with the right button, so either button must open a link.
    QTest::mouseClick(Find<THyperLabel>("lblEmail"), Qt::RightButton);

    EXPECT_EQ(shell.opened,
              QStringList({FromCore(ProductWebsite()), "mailto:" + FromCore(AuthorEmail())}));
    EXPECT_EQ(shell.kinds, std::vector<FakeShell::Kind>({FakeShell::Address, FakeShell::Address}));
    // Each open passes the box as owner.
    EXPECT_EQ(shell.owners, std::vector<QWidget*>({about.get(), about.get()}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AboutBoxTest, ALinkTheDesktopCannotOpenIsToldOverTheBox)
{
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    // With the fake shell failing, exactly one information dialog must appear, parented to the box
    // and naming the address.
    shell.fails = true;
    QTest::mouseClick(Find<THyperLabel>("lblEmail"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].text, CannotOpenText("mailto:" + FromCore(AuthorEmail())));
    EXPECT_EQ(dialogs.shown[0].parent, about.get());
}

TEST_F(AboutBoxTest, OkEnterAndTheCloseBoxCloseIt)
{
    EXPECT_EQ(RunModal([this] { QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton); }),
              QDialog::Accepted);
    EXPECT_EQ(RunModal([this] { QTest::keyClick(about.get(), Qt::Key_Return); }),
              QDialog::Accepted);
    // Closing through close() need not return Accepted; the check is only that exec returned
    // before the timer's -1.
    const int closed = RunModal([this] { about->close(); });
    EXPECT_NE(closed, -1);
    EXPECT_FALSE(about->isVisible());
    // None of the three ways of closing the box opens a link.
    EXPECT_TRUE(shell.opened.isEmpty());
}

} // namespace
