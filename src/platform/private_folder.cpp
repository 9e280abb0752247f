/*
 * Chooses a base folder for temporary files and creates fresh private folders from a pattern
 * through mkdtemp, reporting a failure as an English sentence.
 */
#include "platform/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder && folder[0] == '/')
        return folder;
    return "/tmp";
}

std::string makePrivateFolder(const std::string& pattern, std::string& error)
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable
    // buffer ending in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error = "Could not create a folder like " + pattern + ": " + std::strerror(errno);
        return {};
    }
    return name.data();
}
