#pragma once

#include "qtplatform.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

// Answers message boxes and file dialogs from a script and records what was
// shown; an unexpected box fails the test with an exception.
class FakeDialogs : public zendrik::Dialogs {
public:
    struct Shown {
        QString kind; // "yesno", "information", "error", "overwrite"
        QString text;
        QWidget* parent = nullptr;
    };

    bool AskYesNo(QWidget* parent, const QString& text) override
    {
        shown.push_back({"yesno", text, parent});
        if (whileAsking)
            whileAsking();
        return Next(yesNo, "yes/no question", text);
    }
    void ShowInformation(QWidget* parent, const QString& text) override
    {
        shown.push_back({"information", text, parent});
    }
    void ShowError(QWidget* parent, const QString& text) override
    {
        shown.push_back({"error", text, parent});
    }
    zendrik::OverwriteAnswer AskOverwrite(QWidget*, const QString& text) override
    {
        shown.push_back({"overwrite", text});
        if (whileAsking)
            whileAsking();
        return Next(overwrite, "overwrite question", text);
    }
    QStringList GetOpenFileNames(QWidget*, const QString& filter) override
    {
        filters.push_back(filter);
        return Next(openFiles, "open-files dialog", filter);
    }
    QString GetOpenFileName(QWidget*, const QString& filter, const QString& defaultSuffix) override
    {
        filters.push_back(filter);
        fileDialogs.push_back({"open", filter, defaultSuffix, false});
        return Next(fileNames, "open dialog", filter);
    }
    QString GetSaveFileName(QWidget*, const QString& filter, const QString& defaultSuffix,
                            bool confirmOverwrite) override
    {
        filters.push_back(filter);
        fileDialogs.push_back({"save", filter, defaultSuffix, confirmOverwrite});
        return Next(fileNames, "save dialog", filter);
    }

    // Runs while a question waits for its answer, as the user or another
    // program may act meanwhile.
    std::function<void()> whileAsking;
    // Scripted answers, used front first.
    std::deque<bool> yesNo;
    std::deque<zendrik::OverwriteAnswer> overwrite;
    std::deque<QStringList> openFiles;
    std::deque<QString> fileNames; // an empty string cancels

    std::vector<Shown> shown;
    QStringList filters;

    // The single-file dialogs as they were asked for.
    struct FileDialogCall {
        QString kind; // "open", "save"
        QString filter;
        QString defaultSuffix;
        bool confirmOverwrite;
    };
    std::vector<FileDialogCall> fileDialogs;

private:
    template <typename T>
    static T Next(std::deque<T>& answers, const char* what, const QString& text)
    {
        if (answers.empty())
            throw std::logic_error(std::string("unexpected ") + what + ": " + text.toStdString());
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records what the shell was asked to open, and whether as a local file or
// as an address; with `fails` set it reports every open as failed, as a
// desktop without a program for it does.
class FakeShell : public zendrik::Shell {
public:
    enum Kind { File, Address };

    bool OpenFile(QWidget* owner, const QString& path) override
    {
        return Record(File, path, owner);
    }
    bool OpenAddress(QWidget* owner, const QUrl& address) override
    {
        return Record(Address, address.toString(), owner);
    }

    // In the order asked: the path or the address, how it was opened, and
    // the owner window.
    QStringList opened;
    std::vector<Kind> kinds;
    std::vector<QWidget*> owners;
    bool fails = false;

private:
    bool Record(Kind kind, const QString& target, QWidget* owner)
    {
        opened.push_back(target);
        kinds.push_back(kind);
        owners.push_back(owner);
        return !fails;
    }
};

// The program's application object, whose error box the tests' dialogs answer.
inline zendrik::ZendrikApplication* TestApp()
{
    return static_cast<zendrik::ZendrikApplication*>(QCoreApplication::instance());
}

// Shows a window and waits until it has the keyboard, as key events need.
inline void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Ends a window test: a question the test did not script throws from the fake;
// raised inside an event, it ends in the default error handler's box instead
// of failing the test, so it is failed here. Errors after the test must not
// reach its dialogs.
inline void EndWindowTest(const FakeDialogs& dialogs)
{
    for (const FakeDialogs::Shown& box : dialogs.shown)
        EXPECT_FALSE(box.kind == "error" && box.text.startsWith("unexpected "))
            << box.text.toStdString();
    static FakeDialogs afterwards;
    TestApp()->SetDialogs(afterwards);
}
