#include "generate.h"

#include "colorbox.h"
#include "colourschemes.h"
#include "schemelist.h"

#include <QComboBox>
#include <QListView>

#include <exception>

// The colour schemes on the wizard's first page: named sets of the four
// colours, kept in "schemes.ini" in the program's folder. The combo box's
// items are the schemes' names, item i for scheme i.

namespace zendrik {

namespace {

const TColourScheme kDefaultScheme{"Default", 0xFFFFFF, 0, clBlue, clRed};

// Lower case for the letters A to Z only, as names are compared.
QString LowerAscii(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

void TfrmGenerate::LoadSchemes()
{
    FSchemes = std::make_unique<TColourSchemes>(FServices.programDirectory + "schemes.ini");
    FSchemes->Load();
    // The box shows the list itself: a file may hold millions of schemes,
    // and an item of the box's own for each would cost far more than the
    // scheme. Its items are all one line high, so the open list measures
    // none of them to place them.
    FSchemeList = std::make_unique<SchemeList>(FSchemes->Schemes());
    cmbSchemes->setModel(FSchemeList.get());
    if (auto* list = qobject_cast<QListView*>(cmbSchemes->view()))
        list->setUniformItemSizes(true);
    if (FSchemes->Schemes().empty())
        FSchemeList->Append(kDefaultScheme);
    cmbSchemes->setCurrentIndex(0);
    cmbSchemesSelect();
    UpdateColourPreview();
}

void TfrmGenerate::cmbSchemesSelect()
{
    int index = cmbSchemes->currentIndex();
    if (index < 0 || index >= static_cast<int>(FSchemes->Schemes().size()))
        return;
    const TColourScheme& scheme = FSchemes->Schemes()[index];
    colPage->SetSelected(scheme.Page);
    colText->SetSelected(scheme.Text);
    colLink->SetSelected(scheme.Link);
    colActiveLink->SetSelected(scheme.HLink);
    UpdateColourPreview();
}

void TfrmGenerate::btnSaveSchemeClick()
{
    const std::string name = ToCore(cmbSchemes->currentText());
    for (TColourScheme& scheme : FSchemes->Schemes()) {
        if (scheme.Name != name)
            continue;
        if (FServices.dialogs.AskYesNo(
                this, QStringLiteral("Are you sure you want to overwrite the colour scheme, '")
                          + FromCore(scheme.Name) + QStringLiteral("'?"))) {
            scheme.Page = colPage->Selected();
            scheme.Text = colText->Selected();
            scheme.Link = colLink->Selected();
            scheme.HLink = colActiveLink->Selected();
        }
        return;
    }
    // Adding an item must leave the combo's selection and typed text alone.
    const QString text = cmbSchemes->currentText();
    const int selected = cmbSchemes->currentIndex();
    FSchemeList->Append({name, colPage->Selected(), colText->Selected(), colLink->Selected(),
                         colActiveLink->Selected()});
    cmbSchemes->setCurrentIndex(selected);
    cmbSchemes->setEditText(text);
}

void TfrmGenerate::btnDeleteClick()
{
    int index = cmbSchemes->currentIndex();
    auto& schemes = FSchemes->Schemes();
    if (index >= 0 && index < static_cast<int>(schemes.size())
        && LowerAscii(FromCore(schemes[index].Name)) == LowerAscii(cmbSchemes->currentText())) {
        if (!FServices.dialogs.AskYesNo(this,
                                        QStringLiteral("Are you sure you want to delete the scheme '")
                                            + FromCore(schemes[index].Name) + QStringLiteral("'?")))
            return;
        FSchemeList->Remove(index);
    }
    cmbSchemes->setCurrentIndex(-1);
    cmbSchemes->setEditText(QString());
    colPage->SetSelected(0xFFFFFF);
    colText->SetSelected(0);
    colLink->SetSelected(clBlue);
    colActiveLink->SetSelected(clRed);
    colText->SelectEntry(TColorBox::kBlackEntry);
    UpdateColourPreview();
}

// The schemes are written once, as the wizard goes, however it was closed.
// A failed write is shown like any other error; the wizard goes all the same.
void TfrmGenerate::FormDestroy()
{
    if (!FSchemes)
        return;
    try {
        FSchemes->Save();
    } catch (const std::exception& error) {
        FServices.dialogs.ShowError(this, ErrorText(FromCore(error.what())));
    }
}

} // namespace zendrik
