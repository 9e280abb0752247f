#pragma once

// A copy of the built client in a folder of its own, for black-box tests.

#include "support/temp_dir.h"

#include <filesystem>
#include <map>
#include <string>

// What an install folder holds beside the executable: the shaders, the
// assets, the sky faces and the fonts the build copied.
inline void copyRunTimeData(const std::string& folder)
{
    for (const char* data : {"shaders", "assets"})
        std::filesystem::copy(std::string(ZORV_SOURCE_DIR) + "/" + data, folder + "/" + data,
                              std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::string(ZORV_SOURCE_DIR) + "/sky", folder);
    std::filesystem::copy(std::string(ZORV_BINARY_DIR) + "/fonts", folder + "/fonts");
}

// A folder holding a copy of the client, optionally with shaders beside it
// (which makes it an install folder).
struct ClientFolder {
    TempDir dir;
    std::string exe;
    // Where the client keeps its files and logs: its install's runtime
    // folder, unless a test makes it refuse that one.
    std::string runtime;

    explicit ClientFolder(bool withShaders)
    {
        exe = dir.file("zorv-client");
        runtime = dir.file("runtime/client");
        std::filesystem::copy_file(ZORV_CLIENT_PATH, exe);
        if (withShaders)
            copyRunTimeData(dir.path());
        std::filesystem::create_directories(dir.file("xdg"));
    }

    std::map<std::string, std::string> environment() const
    {
        // The client's per-user files (URL scheme entry, sealing key, its
        // own folder where it refuses the install's) stay inside the test
        // folder.
        return {{"XDG_RUNTIME_DIR", dir.file("xdg")}, {"XDG_DATA_HOME", dir.file("xdg/data")},
                {"XDG_CONFIG_HOME", dir.file("xdg/config")}, {"XDG_STATE_HOME", dir.file("xdg/state")},
                {"ZORV_NO_DESKTOP", "1"}, {"ALSOFT_DRIVERS", "null"}};
    }
    std::string log() const { return readWholeFile(runtime + "/client_log.txt"); }
    std::string errorLog() const { return readWholeFile(runtime + "/client_error_log.txt"); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
};
