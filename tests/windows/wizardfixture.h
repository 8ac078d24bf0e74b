#pragma once

#include "fakes.h"
#include "tempdir.h"

#include "albumclasses.h"
#include "bitmap32.h"
#include "foldertree.h"
#include "generate.h"
#include "jpeg.h"
#include "registry.h"

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A folder tree without a file system: a selection, and a change signal
// whenever it moves, as the real tree gives.
class FakeFolderTree : public zendrik::FolderTree {
public:
    explicit FakeFolderTree(QString startFolder) : FStart(std::move(startFolder)) {}

    QString Path() const override { return FSelected; }
    void SetPath(const QString& path) override { Select(path); }
    void EnsureFilled() override
    {
        if (FFilled)
            return;
        FFilled = true;
        Select(FStart);
    }
    // The user clicks a folder.
    void Select(const QString& path)
    {
        if (path == FSelected)
            return;
        FSelected = path;
        ++changes;
        emit Changed();
    }
    int changes = 0;

private:
    QString FStart;
    QString FSelected;
    bool FFilled = false;
};

// The wizard over an album in a temporary folder, on a fake program folder,
// with message boxes, the shell and the folder tree answered by fakes.
class WizardTest : public testing::Test {
protected:
    WizardTest() : album(registry), settings(ProgramDirectory()) {}

    void SetUp() override { App()->SetDialogs(dialogs); }

    void TearDown() override
    {
        CloseWizard();
        EndWindowTest(dialogs);
    }

    static zendrik::ZendrikApplication* App() { return TestApp(); }

    std::string ProgramDirectory() const { return programDir.Str() + "/"; }

    // Creates the wizard; Open also loads the album into it.
    void Create()
    {
        tree = new FakeFolderTree(QString::fromStdString(treeStart));
        wizard = std::make_unique<zendrik::TfrmGenerate>(nullptr, services, tree);
    }
    void Open()
    {
        Create();
        wizard->LoadAlbum(album, settings);
    }
    void CloseWizard()
    {
        if (wizard) {
            wizard->close();
            wizard.reset();
        }
    }

    template <typename T>
    T* Find(const char* name) const
    {
        T* found = wizard->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A photo of the given size in the work folder, added to the album.
    zendrik::TPhotograph* AddPhoto(const std::string& name, int width = 32, int height = 24)
    {
        work.Write(name, zendrik::jpeg::Encode(zendrik::Bitmap32(width, height), 85));
        auto* photo = album.GetPhotographs().Add(std::make_unique<zendrik::TPhotograph>());
        photo->SetFileName(work.File(name));
        return photo;
    }

    void ShowActive() { ::ShowActive(*wizard); }

    // The ways a user presses a button: a click, Enter or Space once Tab has
    // put the focus on it, or its access key from wherever the focus is.
    enum class Press { Mouse, Enter, Space, AccessKey };
    static std::string Name(Press how)
    {
        const char* names[] = {"click", "Enter", "Space", "access key"};
        return names[static_cast<int>(how)];
    }

    static void PressButton(QPushButton* button, Press how)
    {
        QSignalSpy clicked(button, &QPushButton::clicked);
        switch (how) {
        case Press::Mouse:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        case Press::Enter:
        case Press::Space:
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, how == Press::Enter ? Qt::Key_Return : Qt::Key_Space);
            break;
        case Press::AccessKey:
            ASSERT_NE(KeyTarget(), nullptr);
            QTest::keySequence(KeyTarget(), QKeySequence::mnemonic(button->text()));
            break;
        }
        // An access key clicks a moment later, as the button shows itself
        // pressed.
        if (clicked.isEmpty()) {
            EXPECT_TRUE(clicked.wait(1000)) << button->objectName().toStdString();
        }
    }

    // A key as the user types it: to the focused control, or to the window
    // when no control has the focus.
    static void TypeKey(Qt::Key key)
    {
        ASSERT_NE(KeyTarget(), nullptr) << "no window takes keys";
        QTest::keyClick(KeyTarget(), key);
    }

    static QWidget* KeyTarget()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()
                                           : QApplication::activeWindow();
    }

    // Ticks as the timer would give them, while it is running.
    int RunTicks(int most = 1000)
    {
        int ticks = 0;
        while (wizard->timGenerate->isActive() && ticks < most) {
            wizard->timGenerateTimer();
            ++ticks;
        }
        return ticks;
    }

    FakeDialogs dialogs;
    FakeShell shell;
    zendrik::MemoryRegistryKey registry;
    TempDir programDir;
    TempDir work;
    std::string treeStart = work.Str();
    zendrik::Services services{dialogs, shell, registry, ProgramDirectory()};
    zendrik::TAlbum album;
    zendrik::TGlobalSettings settings;
    FakeFolderTree* tree = nullptr;
    std::unique_ptr<zendrik::TfrmGenerate> wizard;
};
