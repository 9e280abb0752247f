#pragma once

#include <string>
#include <sys/types.h>

// Replaces `path` in one step: the bytes go to a fresh temporary file beside it
// (created exclusively with `mode`, so nobody else can have it open), which is
// then renamed over the old file. A failure leaves the old file as it was.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, std::string& error);

// Reads a whole regular file; false when it cannot be opened or read, and
// when the path names a symbolic link (not followed) or anything else that
// is not a regular file.
bool readWholeRegularFile(const std::string& path, std::string& bytes);
