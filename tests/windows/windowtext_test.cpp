// What the windows show: text from the user or a file exactly as typed, and
// captions whole in the controls the layouts give them, drawn in the layouts'
// faces or in the faces that stand in for them.

#include "about.h"
#include "main.h"
#include "modalscript.h"
#include "qtprinters.h"
#include "settings.h"
#include "wizardfixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zendrik;

namespace {

// ------------------------------------------------------------ layout faces

TEST(LayoutFonts, AMissingFaceIsDrawnInAFaceOfItsWidths)
{
    const bool hasTahoma = QFontDatabase::hasFamily("Tahoma");
    struct Case {
        const char* family;
        int pixels;
        QFont::StyleHint hint;
        QString standIn;
    };
    const Case cases[] = {
        {"Tahoma", 11, QFont::SansSerif, "Liberation Sans"},
        {"Tahoma", 7, QFont::SansSerif, "Liberation Sans"},
        {"Tahoma", 4, QFont::SansSerif, "Liberation Sans"},
        {"MS Shell Dlg 2", 11, QFont::SansSerif, hasTahoma ? "Tahoma" : "Liberation Sans"},
        {"Courier New", 11, QFont::TypeWriter, "Liberation Mono"},
    };
    for (const Case& c : cases) {
        const QFontInfo face(LayoutFont(c.family, c.pixels, c.hint));
        const QString expected = QFontDatabase::hasFamily(c.family) ? c.family : c.standIn;
        EXPECT_EQ(face.family(), expected) << c.family << " at " << c.pixels;
        EXPECT_EQ(face.pixelSize(), c.pixels) << c.family;
    }
}

// ---------------------------------------------------------- every window

// The four windows of the program, made as the program makes them.
class AllWindowsTest : public WizardTest {
protected:
    void MakeWindows()
    {
        Open();
        main = std::make_unique<TfrmZendrik>(services, QStringList());
        stylesheet = std::make_unique<TfrmSettings>(nullptr, settings, dialogs);
        about = std::make_unique<TfrmAbout>(nullptr, shell, dialogs);
    }

    std::vector<std::pair<const char*, QWidget*>> Windows() const
    {
        return {{"main window", main.get()},
                {"wizard", wizard.get()},
                {"stylesheet dialog", stylesheet.get()},
                {"About box", about.get()}};
    }

    std::unique_ptr<TfrmZendrik> main;
    std::unique_ptr<TfrmSettings> stylesheet;
    std::unique_ptr<TfrmAbout> about;
};

TEST_F(AllWindowsTest, EveryLabelShowsItsTextAsTyped)
{
    MakeWindows();
    for (const auto& [name, window] : Windows()) {
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        EXPECT_FALSE(labels.isEmpty()) << name;
        for (const QLabel* label : labels)
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << name << ": " << label->objectName().toStdString() << " \""
                << label->text().toStdString() << "\"";
    }
}

// Why a control does not show its caption whole; empty when it does.
std::string CutCaption(const QWidget& widget)
{
    auto tooNarrow = [](int needed, int has) {
        return "needs " + std::to_string(needed) + " pixels, has " + std::to_string(has);
    };
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return needed > label->height() ? "lines " + tooNarrow(needed, label->height()) : "";
        }
        const QSize needed = label->sizeHint();
        if (needed.width() > label->width())
            return tooNarrow(needed.width(), label->width());
        if (needed.height() > label->height())
            return "line " + tooNarrow(needed.height(), label->height());
        return {};
    }
    if (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget)
        || qobject_cast<const QComboBox*>(&widget)) {
        const int needed = widget.sizeHint().width();
        return needed > widget.width() ? tooNarrow(needed, widget.width()) : "";
    }
    if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
        // The style's least width for a button is no part of its caption.
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int needed = button->fontMetrics().horizontalAdvance(caption) + 2 * margin;
        return needed > button->width() ? tooNarrow(needed, button->width()) : "";
    }
    return {};
}

TEST_F(AllWindowsTest, EveryCaptionShowsWhole)
{
    MakeWindows();
    for (const auto& [name, window] : Windows())
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            const std::string cut = CutCaption(*widget);
            EXPECT_TRUE(cut.empty()) << name << ": " << widget->objectName().toStdString() << " "
                                     << cut;
        }
}

TEST_F(WizardTest, TheLayoutsPlacesHoldTheirCaptions)
{
    Open();
    struct Case {
        const char* name;
        QRect place;
    };
    // Where a stand-in face fits, the layout's own places; Tahoma is a few
    // pixels narrower still.
    const Case cases[] = {
        {"chkRatio", {176, 88, 201, 17}},
        {"chkHomeLink", {176, 176, 185, 17}},
        {"chkMainNavigation", {176, 24, 241, 17}},
        {"chkThumbNavigation", {176, 48, 249, 17}},
        {"chkNavLoop", {176, 72, 201, 17}},
        {"rdoAbove", {176, 104, 257, 17}},
        {"rdoBelow", {176, 128, 273, 17}},
        {"cmbPhotoSize", {176, 176, 169, 21}},
        {"chkPreserveRatio", {176, 200, 217, 17}},
        {"chkFastResize", {176, 224, 313, 17}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find<QWidget>(c.name)->geometry(), c.place) << c.name;

    // The longest photo size, which the fallback face cut to "(Recommendec".
    auto* sizes = Find<QComboBox>("cmbPhotoSize");
    ASSERT_EQ(sizes->itemText(1), "640 x 480 (Recommended)");
    EXPECT_LE(sizes->sizeHint().width(), sizes->width());

    // The help link still ends where the layout ends it.
    auto* help = Find<QLabel>("HyperLabel1");
    EXPECT_EQ(help->geometry().right(), 296 + 186 - 1);
    EXPECT_EQ(help->y(), 232);
    // The photo miniature's caption keeps its width and shows every line.
    auto* caption = Find<QLabel>("lblPreviewCaption");
    EXPECT_EQ(caption->geometry().topLeft(), QPoint(16, 175));
    EXPECT_EQ(caption->width(), 129);
    EXPECT_GE(caption->height(), 32);
}

// A drop-down's open list shows every item whole, however narrow the closed
// box, which keeps its place and size: two long scheme names that differ
// only in the middle can be told apart, also beside the scroll bar of a
// list longer than it shows at once.
TEST_F(WizardTest, EveryDropDownsOpenListShowsItsItemsWhole)
{
    std::string schemes = "[Schemes]\r\nNumSchemes=12\r\n\r\n"
                          "[Scheme0]\r\nName=Autumn Evening Warm Browns\r\n\r\n"
                          "[Scheme1]\r\nName=Autumn Evening Cool Browns\r\n\r\n";
    for (int i = 2; i < 12; ++i)
        schemes += "[Scheme" + std::to_string(i) + "]\r\nName=S" + std::to_string(i) + "\r\n\r\n";
    programDir.Write("schemes.ini", schemes);
    Open();
    ShowActive();
    for (QComboBox* box : wizard->findChildren<QComboBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        wizard->notPages->setCurrentWidget(box->parentWidget());
        const QRect closed = box->geometry();
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Each item's text with the margins on both sides, and its swatch.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < box->count(); ++i) {
            int needed = metrics.horizontalAdvance(box->itemText(i)) + 2 * margin;
            if (!box->itemIcon(i).isNull())
                needed += box->iconSize().width() + 2 * margin;
            EXPECT_GE(list->viewport()->width(), needed) << box->itemText(i).toStdString();
        }
        // The open list stays on the screen.
        EXPECT_TRUE(list->screen()->availableGeometry().contains(list->window()->geometry()));
        box->hidePopup();
        EXPECT_EQ(box->geometry(), closed);
    }
    EXPECT_EQ(wizard->cmbSchemes->geometry(), QRect(272, 72, 105, 21));
    EXPECT_EQ(wizard->cmbPhotoSize->geometry(), QRect(176, 176, 169, 21));
}

// An open list that would run off the screen's right edge moves left, and
// one wider than the screen is as wide as the screen.
TEST_F(WizardTest, AnOpenListNeverLeavesTheScreen)
{
    Open();
    ShowActive();
    QComboBox* box = wizard->cmbSchemes;
    const QRect screen = box->screen()->availableGeometry();
    // The box's right edge 40 pixels from the screen's.
    wizard->move(wizard->x() + screen.right() - 40 - box->mapToGlobal(box->rect().bottomRight()).x(),
                 wizard->y());
    for (int letters : {0, 40, 400}) {
        SCOPED_TRACE(letters);
        // A scheme of that name, added as Save adds one.
        box->setEditText(QString(letters, QLatin1Char('W')));
        wizard->btnSaveScheme->click();
        box->showPopup();
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        EXPECT_LE(popup->width(), screen.width());
        if (popup->width() < screen.width()) {
            EXPECT_GE(popup->x(), screen.left());
            EXPECT_LE(popup->geometry().right(), screen.right());
        }
        box->hidePopup();
    }
    EXPECT_EQ(box->view()->window()->width(), screen.width());
}

// A list of thousands of schemes opens at once, and still shows its widest
// name whole, wherever in the list that name stands.
TEST_F(WizardTest, AnOpenListOfThousandsOfSchemesShowsEveryNameWhole)
{
    std::string file = "[Schemes]\r\nNumSchemes=3000\r\n";
    for (int i = 0; i < 3000; ++i)
        file += "[Scheme" + std::to_string(i) + "]\r\nName=" + (i == 2345 ? std::string(30, 'W') : "s") + "\r\n";
    programDir.Write("schemes.ini", file);
    Open();
    ShowActive();
    QComboBox* box = wizard->cmbSchemes;
    ASSERT_EQ(box->count(), 3000);
    box->showPopup();
    QWidget* popup = box->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const int widest = box->view()->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('W')));
    EXPECT_GE(box->view()->viewport()->width(), std::min(widest, box->screen()->availableGeometry().width() / 2));
    box->hidePopup();
}

// ------------------------------------------------------ text as typed

TEST_F(WizardTest, TheTitleMiniatureShowsTheTitleAsTyped)
{
    for (const char* title : {"Trip <b>2005</b>", "<i>Summer</i> & more", "a &lt; b"}) {
        ASSERT_TRUE(Qt::mightBeRichText(title)) << title;
        album.SetTitle(title);
        Open();
        wizard->btnNext->click();
        auto* miniature = Find<QLabel>("lblPreviewTitle");
        EXPECT_EQ(miniature->text(), title);
        EXPECT_EQ(miniature->textFormat(), Qt::PlainText) << title;
        CloseWizard();
    }
}

// The wizard with the real message boxes.
class WizardQuestionsTest : public WizardTest {
protected:
    void OpenWithRealBoxes()
    {
        tree = new FakeFolderTree(QString::fromStdString(treeStart));
        wizard = std::make_unique<TfrmGenerate>(nullptr, realServices, tree);
        wizard->LoadAlbum(album, settings);
    }

    QtDialogs realDialogs;
    Services realServices{realDialogs, shell, registry, ProgramDirectory()};
};

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Reads the question as it shows and answers No.
ModalScript::Step LookAndAnswerNo(SeenBox& seen)
{
    return [&seen](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr) << modal.metaObject()->className();
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        seen = {label->text(), label->textFormat()};
        box->button(QMessageBox::No)->click();
    };
}

TEST_F(WizardQuestionsTest, QuestionsQuoteSchemeNamesAndFoldersAsTyped)
{
    const std::filesystem::path output = work.Path() / "a<b>b";
    std::filesystem::create_directories(output / "Trip");
    const QString folder = QString::fromStdString((output / "Trip").string());
    album.SetTitle("Trip");
    album.SetOutputDirectory(output.string());
    AddPhoto("photo.jpg");

    const QString name = "<i>Mine</i>";
    auto saveTwice = [&] {
        wizard->cmbSchemes->setEditText(name);
        wizard->btnSaveScheme->click(); // a new name: appended without a question
        wizard->btnSaveScheme->click();
    };
    auto deleteIt = [&] {
        wizard->cmbSchemes->setEditText(name);
        wizard->btnSaveScheme->click();
        wizard->cmbSchemes->setCurrentIndex(wizard->cmbSchemes->count() - 1);
        wizard->btnDelete->click();
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        QString question;
    };
    const Case cases[] = {
        {"overwrite a scheme", saveTwice,
         "Are you sure you want to overwrite the colour scheme, '<i>Mine</i>'?"},
        {"delete a scheme", deleteIt, "Are you sure you want to delete the scheme '<i>Mine</i>'?"},
        {"an existing album folder", [&] { wizard->btnFinish->click(); },
         "The output folder '" + folder
             + "' already exists and may have files in it. Would you like to continue anyway?"},
    };
    for (const Case& c : cases) {
        // Each case starts from the one default scheme.
        std::filesystem::remove(programDir.Path() / "schemes.ini");
        OpenWithRealBoxes();
        SeenBox seen;
        ModalScript script({LookAndAnswerNo(seen)});
        c.act();
        EXPECT_TRUE(script.Done()) << c.what;
        EXPECT_EQ(seen.text, c.question) << c.what;
        EXPECT_EQ(seen.format, Qt::PlainText) << c.what;
        CloseWizard();
    }
}

} // namespace
