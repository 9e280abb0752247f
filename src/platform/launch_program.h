#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starting other programs. A bare program name is looked up only in PATH's
// absolute entries: an empty or relative entry would mean a folder that
// depends on where the client was started, and a program planted there
// would run in the user's name.

// Starts a program with exactly these arguments (no shell): argv[0] is a
// path, or a bare name found by findProgram. `pid` receives the child's id;
// false when there is no such program or it could not be started.
bool startProgram(const std::vector<std::string>& argv, pid_t& pid);

// startProgram without waiting; the child is reaped in the background when
// it ends.
bool launchDetached(const std::vector<std::string>& argv);

// The full path of an executable regular file called `name` in one of PATH's
// absolute entries; empty when there is none.
std::string findProgram(const std::string& name);
