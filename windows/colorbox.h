#pragma once

#include "albumclasses.h"

#include <QComboBox>
#include <QString>

#include <functional>
#include <optional>

namespace zendrik {

// A drop-down list of colour swatches with their names: first a custom
// entry, then the sixteen standard colours beginning with Black, then four
// extended ones. Colours are read and set as Windows colour values.
//
// Choosing the custom entry opens a colour dialog; cancelling it keeps the
// colour the box had. Only the user's choices signal a change: a colour set
// from code selects its named entry, or fills the custom entry and selects
// that, silently.
class TColorBox : public QComboBox {
    Q_OBJECT

public:
    // Asks the user for a colour, starting from the given one; nothing when
    // the dialog is cancelled. Replaceable so that tests can answer.
    using ColourPicker = std::function<std::optional<TColor>(QWidget* parent, TColor start)>;

    static constexpr int kCustomEntry = 0;
    static constexpr int kBlackEntry = 1;

    explicit TColorBox(QWidget* parent);

    TColor Selected() const;
    // The same colour for painting.
    QColor SelectedColour() const;
    void SetSelected(TColor color);
    // Selects an entry by its position, silently.
    void SelectEntry(int index);

    void SetColourPicker(ColourPicker picker) { FPicker = std::move(picker); }

signals:
    // The user chose an entry (or a custom colour).
    void Changed();

private:
    void EntryActivated(int index);
    void SetCustomColour(TColor color);

    ColourPicker FPicker;
    TColor FCustom = 0;
    int FLastIndex = kBlackEntry;
};

} // namespace zendrik
