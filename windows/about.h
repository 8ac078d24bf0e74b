#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zendrik {

class Dialogs;
class Shell;
class THyperLabel;

// The About box: the program's name and version, its icon, the author and
// the links to write to the author and to visit the product website. A link
// the desktop cannot open is told in an information box.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    TfrmAbout(QWidget* owner, Shell& shell, Dialogs& dialogs);

private:
    void FormCreate();
    void Button1Click();

    QLabel* imgIcon;
    QLabel* lblTitle;
    THyperLabel* lblEmail;
    THyperLabel* lblWebsite;
    QPushButton* Button1;
};

} // namespace zendrik
