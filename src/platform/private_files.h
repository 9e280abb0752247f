#pragma once

#include "platform/file_in_folder.h"
#include "platform/owned_descriptor.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// Files and folders that nobody else can get in between: whole files
// replaced in one step or read without following links, folders opened step
// by step and then used through their descriptor, and fresh folders only
// this user can enter.

// Replaces `file` in one step: the bytes go to a fresh temporary file beside
// it (created exclusively with `mode`, so nobody else can have it open), which
// is then renamed over the old file. A failure leaves the old file as it was.
bool writeFileAtomically(const FileInFolder& file, const std::string& bytes, mode_t mode, std::string& error);

// Opens a file this user owns for writing (`flags`: O_WRONLY or O_RDWR, with
// O_APPEND or O_TRUNC as wished), creating it with `mode` when it is missing.
// A symbolic link in its place is not followed, and a file that is not a
// regular one, belongs to someone else or has another name (a hard link) is
// refused before a byte of it changes. Returns the descriptor, or -1 with an
// English reason in `error`.
int openOwnFileForWriting(const FileInFolder& file, int flags, mode_t mode, std::string& error);

// Reads a whole regular file of at most `maxBytes` bytes in bounded time,
// whatever was planted in its place: a symbolic link is not followed, the
// open does not wait (a FIFO nobody writes to), and anything but a regular
// file, or a file past the cap, is refused unread. False with an English
// sentence in `error`; a missing file is false with an empty `error`
// (nothing to report: the caller's defaults apply).
bool readRegularFile(const FileInFolder& file, size_t maxBytes, std::string& bytes, std::string& error);

// Whether `name` is one of the temporary names writeFileAtomically gives
// the bytes of `file` (a bare name) before they replace it.
bool isTemporaryNameOf(const std::string& name, const std::string& file);

// Opens an existing file for `access` (O_RDONLY or O_RDWR) as readRegularFile
// does (no link followed, no wait on a FIFO, only a regular file no larger
// than `maxBytes`), and only one of this user's: for a small file the caller
// keeps open, to lock it or change it in place. Invalid when missing or
// refused.
OwnedDescriptor openOwnRegularFile(const FileInFolder& file, int access, size_t maxBytes);

// readRegularFile without a message, for files this process made itself or
// the system's own (no cap of their own: /proc reports a size of 0).
bool readWholeRegularFile(const std::string& path, std::string& bytes);

// Whether only this user can change what a folder holds: a folder, not a
// link to one, owned by this user or root, that neither its group nor others
// may write to. False with an English reason.
bool folderKeptByUser(const std::string& path, std::string& reason);

// folderKeptByUser's rule for the folder open as `folder` (shown as `shown`
// in the reason): only this user or root can add, rename or remove what it
// holds.
bool folderKeptByUser(int folder, const std::string& shown, std::string& reason);

// The target of the symbolic link `name` inside `folder` (AT_FDCWD: `name`
// is a path); false when it is not a link or cannot be read.
bool readLinkIn(int folder, const std::string& name, std::string& target);

// Opens the folder `path` one step at a time from "/" (from the working
// folder when relative), creating missing steps with `createMode` (0: none).
// Each step above the folder is owned by this user or root and writable by
// nobody else, unless it is sticky (as /tmp is: nobody else can rename or
// remove what they don't own in it); the folder itself passes
// folderKeptByUser's rule. A symbolic link on the way is followed only when
// it is this user's or root's and lies in a folder that passes the folder's
// own rule (sticky is not enough there), at most a few links in all; the
// steps it leads through are checked the same way. No path is ever resolved
// by the system: each step is opened from the descriptor before it, so the
// descriptor is the folder that was checked, and later changes to the path
// leave it as it is. Empty with an English reason when a step fails.
OwnedDescriptor openKeptFolder(const std::string& path, mode_t createMode, std::string& reason);

// Removes the folders of the tree at `folder` that hold nothing, deepest
// first: what start-up made and never used goes, a byte of data keeps its
// folder. No link is followed, also where another user who can write in the
// tree swaps a folder for a link while it is walked.
void removeEmptyFolders(const std::string& folder);

// The system's temporary folder: $TMPDIR when it names an absolute path,
// else /tmp.
std::string temporaryFolder();

// Creates a new folder only this user can enter (0700) from `pattern`, whose
// last six characters must be "XXXXXX"; they become a unique, unguessable
// name. Returns the folder's path, or "" with an English reason in `error`.
std::string makePrivateFolder(const std::string& pattern, std::string& error);
