#pragma once

#include <algorithm>
#include <csignal>
#include <exception>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// Runs a part of a test in a forked child process, for conditions the test
// program itself must not be left in: a file size limit, or the rights of an
// ordinary user when the tests run as root.

// A part of a test running in a forked child while the test goes on: two
// writers at once, or a writer that the test ends by force midway.
class ChildProcess {
public:
    // Starts `body` in a child, whose returned text (an exception's text
    // after "exception: ") Wait gives.
    explicit ChildProcess(const std::function<std::string()>& body)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        FPid = ::fork();
        if (FPid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (FPid == 0) {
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
        FOutput = fds[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child the test did not wait for is ended, so that none outlives it.
    ~ChildProcess()
    {
        if (FPid > 0) {
            Kill();
            Wait();
        }
    }

    // Waits until the child stops itself (raise(SIGSTOP)); false when it
    // ended instead.
    bool WaitUntilStopped()
    {
        int status = 0;
        if (FPid <= 0 || FEnded || ::waitpid(FPid, &status, WUNTRACED) != FPid)
            return false;
        if (WIFSTOPPED(status))
            return true;
        FEnded = status;
        return false;
    }

    // Ends the child at once, as kill -9 does.
    void Kill()
    {
        if (FPid > 0 && !FEnded)
            ::kill(FPid, SIGKILL);
    }

    // The text the child returned, or a text saying that it did not finish.
    std::string Wait()
    {
        if (FPid < 0)
            return FPid == -1 ? "no child" : "waited for already";
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(FOutput, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(FOutput);
        int status = FEnded.value_or(0);
        if (!FEnded)
            ::waitpid(FPid, &status, 0);
        FPid = -2;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the child did not finish";
        return text;
    }

private:
    pid_t FPid = -1;
    int FOutput = -1;
    std::optional<int> FEnded; // the status of a child reaped while waiting for a stop
};

// Runs `body` in a child and returns the text it returned (an exception's
// text after "exception: "), or a text saying that the child did not finish.
inline std::string RunInChild(const std::function<std::string()>& body)
{
    return ChildProcess(body).Wait();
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

// In a child: a write beyond `bytes` into any file stops the process right
// there, in the middle of its work, for the test to look at what it leaves
// while it lives and once it is ended by force (ChildProcess's
// WaitUntilStopped and Kill).
inline void StopAtFileSize(rlim_t bytes)
{
    struct sigaction action {};
    action.sa_handler = [](int) { ::raise(SIGSTOP); };
    ::sigaction(SIGXFSZ, &action, nullptr);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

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
