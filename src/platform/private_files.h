#pragma once

#include <string>
#include <sys/types.h>

// Files and folders that nobody else can get in between: whole files
// replaced in one step or read without following links, and fresh folders
// only this user can enter.

// Replaces `path` in one step: the bytes go to a fresh temporary file beside it
// (created exclusively with `mode`, so nobody else can have it open), which is
// then renamed over the old file. A failure leaves the old file as it was.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, std::string& error);

// Opens a file this user owns for writing (`flags`: O_WRONLY or O_RDWR, with
// O_APPEND or O_TRUNC as wished), creating it with `mode` when it is missing.
// A symbolic link in its place is not followed, and a file that is not a
// regular one, belongs to someone else or has another name (a hard link) is
// refused before a byte of it changes. Returns the descriptor, or -1 with an
// English reason in `error`.
int openOwnFileForWriting(const std::string& path, int flags, mode_t mode, std::string& error);

// Reads a whole regular file; false when it cannot be opened or read, and
// when the path names a symbolic link (not followed) or anything else that
// is not a regular file.
bool readWholeRegularFile(const std::string& path, std::string& bytes);

// Whether only this user can change what a folder holds: a folder, not a
// link to one, owned by this user or root, that neither its group nor others
// may write to. False with an English reason.
bool folderKeptByUser(const std::string& path, std::string& reason);

// The system's temporary folder: $TMPDIR when it names an absolute path,
// else /tmp.
std::string temporaryFolder();

// Creates a new folder only this user can enter (0700) from `pattern`, whose
// last six characters must be "XXXXXX"; they become a unique, unguessable
// name. Returns the folder's path, or "" with an English reason in `error`.
std::string makePrivateFolder(const std::string& pattern, std::string& error);
