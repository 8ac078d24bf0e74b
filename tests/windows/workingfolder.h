#pragma once

#include <filesystem>

// Makes a folder the process's working folder for one test's time and puts
// the old one back afterwards: relative paths are written and read there.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder)
        : FPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(FPrevious, ignored);
    }

    // The working folder as the system reports it, links resolved.
    static std::string Current() { return std::filesystem::current_path().string(); }

private:
    std::filesystem::path FPrevious;
};
