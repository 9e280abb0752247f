#include "web/refused_update.h"

#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "web/runtime_environment.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <sstream>

namespace {

constexpr size_t kMaxVersionBytes = 64;

// The remembered refusal: "<version> <seconds since 1970>", in the runtime
// folder the client chose, whichever install it updates: a folder others
// can write must not be able to hold an update back.
FileInFolder refusedUpdateNote()
{
    return runtimeFile(kRefusedUpdateNote);
}

int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The word the note keeps for a reason, and what the log says.
struct RefusalWording {
    RefusalReason reason;
    const char* noteWord;
    const char* logged;
};
constexpr RefusalWording kRefusalWordings[] = {
    {RefusalReason::FailedChecks, "checks", "failed its checks lately"},
    {RefusalReason::EndedBeforeStart, "start", "ended before it had started when last tried"},
    {RefusalReason::CannotSwapHere, "swap", "can't replace this install where it lies, as found lately"},
};

const RefusalWording& wordingFor(RefusalReason reason)
{
    for (const RefusalWording& wording : kRefusalWordings)
        if (wording.reason == reason)
            return wording;
    return kRefusalWordings[0];
}

}

bool usableVersionText(const std::string& version)
{
    if (version.empty() || version.size() > kMaxVersionBytes)
        return false;
    return std::all_of(version.begin(), version.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

std::optional<RefusalReason> refusedLately(const std::string& version)
{
    std::string text, error;
    if (!readRegularFile(refusedUpdateNote(), kMaxRefusedNoteBytes, text, error)) {
        if (!error.empty())
            logLine("Update check: ", error);
        return std::nullopt;
    }
    std::istringstream fields(text);
    std::string refused, word;
    int64_t when = 0;
    if (!(fields >> refused >> when) || refused != version)
        return std::nullopt;
    int64_t age = secondsNow() - when;
    // A time ahead of the clock is not trusted to hold anything back.
    if (age < 0 || age >= std::chrono::duration_cast<std::chrono::seconds>(kRefusedVersionPause).count())
        return std::nullopt;
    fields >> word;
    for (const RefusalWording& wording : kRefusalWordings)
        if (word == wording.noteWord)
            return wording.reason;
    return RefusalReason::FailedChecks;
}

void rememberRefused(const std::string& version, RefusalReason reason)
{
    std::string error;
    std::string note = version + " " + std::to_string(secondsNow()) + " " + wordingFor(reason).noteWord + "\n";
    if (!writeFileAtomically(refusedUpdateNote(), note, 0600, error))
        logLine("Update: ", error);
}

const char* refusalLogged(RefusalReason reason)
{
    return wordingFor(reason).logged;
}
