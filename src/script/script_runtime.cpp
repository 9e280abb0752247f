// The host's handle on a runtime: every call goes to the inside. The host
// changes the world's parts between its calls (servers' parts arriving,
// leaving and renamed, characters appearing), so each call that may run
// scripts first marks the children by name stale.
#include "script/script_runtime.h"

#include "script/runtime_core.h"

// Parts and physics reach the core by reference and the callbacks by move; core_ is set only here,
// so every method below goes through it without a null check.
ScriptRuntime::ScriptRuntime(std::deque<Part>& parts, PhysicsWorld& physics, ScriptCallbacks callbacks,
                             ScriptSide side, int localPlayerId)
    : core_(std::make_unique<RuntimeCore>(parts, physics, std::move(callbacks), side, localPlayerId))
{
}

// Defaulted here, where RuntimeCore is a complete type, since the unique_ptr needs the full type
// to destroy the core.
ScriptRuntime::~ScriptRuntime() = default;

void ScriptRuntime::addScript(const ScriptRecord& record)
{
    // The stale mark comes before the core's call each time, so anything that call runs looks
    // children up by name against the parts as they are now.
    core_->treeChanged();
    core_->addScript(record);
}

void ScriptRuntime::step(float dt)
{
    core_->treeChanged();
    core_->step(dt);
}

void ScriptRuntime::playerAdded(int playerId, const std::string& name, int userId)
{
    core_->treeChanged();
    core_->playerAdded(playerId, name, userId);
}

void ScriptRuntime::playerRemoving(int playerId)
{
    core_->treeChanged();
    core_->playerRemoving(playerId);
}

// Queries like this one leave the marks alone: only the calls that may run scripts mark them.
bool ScriptRuntime::hasPlayer(int playerId) const
{
    return core_->listedPlayers.contains(playerId);
}

std::vector<int> ScriptRuntime::playerIds() const
{
    // A copy in the container's order, so the caller keeps nothing pointing into the core.
    return {core_->listedPlayers.begin(), core_->listedPlayers.end()};
}

bool ScriptRuntime::serverQueueFull() const
{
    return core_->serverQueue.full();
}

void ScriptRuntime::setPlayerPosition(int playerId, const glm::vec3& position)
{
    core_->treeChanged();
    core_->setPlayerPosition(playerId, position);
}

void ScriptRuntime::setHumanoidState(int playerId, const HumanoidState& state)
{
    core_->treeChanged();
    core_->setHumanoidState(playerId, state);
}

// keyCode is a ScriptKey number, which is its Enum.KeyCode Value, and userInputType a
// UserInputType item value: the two numbers an InputObject reference carries.
void ScriptRuntime::inputEvent(bool began, int keyCode, int userInputType, bool gameProcessed)
{
    core_->treeChanged();
    core_->inputEvent(began, keyCode, userInputType, gameProcessed);
}

void ScriptRuntime::toolAction(int playerId, int toolIndex)
{
    core_->treeChanged();
    core_->toolAction(playerId, toolIndex);
}

void ScriptRuntime::remoteReceived(const std::string& name, const std::string& payload, int playerId)
{
    core_->treeChanged();
    core_->remoteReceived(name, payload, playerId);
}

void ScriptRuntime::invokeReplyReceived(unsigned requestId, bool ok, const std::string& payloadOrError)
{
    core_->treeChanged();
    core_->invokeReplyReceived(requestId, ok, payloadOrError);
}

// A reference into the core's deque, valid only while this runtime lives.
const std::deque<InstanceRecord>& ScriptRuntime::objects() const
{
    return core_->objects;
}

GuiLayout ScriptRuntime::layOutGui(glm::vec2 screenSize) const
{
    return core_->layOutGui(screenSize);
}

bool ScriptRuntime::guiRect(int index, glm::vec2 screenSize, glm::vec2& min, glm::vec2& max) const
{
    return core_->guiRect(index, screenSize, min, max);
}

// Unlike layOutGui and guiRect, a click may run scripts, so it marks first and is not const.
bool ScriptRuntime::guiClick(glm::vec2 point, glm::vec2 screenSize)
{
    core_->treeChanged();
    return core_->guiClick(point, screenSize);
}

void ScriptRuntime::setTextBoxText(int index, const std::string& text)
{
    core_->treeChanged();
    core_->setTextBoxText(index, text);
}

void ScriptRuntime::textBoxFocusLost(int index, bool enterPressed)
{
    core_->treeChanged();
    core_->textBoxFocusLost(index, enterPressed);
}
