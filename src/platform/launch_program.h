#pragma once

#include <string>
#include <vector>

// Starts a program with exactly these arguments (no shell), looked up in PATH,
// without waiting for it; it is reaped in the background when it ends.
bool launchDetached(const std::vector<std::string>& argv);

// The full path of an executable found in PATH; empty when there is none.
std::string findProgram(const std::string& name);
