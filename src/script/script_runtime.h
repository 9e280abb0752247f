#pragma once

#include "world/humanoid_state.h"

#include <glm/vec3.hpp>
#include <string>

// One script received from the server.
struct ScriptRecord {
    std::string name;
    int partIndex = -1;
    std::string source;
    bool isLocal = true;
};

// The game's client scripts run here. Until the Luau runtime is in, scripts
// are accepted and not run.
class ScriptRuntime {
public:
    void addScript(const ScriptRecord&) {}
    void remoteReceived(const std::string&, const std::string&, int) {}
    void invokeReplyReceived(int, bool, const std::string&) {}
    void setPlayerPosition(int, glm::vec3) {}
    void setHumanoidState(int, const HumanoidState&) {}
    void step(float) {}
};
