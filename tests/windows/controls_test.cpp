// The small controls the wizard is built from: the spin pair, the colour
// box and the folder tree.

#include "fakes.h"
#include "tempdir.h"

#include "colorbox.h"
#include "foldertree.h"
#include "updown.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using zendrik::SpinPosition;
using zendrik::TColorBox;
using zendrik::TUpDown;

TEST(SpinPosition, FollowsWholeNumbersWithinTheRangeAndOtherwiseKeepsTheLastValid)
{
    // Range 10 to 200, starting at 150. Read follows text that is a whole number within the range
    // and otherwise keeps the last valid position. "9" after "120" stays 120, and "+50" and " 60 "
    // are accepted. "1e2", "12.5" and "-15" leave the position where it was.
    SpinPosition spin(10, 200, 150);
    struct Case {
        const char* text;
        int position;
    } cases[] = {{"120", 120}, {"9", 120},  {"201", 120}, {"10", 10}, {"200", 200},
                 {"abc", 200}, {"", 200},   {"1e2", 200}, {"12.5", 200}, {"-15", 200},
                 {"+50", 50},  {" 60 ", 60}, {"99999999999", 60}};
    for (const Case& c : cases)
        EXPECT_EQ(spin.Read(QString::fromLatin1(c.text)), c.position) << "'" << c.text << "'";
}

TEST(SpinPosition, ASetValueIsTakenAsSixteenBitsThenKeptWithinTheRange)
{
    // Set takes the value's low 16 bits as a signed number, then clamps it to 10..200. 65546 is
    // 65536 + 10, giving 10. -65436 is -65536 + 100, giving 100. 32768 wraps to -32768 and clamps
    // to 10. 70000 becomes 4464 and clamps to 200.
    struct Case {
        int value;
        int position;
    } cases[] = {{5, 10},     {0, 10},      {-1, 10},     {250, 200},   {70000, 200},
                 {65546, 10}, {65636, 100}, {-65436, 100}, {32768, 10}, {150, 150}};
    for (const Case& c : cases) {
        SpinPosition spin(10, 200, 150);
        EXPECT_EQ(spin.Set(c.value), c.position) << c.value;
    }
}

TEST(UpDown, ArrowsAndArrowKeysStepTheEditWithinTheRange)
{
    QWidget parent;
    auto* edit = new QLineEdit(&parent);
    // Range 1 to 25, starting at 24; the constructor writes the starting position into the edit.
    auto* spin = new TUpDown(&parent, edit, 1, 25, 24);
    EXPECT_EQ(edit->text(), "24");
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    spin->UpButton()->click();
    spin->UpButton()->click(); // stays at the top
    EXPECT_EQ(edit->text(), "25");
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "24");
    // The count is two changes because the second up click, already at 25, changes nothing and
    // emits no textChanged.
    EXPECT_EQ(changes.count(), 2);

    // Junk in the edit: the arrows step from the last valid position.
    edit->setText("x");
    // Junk text leaves Position at the last valid value, 24, so the down arrow steps from there to
    // 23.
    EXPECT_EQ(spin->Position(), 24);
    spin->DownButton()->click();
    EXPECT_EQ(edit->text(), "23");
    edit->setText("1");
    QTest::keyClick(edit, Qt::Key_Down);
    // At the bottom of the range, 1, the Down key leaves the edit at 1.
    EXPECT_EQ(edit->text(), "1");
}

TEST(ColorBox, NamedColoursSelectTheirEntryAndOthersTheCustomOne)
{
    TColorBox box(nullptr);
    EXPECT_EQ(box.count(), 1 + 16 + 4);
    EXPECT_EQ(box.itemText(TColorBox::kBlackEntry), "Black");
    EXPECT_EQ(box.currentIndex(), TColorBox::kBlackEntry);
    QSignalSpy changes(&box, &TColorBox::Changed);
    struct Case {
        zendrik::TColor color;
        const char* entry;
    } cases[] = {{0xFFFFFF, "White"}, {0xFF0000, "Blue"}, {0x0000FF, "Red"},
                 {0x000000, "Black"}, {0xF0CAA6, "Sky Blue"}, {0x123456, "Custom..."},
                 {0x01000000, "Custom..."}};
    for (const Case& c : cases) {
        box.SetSelected(c.color);
        EXPECT_EQ(box.currentText(), c.entry) << std::hex << c.color;
        EXPECT_EQ(box.Selected(), c.color);
    }
    EXPECT_EQ(changes.count(), 0); // colours set from code are silent
}

TEST(ColorBox, TheCustomEntryAsksForAColourAndCancellingKeepsTheOldOne)
{
    TColorBox box(nullptr);
    box.SetSelected(0xFF0000);
    std::optional<zendrik::TColor> answer;
    zendrik::TColor offered = -1;
    // The picker records the colour it is offered and returns answer; an empty optional stands for
    // cancelling.
    box.SetColourPicker([&](QWidget*, zendrik::TColor start) {
        offered = start;
        return answer;
    });
    QSignalSpy changes(&box, &TColorBox::Changed);

    // activated is emitted by hand, because QComboBox emits it only on user interaction and not on
    // setCurrentIndex.
    box.setCurrentIndex(TColorBox::kCustomEntry);
    emit box.activated(TColorBox::kCustomEntry);
    EXPECT_EQ(offered, 0xFF0000);
    EXPECT_EQ(box.Selected(), 0xFF0000);
    // On cancel the box returns to the old colour's entry, Blue, and emits nothing.
    EXPECT_EQ(box.currentText(), "Blue");
    EXPECT_EQ(changes.count(), 0);

    answer = 0x336699;
    box.setCurrentIndex(TColorBox::kCustomEntry);
    emit box.activated(TColorBox::kCustomEntry);
    EXPECT_EQ(box.Selected(), 0x336699);
    // Only an accepted pick emits Changed.
    EXPECT_EQ(changes.count(), 1);
}

TEST(ShellTreeView, StartsOnTheHomeFolderAndFollowsItsPath)
{
    TempDir dir;
    // Real folders under a TempDir, since the tree follows the file system.
    std::filesystem::create_directories(dir.Path() / "a" / "b");
    zendrik::TShellTreeView tree(nullptr);
    QSignalSpy changes(&tree, &zendrik::FolderTree::Changed);
    EXPECT_EQ(tree.Path(), QDir::homePath());

    QString folder = QString::fromStdString((dir.Path() / "a" / "b").string());
    int before = changes.count();
    tree.SetPath(folder);
    EXPECT_EQ(tree.Path(), folder);
    EXPECT_EQ(changes.count(), before + 1);
    // Setting the folder that is already selected must not emit Changed again.
    tree.SetPath(folder); // already selected: nothing
    EXPECT_EQ(changes.count(), before + 1);
    // A path that does not exist leaves the selection where it was.
    tree.SetPath(QString::fromStdString(dir.File("missing"))); // no such folder: nothing
    EXPECT_EQ(tree.Path(), folder);
}
