#pragma once

// What the host of the game's scripts sees: make a runtime, hand it scripts,
// step it, tell it about players and input, deliver remotes and replies, and
// read the script GUI it holds. The inside (threads, scheduler, object model)
// is in runtime_core.h, for the runtime's own files only.
#include "script/gui_layout.h"
#include "script/instance_record.h"
#include "script/script_callbacks.h"
#include "script/script_ref.h"
#include "world/character.h"

#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

struct Part;
class PhysicsWorld;
class RuntimeCore;

// One script as the server sent it. isLocal picks the ClassName LocalScript
// over Script; partIndex is the part the script sits in (its Parent).
struct ScriptRecord {
    std::string name;
    int partIndex = -1;
    std::string source;
    bool isLocal = false;
};

// Which side's scripts a runtime runs. The client's act for the local player
// only and hear the server's remote events; the server's see every player.
enum class ScriptSide { Server, Client };

// One Luau state in which the game's scripts run, with the object model they
// see. Everything runs on the main thread. The world's parts and the physics
// world are borrowed and must outlive the runtime.
class ScriptRuntime {
public:
    ScriptRuntime(std::deque<Part>& parts, PhysicsWorld& physics, ScriptCallbacks callbacks, ScriptSide side,
                  int localPlayerId);
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    void addScript(const ScriptRecord& record);
    void step(float dt);

    // Players. hasPlayer and playerIds tell which players the host has
    // said joined and not left (ascending), whether or not the scripts have
    // heard of it yet.
    void playerAdded(int playerId, const std::string& name, int userId);
    void playerRemoving(int playerId);
    bool hasPlayer(int playerId) const;
    std::vector<int> playerIds() const;
    void setPlayerPosition(int playerId, const glm::vec3& position);
    void setHumanoidState(int playerId, const HumanoidState& state);

    // Input.
    void inputEvent(bool began, int keyCode, int userInputType, bool gameProcessed);
    // The player's tool key: toolIndex < 0 puts away whatever the character
    // holds; otherwise a tool the player holds swaps between the character
    // and the Backpack. Anything else is left alone.
    void toolAction(int playerId, int toolIndex);

    // Remotes and replies from the other side.
    void remoteReceived(const std::string& name, const std::string& payload, int playerId);
    void invokeReplyReceived(unsigned requestId, bool ok, const std::string& payloadOrError);

    // Scripts, remote events, players joining and leaving, and replies wait
    // in one queue and run in the order they came, each once what came
    // before it has run: at once while the host's time since the last step
    // lasts, else in the steps that follow. While the queue holds as much
    // as it may, the host hands it nothing more (it reads no more of the
    // server's connection) until it has drained.
    bool serverQueueFull() const;

    // Script GUIs. Rectangles are in the units of the screen size passed in,
    // origin top-left, y down; nothing is cached between calls. An object
    // whose rectangle isn't finite or lies absurdly far out is not shown,
    // so whatever is shown can be drawn. layOutGui places every object at
    // once (what a frame draws); guiRect lays them all out for one.
    const std::deque<InstanceRecord>& objects() const;
    GuiLayout layOutGui(glm::vec2 screenSize) const;
    bool guiRect(int index, glm::vec2 screenSize, glm::vec2& min, glm::vec2& max) const;
    // Fires MouseButton1Click on the topmost button under the point; true
    // when one was hit.
    bool guiClick(glm::vec2 point, glm::vec2 screenSize);
    // What the interface reports about a TextBox being edited.
    void setTextBoxText(int index, const std::string& text);
    void textBoxFocusLost(int index, bool enterPressed);

    // The inside, for the runtime's own files and its tests (runtime_core.h).
    RuntimeCore& core() { return *core_; }

private:
    std::unique_ptr<RuntimeCore> core_;
};
