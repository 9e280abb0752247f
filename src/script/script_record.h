#pragma once

#include <string>

// One script as the server sent it. isLocal picks the ClassName LocalScript
// over Script; partIndex is the part the script sits in (its Parent).
struct ScriptRecord {
    std::string name;
    int partIndex = -1;
    std::string source;
    bool isLocal = false;
};
