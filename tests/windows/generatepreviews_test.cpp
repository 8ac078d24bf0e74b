// The wizard's miniatures, checked on the pixels they paint.

#include "wizardfixture.h"

#include "colorbox.h"
#include "shapes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

QRgb Rgb(zendrik::TColor windowsColour)
{
    // Colours are given in Windows order, with red in the low byte, so 0x800000 is navy and
    // 0x00FFFF is yellow.
    return zendrik::ColorFromWindows(windowsColour).rgb();
}

// The miniature's boxes are outlined in grey and filled with silver.
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kGrey = qRgb(0x80, 0x80, 0x80);

// The user picks a named colour in a colour box.
void Pick(zendrik::TColorBox* box, const char* name)
{
    int index = box->findText(QLatin1String(name));
    ASSERT_GE(index, 0) << name;
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's choice
    // would send it.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class PreviewTest : public WizardTest {
protected:
    // The page as it is painted, in page coordinates.
    QImage Painted(int page)
    {
        // The page is made current before it is grabbed, so the image shows the state it has while
        // it is displayed.
        wizard->notPages->setCurrentIndex(page);
        return wizard->notPages->widget(page)->grab().toImage();
    }
};

TEST_F(PreviewTest, TheColourSampleFollowsEveryColourBox)
{
    Open();
    wizard->show();
    Pick(wizard->colPage, "Navy");
    Pick(wizard->colText, "Yellow");
    Pick(wizard->colLink, "Lime");
    Pick(wizard->colActiveLink, "Fuchsia");
    QImage page = Painted(0);
    // The sample is a black outline from (8, 24) to (152, 216). Every pixel inside it takes the
    // page colour.
    EXPECT_EQ(page.pixel(8, 24), qRgb(0, 0, 0));         // outline
    EXPECT_EQ(page.pixel(152, 216), qRgb(0, 0, 0));      // far corner of the outline
    EXPECT_EQ(page.pixel(9, 25), Rgb(0x800000));         // inside: navy
    EXPECT_EQ(page.pixel(150, 200), Rgb(0x800000));
    // Each sample label's font colour follows its box. Both link labels are underlined.
    EXPECT_EQ(zendrik::FontColour(wizard->lblSampleText).rgb(), Rgb(0x00FFFF));
    EXPECT_EQ(zendrik::FontColour(wizard->lblSampleLink).rgb(), Rgb(0x00FF00));
    EXPECT_EQ(zendrik::FontColour(wizard->lblSampleActiveLink).rgb(), Rgb(0xFF00FF));
    EXPECT_TRUE(wizard->lblSampleLink->font().underline());
    EXPECT_TRUE(wizard->lblSampleActiveLink->font().underline());
}

TEST_F(PreviewTest, TheIndexMiniatureDrawsTheDefaultGrid)
{
    Open(); // 4 rows, 5 columns, 100 x 75: 20 x 17 boxes at x 3 + 26c, y 10 + 37r
    wizard->show();
    Pick(wizard->colPage, "Teal");
    wizard->btnNext->click();
    const QImage& grid = wizard->imgPreview->Picture();
    // The grid picture is 131 by 150 pixels.
    ASSERT_EQ(grid.size(), QSize(131, 150));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            // For example, row 1, column 2 puts the box's top-left corner at x 55, y 47.
            int x = 3 + 26 * c, y = 10 + 37 * r;
            EXPECT_EQ(grid.pixel(x, y), kGrey) << r << "," << c;
            EXPECT_EQ(grid.pixel(x + 19, y + 16), kGrey);
            EXPECT_EQ(grid.pixel(x + 1, y + 1), kSilver);
            EXPECT_EQ(grid.pixel(x + 20, y + 16), Rgb(0x808000)); // right edge exclusive
            EXPECT_EQ(grid.pixel(x + 19, y + 17), Rgb(0x808000));
        }
    QImage page = Painted(1);
    // The page area around the grid takes the colour chosen on the first page.
    EXPECT_EQ(page.pixel(10, 26), Rgb(0x808000)); // the page frame took the colour
    EXPECT_EQ(page.pixel(15 + 3, 53 + 10), kGrey); // the grid stands at 15, 53
    EXPECT_TRUE(wizard->lblPreviewNavigation->isVisible());
    // With the default grid of 4 rows and 5 columns, the navigation label shows and no scroll bar
    // does.
    EXPECT_FALSE(wizard->shpVScrollbar1->isVisible());
}

TEST_F(PreviewTest, MoreThanNineRowsOrColumnsShowScrollBars)
{
    Open();
    wizard->show();
    wizard->btnNext->click();
    QImage before = Painted(1);
    // Ten rows is more than nine, so the vertical scroll bar appears and replaces the navigation
    // label. The horizontal bar stays hidden.
    wizard->edtRows->setText("10");
    EXPECT_TRUE(wizard->shpVScrollbar2->isVisible());
    EXPECT_FALSE(wizard->lblPreviewNavigation->isVisible());
    EXPECT_FALSE(wizard->shpHScrollbar2->isVisible());
    QImage page = Painted(1);
    EXPECT_EQ(page.pixel(156, 100), kGrey); // the vertical thumb, 152..160 x 64..176
    // The grey at this point appears only with the vertical scroll bar, so the earlier image must
    // differ there.
    EXPECT_NE(before.pixel(156, 100), kGrey);

    wizard->edtCols->setText("10");
    EXPECT_TRUE(wizard->shpHScrollbar2->isVisible());
    page = Painted(1);
    EXPECT_EQ(page.pixel(60, 220), kGrey); // the horizontal thumb, 32..96 x 216..224
    // Nine rows of boxes are drawn, each cell 150 div 9 = 16 high.
    wizard->edtRows->setText("25");
    // With ten columns, each column is 131 div 9 = 14 wide, and the boxes are 4 wide.
    wizard->edtWidth->setText("10");
    wizard->edtHeight->setText("10");
    const QImage& grid = wizard->imgPreview->Picture();
    EXPECT_EQ(grid.pixel(5, 6), kGrey);
    // The last box drawn, at row 8 and column 8, starts at x 117, y 134.
    EXPECT_EQ(grid.pixel(5 + 14 * 8, 6 + 16 * 8), kGrey);
    EXPECT_EQ(grid.pixel(5 + 14 * 8 + 4, 6 + 16 * 8), grid.pixel(0, 0)); // 4 wide
}

TEST_F(PreviewTest, TheHomeLinkShowsInTheLinkColour)
{
    Open();
    Pick(wizard->colLink, "Red");
    wizard->btnNext->click();
    // The home link label stays hidden until the box is ticked.
    EXPECT_TRUE(wizard->lblLinkHome->isHidden());
    wizard->chkHomeLink->click();
    EXPECT_FALSE(wizard->lblLinkHome->isHidden());
    // Red in Windows order is 0x0000FF. The home link and the navigation label both use the link
    // colour.
    EXPECT_EQ(zendrik::FontColour(wizard->lblLinkHome).rgb(), Rgb(0x0000FF));
    EXPECT_EQ(zendrik::FontColour(wizard->lblPreviewNavigation).rgb(), Rgb(0x0000FF));
}

TEST_F(PreviewTest, ThePhotoMiniatureFollowsTheBarsAndTheirPlace)
{
    Open();
    // The designed places stand until a bar control changes.
    EXPECT_EQ(wizard->lblPreviewPhotoTitle->y(), 73);
    struct Step {
        QAbstractButton* click;
        int labels, squares, photo, title, caption;
        bool labelsShown, squaresShown;
    } steps[] = {
        {wizard->rdoBelow, 163, 145, 48, 40, 175, true, true},
        {wizard->chkThumbNavigation, 142, 145, 48, 40, 159, true, false},
        {wizard->rdoAbove, 38, 145, 56, 48, 159, true, false},
        {wizard->chkThumbNavigation, 38, 48, 80, 72, 175, true, true},
        {wizard->chkMainNavigation, 38, 48, 80, 72, 175, false, true},
    };
    for (const Step& s : steps) {
        s.click->click();
        EXPECT_EQ(wizard->lblNavIndex->y(), s.labels) << s.click->objectName().toStdString();
        EXPECT_EQ(wizard->shpThumbNav3->y(), s.squares);
        // The sixth square sits one pixel above the third.
        EXPECT_EQ(wizard->shpThumbNav6->y(), s.squares - 1);
        EXPECT_EQ(wizard->shpPreviewPhoto->y(), s.photo);
        EXPECT_EQ(wizard->lblPreviewPhotoTitle->y(), s.title);
        EXPECT_EQ(wizard->lblPreviewCaption->y(), s.caption);
        EXPECT_EQ(!wizard->lblNavPrev->isHidden(), s.labelsShown);
        EXPECT_EQ(!wizard->shpThumbNav1->isHidden(), s.squaresShown);
    }
}

TEST_F(PreviewTest, WithoutBarsThePlacementAndLoopAreDisabled)
{
    Open();
    wizard->chkNavLoop->setChecked(true);
    // Turning off the main bar alone keeps the loop box enabled, because the thumbnail bar is
    // still on.
    wizard->chkMainNavigation->click();
    EXPECT_TRUE(wizard->chkNavLoop->isEnabled());
    wizard->chkThumbNavigation->click();
    // With both bars off, the loop box is disabled and unticked, and neither placement button can
    // be chosen.
    EXPECT_FALSE(wizard->chkNavLoop->isEnabled());
    EXPECT_FALSE(wizard->chkNavLoop->isChecked());
    EXPECT_FALSE(wizard->rdoAbove->isEnabled());
    EXPECT_FALSE(wizard->rdoBelow->isEnabled());
    wizard->chkThumbNavigation->click();
    // Turning a bar back on enables the controls again, but the loop stays unticked and below
    // remains selected.
    EXPECT_TRUE(wizard->chkNavLoop->isEnabled());
    EXPECT_FALSE(wizard->chkNavLoop->isChecked());
    EXPECT_TRUE(wizard->rdoBelow->isEnabled());
}

TEST_F(PreviewTest, ThePhotoPageTakesTheColoursWhenShown)
{
    Open();
    wizard->show();
    Pick(wizard->colPage, "Black");
    Pick(wizard->colText, "White");
    Pick(wizard->colLink, "Aqua");
    wizard->btnNext->click();
    wizard->btnNext->click();
    QImage page = Painted(2);
    EXPECT_EQ(page.pixel(10, 30), qRgb(0, 0, 0));
    EXPECT_EQ(page.pixel(33, 81), kSilver);        // inside the photo
    EXPECT_EQ(page.pixel(32, 80), kGrey);          // its outline
    // The third square is marked by a frame drawn in the page colour around its own grey outline.
    EXPECT_EQ(page.pixel(71, 47), qRgb(0, 0, 0));  // the frame around the third square
    EXPECT_EQ(page.pixel(72, 48), kGrey);          // the third square's own outline
    // Aqua in Windows order is 0xFFFF00, and the navigation labels use it as the link colour. The
    // caption takes the white text colour.
    EXPECT_EQ(zendrik::FontColour(wizard->lblNavIndex).rgb(), Rgb(0xFFFF00));
    EXPECT_EQ(zendrik::FontColour(wizard->lblPreviewCaption).rgb(), Rgb(0xFFFFFF));
}
