#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// A release the update refused is not fetched again for a while: a package
// that failed its checks, one whose client ended before it had started, or
// one that can't replace this install where it lies.
// The version, the time and the reason are kept in a note in the runtime
// folder the client chose (runtimeFile), never in one it refused, so that a
// folder others can write can't hold an update back. A note past its cap
// holds nothing back.
constexpr std::chrono::hours kRefusedVersionPause {24};
constexpr const char* kRefusedUpdateNote = "refused_update.txt";
constexpr size_t kMaxRefusedNoteBytes = 1024;

// Why a version is held back.
enum class RefusalReason {
    FailedChecks,     // the package failed a check
    EndedBeforeStart, // its client ended before it had started
    CannotSwapHere,   // the install, or its runtime folder, can't be moved as a swap moves it
};

// A version text is appended to a URL and compared, so only 1 to 64 bytes of
// letters, digits, '.', '_' and '-' are taken.
bool usableVersionText(const std::string& version);

// Why `version` is held back now; nothing when it is not. A note without a
// known reason (an older one) says the checks failed.
std::optional<RefusalReason> refusedLately(const std::string& version);
// Holds `version` back from now on; a note that can't be written is logged.
void rememberRefused(const std::string& version, RefusalReason reason);
// What the log says of a version held back for `reason`.
const char* refusalLogged(RefusalReason reason);
