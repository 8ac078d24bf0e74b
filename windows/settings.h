#pragma once

#include "textlines.h"

#include <QDialog>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zendrik {

class Dialogs;
class TGlobalSettings;

// The stylesheet template dialog: the program-wide template in an editor,
// with the built-in default to go back to and files to load from and save
// to. However the dialog is closed, the edited text becomes the template and
// is written to "stylesheet.template"; there is no Cancel.
class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    // The settings and the dialogs are borrowed, not owned.
    TfrmSettings(QWidget* owner, TGlobalSettings& settings, Dialogs& dialogs);

    // Esc: a close like any other, so that the template is kept and saved.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void cmbStyleTypeChange();
    void mmoStylesheetExit();
    void btnOKClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // Turns the box's text into lines once the user has edited it.
    void TakeEdits();
    void SetMemoLines(const textlines::LineList& lines);
    void ReportError(const std::exception& error);

    QLabel* Label1;
    QPlainTextEdit* mmoStylesheet;
    QPushButton* btnOK;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    TGlobalSettings& FSettings;
    Dialogs& FDialogs;
    // The lines the box stands for when they are not the template's own: a
    // file loaded with Open, or the user's edits, until the box is left.
    std::optional<textlines::LineList> FMemoLines;
    // Whether the box's text changed since the program last filled it.
    bool FEdited = false;
};

} // namespace zendrik
