#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Real modal windows driven in a test: message boxes and file dialogs as
// QtDialogs shows them.

// Acts on the modal windows of one call as they come up, one step per window;
// whatever is still open afterwards is cancelled so that no test can hang.
class ModalScript {
public:
    using Step = std::function<void(QWidget&)>;

    explicit ModalScript(std::vector<Step> steps) : FSteps(std::move(steps))
    {
        FPoll.setInterval(5);
        QObject::connect(&FPoll, &QTimer::timeout, [this] { Poll(); });
        FPoll.start();
    }
    bool Done() const { return FNext == FSteps.size(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == FLast)
            return;
        FLast = modal;
        // Acted on from a timer of its own: a step that opens the next modal
        // window must not block this poll, which Qt does not run nested.
        QPointer<QWidget> target(modal);
        if (FNext < FSteps.size()) {
            QTimer::singleShot(0, modal, [this, target, step = FNext++] {
                if (target)
                    FSteps[step](*target);
            });
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    }

    std::vector<Step> FSteps;
    size_t FNext = 0;
    QWidget* FLast = nullptr;
    QTimer FPoll;
};

// Types `name` into the file dialog's name box and presses its accept
// button, as a user does.
inline ModalScript::Step Choose(const QString& name, const QString& folder = {})
{
    return [name, folder](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        if (!folder.isEmpty())
            dialog->setDirectory(folder);
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(name);
        static_cast<QDialog*>(dialog)->accept(); // what the Open or Save button does
    };
}

// Looks at the file dialog as it opens and cancels it.
inline ModalScript::Step LookAndCancel(std::function<void(QFileDialog&)> look)
{
    return [look](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        look(*dialog);
        dialog->reject();
    };
}
