#pragma once

// What the kernel counts of the test process itself: its memory and the
// bytes it has read, for tests that check what an operation takes.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// A figure from /proc/self/status, in bytes.
inline uint64_t StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// Forgets the process's peak resident size, so that the next one is measured
// from here.
inline bool ResetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The bytes the process has read from files so far.
inline uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:"))
            return std::stoull(line.substr(6));
    return 0;
}
