#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The installed client keeps itself current: early in start-up it asks its
// website for the current version and, when another one is offered, downloads
// the signed package for Linux, checks its signature against the install's
// update-key.pem, swaps the install folder for the unpacked package and
// starts the new client with "--updated" and the arguments it was given.

constexpr const char* kUpdatePackageName = "ZORV-Linux.tar.gz";
constexpr const char* kUpdateKeyFile = "update-key.pem";
constexpr size_t kMinPackageBytes = 1048576;
constexpr size_t kMaxPackageBytes = 512u * 1024 * 1024;

// What an update works with.
struct UpdateSettings {
    std::string installFolder; // absolute, holds the client and update-key.pem
    std::string clientName = "zorv-client";
    std::string web;           // configWeb
    std::string version;       // configVersion
    size_t maxPackageBytes = kMaxPackageBytes;
};

// Called once at start-up with the process's arguments, after the logs are
// redirected. True means the new client was started and this process must end
// (exit code 0); false means start-up goes on, whatever happened.
bool startClientUpdate(int argc, char** argv);

// The whole check and update for one install. `arguments` are the process's
// arguments after the program name.
bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments);

// A version text is appended to a URL and compared, so only 1 to 64 bytes of
// letters, digits, '.', '_' and '-' are taken.
bool usableVersionText(const std::string& version);

// The splash's two lines for a locale name ("vi..." is Vietnamese).
struct SplashTexts {
    const char* title;
    const char* subtitle;
};
SplashTexts splashTextsFor(const std::string& locale);
