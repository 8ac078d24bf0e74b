#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
    {
        std::random_device random;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            FPath = base / ("zendrik-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(FPath))
                break;
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }

    const std::filesystem::path& Path() const { return FPath; }
    // The folder as a string, or a file in it.
    std::string Str() const { return FPath.string(); }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(FPath / name, std::ios::binary);
        out << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(FPath / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(FPath / name); }

    // `head`, then a hole to `size` bytes: a file that reads as zeros to its
    // end yet takes no room on the disk. False when the file system stored
    // the zeros after all.
    bool WriteWithHole(const std::string& name, const std::string& head, std::uintmax_t size) const
    {
        Write(name, head);
        std::filesystem::resize_file(FPath / name, size);
        struct stat status {};
        return ::stat((FPath / name).c_str(), &status) == 0 &&
               static_cast<std::uintmax_t>(status.st_blocks) * 512 < head.size() + (std::uintmax_t{1} << 20);
    }

private:
    std::filesystem::path FPath;
};

// The names in a folder, without its path.
inline std::set<std::string> FileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The names in a folder that the program's hidden temporary files have, and
// any others like them.
inline std::set<std::string> TempFiles(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const std::string& name : FileNames(folder))
        if (name.starts_with(".zendrik-"))
            names.insert(name);
    return names;
}
