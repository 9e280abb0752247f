#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a program for black-box tests: its own working directory and
// environment changes, output to a file, a bounded wait.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const std::string& workingDir,
               const std::map<std::string, std::string>& environment = {},
               const std::string& outputFile = "/dev/null");
    // The exit code (0-255), or -1 when it didn't end in time or died by a signal.
    int wait(std::chrono::milliseconds limit);
    bool running();
    void signal(int number);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool done_ = false;
};

// Polls until `predicate` holds or the limit passes.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit);

#include <thread>

template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return predicate();
}
