#include "settings.h"

#include "albumclasses.h"
#include "memotext.h"
#include "qtplatform.h"
#include "textlines.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <exception>

namespace zendrik {

namespace {

const QString kFilter = QStringLiteral("Cascading Style Sheets (*.css);;All Files (*)");

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

TfrmSettings::TfrmSettings(QWidget* owner, TGlobalSettings& settings, Dialogs& dialogs)
    : QDialog(owner), FSettings(settings), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Stylesheet Template"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(LayoutFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(464, 344);

    Label1 = PlainLabel(
        QStringLiteral("The following is the Stylesheet template used to generate the styles for "
                       "your photo album. It is not recommended that you alter the stylesheet, "
                       "although if you are an advanced user, you may want to change it to your "
                       "liking."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 449, 49);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    mmoStylesheet = new QPlainTextEdit(this);
    mmoStylesheet->setObjectName(QStringLiteral("mmoStylesheet"));
    mmoStylesheet->setGeometry(8, 64, 449, 241);
    mmoStylesheet->setFont(LayoutFont(QStringLiteral("Courier New"), 11, QFont::TypeWriter));
    mmoStylesheet->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoStylesheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoStylesheet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoStylesheet->setTabChangesFocus(false);
    mmoStylesheet->installEventFilter(this);
    connect(mmoStylesheet->document(), &QTextDocument::contentsChanged, this, [this] { FEdited = true; });

    Button1 = AddButton(this, "Button1", QStringLiteral("Default"), QRect(288, 312, 81, 25));
    btnOK = AddButton(this, "btnOK", QStringLiteral("OK"), QRect(376, 312, 81, 25));
    btnOK->setDefault(true);
    Button2 = AddButton(this, "Button2", QStringLiteral("Open"), QRect(112, 312, 83, 25));
    Button3 = AddButton(this, "Button3", QStringLiteral("Save to File"), QRect(200, 312, 83, 25));

    setTabOrder(mmoStylesheet, Button1);
    setTabOrder(Button1, btnOK);
    setTabOrder(btnOK, Button2);
    setTabOrder(Button2, Button3);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSettings::btnOKClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmSettings::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmSettings::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmSettings::Button3Click);

    CenterOnDesktop(this);
    mmoStylesheet->setFocus();
    FormCreate();
}

void TfrmSettings::reject()
{
    close();
}

void TfrmSettings::closeEvent(QCloseEvent* event)
{
    FormClose();
    // Accepting the close hides the dialog, which ends its modal run.
    event->accept();
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mmoStylesheet && event->type() == QEvent::FocusOut)
        mmoStylesheetExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmSettings::FormCreate()
{
    cmbStyleTypeChange();
}

void TfrmSettings::FormClose()
{
    mmoStylesheetExit();
    // A failed write is reported once and the dialog closes all the same:
    // the template in memory keeps the text, and the next close or the next
    // run of the dialog tries again.
    try {
        FSettings.SaveStylesheet();
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

void TfrmSettings::cmbStyleTypeChange()
{
    FMemoLines.reset();
    SetMemoLines(FSettings.GetStylesheet());
}

void TfrmSettings::mmoStylesheetExit()
{
    TakeEdits();
    // Unedited, the box still shows the template itself: nothing to copy.
    if (!FMemoLines)
        return;
    FSettings.SetStylesheet(std::move(*FMemoLines));
    FMemoLines.reset();
}

void TfrmSettings::btnOKClick()
{
    close();
}

void TfrmSettings::Button1Click()
{
    if (!FDialogs.AskYesNo(this, QStringLiteral("This will the stylesheet to its default value. "
                                                "Are you sure you want to do this?")))
        return;
    FSettings.LoadDefaultStylesheet();
    cmbStyleTypeChange();
}

void TfrmSettings::Button2Click()
{
    const QString fileName = FDialogs.GetOpenFileName(this, kFilter, QString());
    if (fileName.isEmpty())
        return;
    const std::optional<std::string> path = UsableFileName(FDialogs, this, fileName);
    if (!path)
        return;
    try {
        textlines::LineList lines = textlines::Load(*path);
        SetMemoLines(lines);
        FMemoLines = std::move(lines);
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

void TfrmSettings::Button3Click()
{
    // No default suffix: a name typed without an extension is written as typed.
    const QString fileName = FDialogs.GetSaveFileName(this, kFilter, QString(), true);
    if (fileName.isEmpty())
        return;
    const std::optional<std::string> path = UsableFileName(FDialogs, this, fileName);
    if (!path)
        return;
    try {
        TakeEdits();
        textlines::Save(*path, FMemoLines ? *FMemoLines : FSettings.GetStylesheet());
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

void TfrmSettings::TakeEdits()
{
    // Only an edit turns the box's text back into lines, so that a template
    // the user did not touch keeps every byte, however long it is.
    if (!FEdited)
        return;
    FMemoLines = textlines::LineList::FromText(ToCore(EditorText(*mmoStylesheet)));
    FEdited = false;
}

void TfrmSettings::SetMemoLines(const textlines::LineList& lines)
{
    // The lines' written form ends each line with CR LF.
    const MemoTextSize size{lines.Text().size() - 2 * lines.size(), lines.size()};
    if (!FitsMemo(size)) {
        ShowInMemoInstead(*mmoStylesheet, TooLongText(QStringLiteral("template"), size));
        FEdited = false;
        return;
    }
    MakeMemoEditable(*mmoStylesheet);
    QStringList memoLines;
    memoLines.reserve(static_cast<qsizetype>(lines.size()));
    for (std::string_view line : lines)
        memoLines.append(FromCore(std::string(line)));
    QString text = memoLines.join(QLatin1Char('\n'));
    // A line break at the very end makes no line of its own when the lines
    // are read back, so an empty last line needs one more to survive.
    if (!lines.empty() && lines[lines.size() - 1].empty())
        text += QLatin1Char('\n');
    mmoStylesheet->setPlainText(text);
    FEdited = false;
}

void TfrmSettings::ReportError(const std::exception& error)
{
    FDialogs.ShowError(this, ErrorText(FromCore(error.what())));
}

} // namespace zendrik
