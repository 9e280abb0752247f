/*
 * Tells update-attempt folders by their name: "." and the install name, then ".update-" and six
 * unique characters. attemptPrefix builds that prefix from the install folder's last path step.
 */
#include "web/update_attempt.h"

#include "platform/process_paths.h"

#include <cstring>
#include <filesystem>

namespace {

std::string nameOf(const std::string& folder)
{
    return std::filesystem::path(folder).filename().string();
}

// Whether `name` is an attempt's folder's name, whatever the install's.
bool isAttemptFolderName(const std::string& name)
{
    const size_t suffix = std::strlen(kAttemptSuffix);
    // For example, ".x.update-abc123" is 16 bytes, the least allowed (2 + 8 + 6), and ".update-"
    // must end just before the last six bytes.
    return name.size() >= 2 + suffix + kUniqueNameBytes && name[0] == '.'
        && name.compare(name.size() - kUniqueNameBytes - suffix, suffix, kAttemptSuffix) == 0;
}

}

std::string attemptPrefix(const std::string& installFolder)
{
    return "." + nameOf(installFolder) + kAttemptSuffix;
}

bool liesInUpdateAttempt(const std::string& folder)
{
    // The parent is checked too, so an install unpacked inside an attempt, as in
    // .app.update-abc123/install, also counts.
    return isAttemptFolderName(nameOf(folder)) || isAttemptFolderName(nameOf(folderOfPath(folder)));
}
