#pragma once

#include <string>

// Points standard output and standard error at the two log files (rewritten
// on every start) and makes both unbuffered. A stream whose file cannot be
// opened stays where it was, so its lines still go somewhere; the failure is
// reported in `message`.
bool redirectLogs(const std::string& outPath, const std::string& errPath, std::string& message);
