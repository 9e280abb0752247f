/*
 * Starts a program in a forked child with its own working folder, environment changes and output
 * file. The caller can then poll it, wait for it with a time limit or signal it. pid_, status_ and
 * done_ are shared by all the methods: once the child has been reaped done_ is set, and later
 * calls no longer wait on or signal it. The destructor kills and reaps a child that is still
 * running.
 */
#include "support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !done_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::map<std::string, std::string>& environment,
                         const std::string& outputFile)
{
    // start reports only whether the fork worked. In the child a chdir failure exits with 126 and
    // an exec failure with 127, and both show up later as wait's exit code.
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        if (::chdir(workingDir.c_str()) != 0)
            ::_exit(126);
        for (const auto& [name, value] : environment) {
            // An empty value removes the variable instead of setting it to "".
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        // If the output file cannot be opened, the child keeps the parent's stdout and stderr.
        int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::close(out);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execv does no PATH search, so argv[0] must be the program's path.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return true;
}

bool ChildProcess::running()
{
    if (pid_ <= 0 || done_)
        return false;
    // WNOHANG reaps the child only if it has already ended, and stores its status.
    if (::waitpid(pid_, &status_, WNOHANG) == pid_)
        done_ = true;
    return !done_;
}

// Polls every 10 ms. It returns -1 on timeout, for a child that was never started, or for one that
// did not exit normally, such as one killed by a signal.
int ChildProcess::wait(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!done_ || !WIFEXITED(status_))
        return -1;
    return WEXITSTATUS(status_);
}

void ChildProcess::signal(int number)
{
    if (pid_ > 0 && !done_)
        ::kill(pid_, number);
}
