#pragma once

#include <functional>
#include <string>

// Mount points for tests (an install or its runtime folder on a file system
// of its own), made in a forked child's own mount namespace so that they go
// with the child whatever happens to the test. Only root can make one.

// Runs `body` in a forked child whose mounts are its own, and gives its exit
// code; kNoMountNamespace when this user can't make such a child (the test
// then skips), -1 when the child died otherwise.
constexpr int kNoMountNamespace = 42;
int inOwnMountNamespace(const std::function<int()>& body);

// In such a child: a fresh tmpfs at `folder`, or `folder` bound onto itself
// (a mount point on the same file system). False when it can't be made.
bool mountTmpfsAt(const std::string& folder);
bool bindOntoItself(const std::string& folder);
