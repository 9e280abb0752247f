#pragma once

// Process-wide settings a test changes for its own length: one environment
// variable, the working folder.

#include <cstdlib>
#include <string>
#include <unistd.h>

// Sets (or, for a null value, removes) one environment variable and puts the
// old value back when it goes.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            hadValue_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (hadValue_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool hadValue_ = false;
    std::string old_;
};

// Works in another folder until it goes; `entered` tells whether the change
// worked.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof(buffer)))
            old_ = buffer;
        entered = !old_.empty() && ::chdir(folder.c_str()) == 0;
    }
    ~ScopedWorkingFolder()
    {
        if (entered)
            (void)!::chdir(old_.c_str());
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

    bool entered = false;

private:
    std::string old_;
};
