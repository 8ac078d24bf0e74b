/*
 * Builds the generate wizard's previews from the current control values and shows them in place.
 * Colour choices go to a sample shape and labels. Rows, columns and thumbnail size go through
 * preview::LayoutIndexPreview, whose result sets the scroll bars, the page label and a grid
 * picture. The photo page options go through preview::LayoutPhotoPreview, whose result hides or
 * moves the navigation labels, the squares, the photo, the title and the caption. The change
 * handlers only rerun the matching refresh.
 */
#include "generate.h"

#include "colorbox.h"
#include "previewgeometry.h"
#include "shapes.h"
#include "updown.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

// The wizard's three miniatures: the colour sample, the index page and the
// photo page. They only show; nothing here changes the album.

namespace zendrik {

namespace {


// The thumbnail grid of the index miniature, in the page colour.
QImage DrawGrid(const preview::IndexPreviewLayout& layout, const QColor& page)
{
    QImage picture(preview::kPictureWidth, preview::kPictureHeight, QImage::Format_RGB32);
    picture.fill(page);
    QPainter painter(&picture);
    painter.setPen(QPen(kGrey, 0));
    for (const preview::Rect& box : layout.boxes) {
        // The outline lies on the box's outermost pixels (see TShape).
        painter.fillRect(QRect(box.left, box.top, box.width, box.height), kSilver);
        // With a zero-width pen, drawRect covers one pixel more than its size on each axis, so
        // width - 1 keeps the outline on the box. For a box 10 wide at left 5, the fill spans
        // pixels 5 to 14 and so does the outline.
        painter.drawRect(QRect(box.left, box.top, box.width - 1, box.height - 1));
    }
    return picture;
}

void MoveTop(QWidget* widget, int top)
{
    // Only the vertical position changes; each widget keeps its horizontal place.
    widget->move(widget->x(), top);
}

} // namespace

void TfrmGenerate::UpdateColourPreview()
{
    shpColourPreview->SetFill(colPage->SelectedColour());
    SetFontColour(lblSampleText, colText->SelectedColour());
    SetFontColour(lblSampleLink, colLink->SelectedColour());
    SetFontColour(lblSampleActiveLink, colActiveLink->SelectedColour());
}

void TfrmGenerate::DrawIndexPreview()
{
    lblLinkHome->setVisible(chkHomeLink->isChecked());
    SetFontColour(lblLinkHome, colLink->SelectedColour());

    preview::IndexPreviewLayout layout = preview::LayoutIndexPreview(
        udRows->Position(), udCols->Position(), udWidth->Position(), udHeight->Position());
    for (TShape* bar : {shpHScrollbar1, shpHScrollbar2, shpHScrollbar3, shpHScrollbar4})
        bar->setVisible(layout.horizontalScrollBar);
    for (TShape* bar : {shpVScrollbar1, shpVScrollbar2, shpVScrollbar3, shpVScrollbar4})
        bar->setVisible(layout.verticalScrollBar);
    lblPreviewNavigation->setVisible(layout.pageLabelShown);
    imgPreview->SetPicture(DrawGrid(layout, colPage->SelectedColour()));
}

void TfrmGenerate::LayoutPhotoPreview()
{
    preview::PhotoPreviewLayout layout = preview::LayoutPhotoPreview(
        rdoAbove->isChecked(), chkMainNavigation->isChecked(), chkThumbNavigation->isChecked());
    for (QLabel* label : {lblNavPrev, lblNavIndex, lblNavNext}) {
        label->setVisible(layout.navLabelsVisible);
        // Without a top value, the labels keep their current position.
        if (layout.navLabelsTop)
            MoveTop(label, *layout.navLabelsTop);
    }
    for (TShape* square : {shpThumbNav1, shpThumbNav2, shpThumbNav3, shpThumbNav4, shpThumbNav5}) {
        square->setVisible(layout.squaresVisible);
        if (layout.squaresTop)
            MoveTop(square, *layout.squaresTop);
    }
    shpThumbNav6->setVisible(layout.squaresVisible);
    if (layout.squaresTop)
        MoveTop(shpThumbNav6, *layout.squaresTop - 1);
    MoveTop(shpPreviewPhoto, layout.photoTop);
    MoveTop(lblPreviewPhotoTitle, layout.titleTop);
    MoveTop(lblPreviewCaption, layout.captionTop);
}

void TfrmGenerate::edtRowsChange()
{
    DrawIndexPreview();
}

void TfrmGenerate::colPageChange()
{
    UpdateColourPreview();
}

// Without a navigation bar there is nothing to place or to loop through.
void TfrmGenerate::chkMainNavigationClick()
{
    LayoutPhotoPreview();
    bool enabled = preview::PlacementEnabled(chkMainNavigation->isChecked(),
                                             chkThumbNavigation->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{rdoAbove, rdoBelow, chkNavLoop})
        EnableControl(control, enabled);
    // Loop is cleared, not just greyed out, so a disabled option never stays checked.
    if (!enabled)
        chkNavLoop->setChecked(false);
}

} // namespace zendrik
