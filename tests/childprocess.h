#pragma once

#include <algorithm>
#include <csignal>
#include <exception>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// Runs a part of a test in a forked child process, for conditions the test
// program itself must not be left in: a file size limit, or the rights of an
// ordinary user when the tests run as root.

// Runs `body` in a child and returns the text it returned (an exception's
// text after "exception: "), or a text saying that the child did not finish.
inline std::string RunInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    pid_t pid = ::fork();
    if (pid < 0)
        return "no child";
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
        }
        for (size_t done = 0; done < result.size();) {
            ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<size_t>(n);
        }
        // Skips the test program's exit handlers, which belong to the parent.
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child did not finish";
    return text;
}

// In a child: a write beyond `bytes` into any file now fails with "File too
// large" instead of ending the process, as a full disk fails a write midway.
inline void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Ends the process (a child, or the test program itself) with SIGALRM
// unless the scope is left within `seconds`, so that a call that would wait
// for ever fails its test instead of holding it.
class Deadline {
public:
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() { ::alarm(0); }
};

// Lets the process's data grow by at most `bytes` beyond what it holds now,
// while the scope lasts, so that a read without end fails soon instead of
// filling the machine's memory. Counted from the present size, which a
// sanitizer's shadow memory makes large; only the soft limit changes.
class MemoryGrowthLimit {
public:
    explicit MemoryGrowthLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_DATA, &FOld);
        std::ifstream status("/proc/self/status");
        rlim_t heldKiB = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmData:", 0) == 0)
                heldKiB = std::stoull(line.substr(7));
        rlimit limit = FOld;
        limit.rlim_cur = std::min(heldKiB * 1024 + bytes, FOld.rlim_max);
        ::setrlimit(RLIMIT_DATA, &limit);
    }
    MemoryGrowthLimit(const MemoryGrowthLimit&) = delete;
    MemoryGrowthLimit& operator=(const MemoryGrowthLimit&) = delete;
    ~MemoryGrowthLimit() { ::setrlimit(RLIMIT_DATA, &FOld); }

private:
    rlimit FOld{};
};

constexpr uid_t kNobody = 65534;

// In a child run by root: becomes the user `uid` with the group `gid` and
// the supplementary `groups`, none of which need a name on this system.
// Returns false when that fails.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// In a child: root may write any file whatever its permission bits, so a
// test of those runs as the user "nobody". Returns false when that fails.
inline bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    return BecomeUser(kNobody, kNobody);
}
