#pragma once

#include "fakes.h"
#include "main.h"
#include "tempdir.h"

#include "albumclasses.h"
#include "bitmap32.h"
#include "files.h"
#include "jpeg.h"
#include "registry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The main window on a fake program folder and an in-memory registry, with
// message boxes and file dialogs answered from a script. Photos and albums
// are made in a temporary folder.
class MainWindowTest : public testing::Test {
protected:
    struct PhotoEntry {
        std::string file;
        std::string title;
        std::string caption;
    };

    void SetUp() override { App()->SetDialogs(dialogs); }

    void TearDown() override
    {
        window.reset();
        EndWindowTest(dialogs);
    }

    static zendrik::ZendrikApplication* App() { return TestApp(); }

    std::string ProgramDirectory() const { return programDir.Str() + "/"; }

    void Start(const QStringList& arguments = {})
    {
        window = std::make_unique<zendrik::TfrmZendrik>(
            zendrik::Services{dialogs, shell, registry, ProgramDirectory()}, arguments);
    }

    // Destroys the window, which stores its state, and makes a new one on
    // the same registry.
    void Restart()
    {
        window.reset();
        Start();
    }

    void Show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void ShowActive()
    {
        Show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T>
    T* Find(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QAction* Action(const char* name) const { return Find<QAction>(name); }
    void Trigger(const char* name) const { Action(name)->trigger(); }
    bool Enabled(const char* name) const { return Action(name)->isEnabled(); }

    zendrik::TPhotoListBox* List() const { return Find<zendrik::TPhotoListBox>("lstPhotos"); }
    QLineEdit* TitleBox() const { return Find<QLineEdit>("edtTitle"); }
    QPlainTextEdit* CaptionBox() const { return Find<QPlainTextEdit>("mmoCaption"); }
    QWidget* EditPanel() const { return Find<QWidget>("pnlEditInfo"); }
    QString ViewCaption() const
    {
        return Find<zendrik::TCaptionPanel>("pnlPhotoEdit")->Caption();
    }
    zendrik::TPhotoPreview* Preview() const
    {
        return Find<zendrik::TPhotoPreview>("imgPhotoPreview");
    }
    QString TipText() const { return Find<QLabel>("lblTip")->text(); }

    // The view of an album without photos: only Add Photo and Clear Photo
    // Titles of the photo commands enabled.
    void ExpectEmptyView() const
    {
        EXPECT_TRUE(ListTexts().isEmpty());
        EXPECT_EQ(ViewCaption(), "There are currently no photos in this album.");
        EXPECT_FALSE(EditPanel()->isVisibleTo(window.get()));
        EXPECT_FALSE(Preview()->HasPicture());
        EXPECT_EQ(window->CurrentPhoto(), nullptr);
        for (const char* name : {"itmAdd", "itmClearTitles"})
            EXPECT_TRUE(Enabled(name)) << name;
        for (const char* name :
             {"itmRemove", "itmMoveUp", "itmMoveDown", "itmNextPhoto", "itmPrevPhoto"})
            EXPECT_FALSE(Enabled(name)) << name;
    }

    QStringList ListTexts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->count(); ++i)
            texts.push_back(List()->item(i)->text());
        return texts;
    }

    // The album's photos by file name, in album order.
    std::vector<std::string> AlbumFiles()
    {
        std::vector<std::string> names;
        const zendrik::TPhotoList& photos = window->Album().GetPhotographs();
        for (int i = 0; i < photos.Count(); ++i)
            names.push_back(zendrik::files::ExtractFileName(photos[i]->GetFileName()));
        return names;
    }

    std::string ShownFile() const
    {
        zendrik::TPhotograph* photo = window->CurrentPhoto();
        return photo ? zendrik::files::ExtractFileName(photo->GetFileName()) : std::string();
    }

    // A JPEG of the given size in the photo folder; its path.
    std::string MakePhoto(const std::string& name, int width = 8, int height = 6)
    {
        dir.Write(name, zendrik::jpeg::Encode(zendrik::Bitmap32(width, height), 85));
        return dir.File(name);
    }

    // Paths named as photos that are no regular files: a pipe without a
    // writer, which a blocking open would wait on for ever, a link to one, a
    // link to an endless device, a socket and a folder.
    std::vector<std::string> MakeNonRegularPhotos()
    {
        EXPECT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
        std::filesystem::create_symlink(dir.File("pipe.jpg"), dir.File("pipelink.jpg"));
        std::filesystem::create_symlink("/dev/zero", dir.File("device.jpg"));
        std::filesystem::create_directory(dir.File("folder.jpg"));
        const std::string socketPath = dir.File("socket.jpg");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(socketPath.size(), sizeof address.sun_path);
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        std::vector<std::string> paths;
        for (const char* name : {"pipe.jpg", "pipelink.jpg", "device.jpg", "socket.jpg", "folder.jpg"})
            paths.push_back(dir.File(name));
        return paths;
    }

    // An album file holding the photos; names without a folder are made as
    // JPEGs in the photo folder.
    std::string MakeAlbum(const std::string& name, const std::vector<PhotoEntry>& photos)
    {
        zendrik::MemoryRegistryKey scratch;
        zendrik::TAlbum album(scratch);
        for (const PhotoEntry& entry : photos) {
            auto photo = std::make_unique<zendrik::TPhotograph>();
            photo->SetFileName(entry.file.find('/') == std::string::npos ? MakePhoto(entry.file)
                                                                         : entry.file);
            photo->SetTitle(entry.title);
            photo->SetCaption(entry.caption);
            album.GetPhotographs().Add(std::move(photo));
        }
        album.SaveToFile(dir.File(name));
        return dir.File(name);
    }

    // Adds photos through the Add Photo dialog.
    void AddPhotos(std::initializer_list<const char*> names)
    {
        QStringList paths;
        for (const char* name : names)
            paths.push_back(QString::fromStdString(MakePhoto(name)));
        dialogs.openFiles.push_back(paths);
        Trigger("itmAdd");
    }

    // Opens, also in place of an unsaved album, an album of photos named
    // "p0.jpg" ... with the same titles.
    void OpenPhotos(int count)
    {
        std::vector<PhotoEntry> photos;
        for (int i = 0; i < count; ++i) {
            std::string name = "p" + std::to_string(i) + ".jpg";
            photos.push_back({name, name, ""});
        }
        if (!window->Album().GetSaved())
            dialogs.yesNo.push_back(true); // open a new one
        dialogs.fileNames.push_back(QString::fromStdString(MakeAlbum("photos.alb", photos)));
        Trigger("itmOpen");
    }

    static std::unique_ptr<QMimeData> FileDrop(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.push_back(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    // The centre of a list item in the list's viewport.
    QPoint ItemCentre(int index) const
    {
        return List()->visualItemRect(List()->item(index)).center();
    }

    QPoint BelowLastItem() const
    {
        QRect last = List()->visualItemRect(List()->item(List()->count() - 1));
        return QPoint(last.center().x(), last.bottom() + 10);
    }

    TempDir dir;
    TempDir programDir;
    FakeDialogs dialogs;
    FakeShell shell;
    zendrik::MemoryRegistryKey registry;
    std::unique_ptr<zendrik::TfrmZendrik> window;
};
