/*
 * Keeps a drop-down of colour entries in step with both the user and the code; each entry has a
 * swatch icon and its Windows colour value as item data. Position 0 is the custom entry, and
 * position i+1 holds kNamedColours[i]. Selections made from code go through SelectEntry, which
 * blocks signals and records FLastIndex. The user's choices come through activated to
 * EntryActivated, which asks FPicker for a custom colour and falls back to FLastIndex when the
 * picker is cancelled.
 */
#include "colorbox.h"

#include "qtplatform.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <array>

namespace zendrik {

namespace {

struct NamedColour {
    const char* name;
    TColor color; // Windows colour value, 0x00BBGGRR
};

// The standard sixteen in the order of the system palette, then four of the
// extended colours.
constexpr std::array<NamedColour, 20> kNamedColours{{
    {"Black", 0x000000},      {"Maroon", 0x000080},    {"Green", 0x008000},
    {"Olive", 0x008080},      {"Navy", 0x800000},      {"Purple", 0x800080},
    {"Teal", 0x808000},       {"Gray", 0x808080},      {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},        {"Lime", 0x00FF00},      {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},       {"Fuchsia", 0xFF00FF},   {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},      {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6},
    {"Cream", 0xF0FBFF},      {"Medium Gray", 0xA4A0A0},
}};

constexpr int kEntryHeight = 16;

QIcon Swatch(TColor color)
{
    // Swatches are 14 by 12 pixels, which matches the icon size the constructor sets.
    QPixmap swatch(kEntryHeight - 2, kEntryHeight - 4);
    swatch.fill(ColorFromWindows(color));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // Shrinking the rectangle by one keeps the outline's right and bottom edges inside the pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

std::optional<TColor> AskColour(QWidget* parent, TColor start)
{
    QColor chosen = QColorDialog::getColor(ColorFromWindows(start), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return ColorToWindows(chosen);
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent), FPicker(AskColour)
{
    setIconSize(QSize(kEntryHeight - 2, kEntryHeight - 4));
    addItem(Swatch(FCustom), QStringLiteral("Custom..."), QVariant::fromValue(FCustom));
    for (const NamedColour& entry : kNamedColours)
        addItem(Swatch(entry.color), QString::fromLatin1(entry.name),
                QVariant::fromValue(entry.color));
    SelectEntry(kBlackEntry);
    // activated() comes from the user alone; changes made from code are silent.
    connect(this, &QComboBox::activated, this, &TColorBox::EntryActivated);
}

TColor TColorBox::Selected() const
{
    // An empty box, at index -1, reads as 0.
    return currentIndex() < 0 ? 0 : currentData().value<TColor>();
}

QColor TColorBox::SelectedColour() const
{
    return ColorFromWindows(Selected());
}

void TColorBox::SetSelected(TColor color)
{
    // A colour found in the table always selects its named entry (the first match), so the custom
    // entry only ever holds colours outside the table.
    for (int i = 0; i < static_cast<int>(kNamedColours.size()); ++i)
        if (kNamedColours[i].color == color) {
            SelectEntry(i + 1);
            return;
        }
    SetCustomColour(color);
    SelectEntry(kCustomEntry);
}

void TColorBox::SelectEntry(int index)
{
    QSignalBlocker quiet(this);
    setCurrentIndex(index);
    FLastIndex = currentIndex();
}

void TColorBox::EntryActivated(int index)
{
    if (index == kCustomEntry) {
        // The dialog opens on the colour that was selected before this choice: with Red selected
        // last, it starts at Red, not at the old custom colour.
        std::optional<TColor> chosen = FPicker(this, itemData(FLastIndex).value<TColor>());
        if (!chosen) {
            // Cancelled: back to the colour the box had.
            SelectEntry(FLastIndex);
            return;
        }
        SetCustomColour(*chosen);
    }
    FLastIndex = index;
    emit Changed();
}

void TColorBox::SetCustomColour(TColor color)
{
    FCustom = color;
    setItemIcon(kCustomEntry, Swatch(color));
    setItemData(kCustomEntry, QVariant::fromValue(color));
}

} // namespace zendrik
