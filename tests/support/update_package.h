#pragma once

// Update packages for tests: a throwaway Ed25519 key pair, archives built
// entry by entry (hostile ones included) and detached signatures.

#include <string>
#include <sys/types.h>
#include <vector>

struct SigningKey {
    std::string privatePem;
    std::string publicPem;
};
SigningKey makeSigningKey();
// The 64-byte Ed25519 signature of `bytes`.
std::string signBytes(const SigningKey& key, const std::string& bytes);

struct ArchiveEntry {
    enum Kind { File, Folder, Symlink, Hardlink };
    std::string path;
    Kind kind = File;
    std::string data; // a file's bytes, or a link's target
    mode_t mode = 0644;
};
// A gzip-compressed tar archive holding exactly these entries, in order.
std::string makeTarGz(const std::vector<ArchiveEntry>& entries);

// What a good package holds: the argument-recording program as the client,
// shaders/vertex.glsl, a zorv.cfg of `version`, and enough random bytes to
// pass the package's minimum size.
std::vector<ArchiveEntry> recorderInstallEntries(const std::string& version);

// Where the recording program writes its arguments: beside itself.
constexpr const char* kRecordedArgumentsFile = "started-with.txt";
// The arguments it was started with, one per line; empty while it hasn't run.
std::vector<std::string> recordedArguments(const std::string& installFolder);
