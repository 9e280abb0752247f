/*
 * Resolves the member reads that hand out event signals, along with the members of Signal and
 * Connection references. Built-in kinds match a fixed table of reference kind and key;
 * script-created objects match a table keyed by exact class name or by a class-group predicate.
 * Each match pushes a Signal reference whose id is the owning object (0 for services) and whose
 * sub slot is the signal id. Signal references offer only Connect, and Connection references offer
 * only Disconnect and Connected.
 */
#include "script/event_members.h"

#include "script/class_predicates.h"
#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/signal_ids.h"
#include "script/signal_methods.h"

#include <lua.h>

using script::Ref;

namespace {

// Several keys can share one signal: Stepped and Heartbeat both hand out the Heartbeat signal.
struct BuiltinEvent {
    int kind;
    const char* key;
    int signal;
};

// Service events belong to object 0; the others to the part, player or tween
// the reference names.
const BuiltinEvent kBuiltinEvents[] = {
    {script::Players, "PlayerAdded", SignalId::PlayerAdded},
    {script::Players, "PlayerRemoving", SignalId::PlayerRemoving},
    {script::RunService, "Heartbeat", SignalId::Heartbeat},
    {script::RunService, "Stepped", SignalId::Heartbeat},
    {script::RunService, "RenderStepped", SignalId::RenderStepped},
    {script::UserInputService, "InputBegan", SignalId::InputBegan},
    {script::UserInputService, "InputEnded", SignalId::InputEnded},
    {script::Part, "Touched", SignalId::Touched},
    {script::Part, "TouchEnded", SignalId::TouchEnded},
    {script::Humanoid, "Died", SignalId::Died},
    {script::Tween, "Completed", SignalId::Completed},
};

// An event of one class, or of a group of classes.
struct ObjectEvent {
    const char* className;
    bool (*inGroup)(const std::string& className);
    const char* key;
    int signal;
};

// Rows with a null predicate name a single class. The other rows cover a group, such as Changed on
// every class that isValueObject accepts.
const ObjectEvent kObjectEvents[] = {
    {nullptr, isValueObject, "Changed", SignalId::Changed},
    {nullptr, isRemote, "OnServerEvent", SignalId::OnServerEvent},
    {nullptr, isRemote, "OnClientEvent", SignalId::OnClientEvent},
    {"ClickDetector", nullptr, "MouseClick", SignalId::MouseClick},
    {nullptr, isButton, "MouseButton1Click", SignalId::MouseButton1Click},
    {"Tool", nullptr, "Activated", SignalId::Activated},
    {"Tool", nullptr, "Equipped", SignalId::Equipped},
    {"Tool", nullptr, "Unequipped", SignalId::Unequipped},
    {"TextBox", nullptr, "FocusLost", SignalId::FocusLost},
};

// When a predicate is present it decides alone; otherwise the class name must match exactly.
bool hasEvent(const ObjectEvent& event, const std::string& className)
{
    return event.inGroup ? event.inGroup(className) : className == event.className;
}

// Raises when the owner of an event is gone.
void resolveOwner(lua_State* L, const Ref& ref)
{
    // The lookups are made only so that they can raise, and their results are discarded. A
    // humanoid is checked through its player, and every other kind passes without a check.
    if (ref.kind == script::Part)
        partOf(L, ref.id);
    else if (ref.kind == script::Humanoid)
        playerOf(L, ref.id);
}

bool pushSignalMember(lua_State* L, const std::string& key)
{
    // Both capitalisations give the same method, which is always named Connect.
    if (key != "Connect" && key != "connect")
        return false;
    pushMethod(L, m_connect, "Connect");
    return true;
}

bool pushConnectionMember(lua_State* L, ScriptRuntime* runtime, const Ref& connection, const std::string& key)
{
    // Connected is asked of the runtime on each read and is never stored in the reference.
    if (key == "Disconnect" || key == "disconnect")
        pushMethod(L, m_disconnect, "Disconnect");
    else if (key == "Connected")
        lua_pushboolean(L, connectionExists(*runtime, connection.id));
    else
        return false;
    return true;
}

} // namespace

bool pushEventMember(lua_State* L, ScriptRuntime* runtime, const Ref& ref, const std::string& key)
{
    if (ref.kind == script::Signal)
        return pushSignalMember(L, key);
    if (ref.kind == script::Connection)
        return pushConnectionMember(L, runtime, ref, key);
    for (const BuiltinEvent& event : kBuiltinEvents) {
        if (event.kind == ref.kind && key == event.key) {
            // The owner is resolved before anything is pushed, so reading an event of a gone part
            // raises instead of handing out a signal.
            resolveOwner(L, ref);
            // Every reference to a service kind gets object 0. For example, Heartbeat from any
            // RunService reference names the same signal on object 0.
            pushRef(L, script::Signal, script::isServiceKind(ref.kind) ? 0 : ref.id, event.signal);
            return true;
        }
    }
    return false;
}

bool pushObjectEvent(lua_State* L, const InstanceRecord& record, int objectIndex, const std::string& key)
{
    for (const ObjectEvent& event : kObjectEvents) {
        if (key == event.key && hasEvent(event, record.className)) {
            // The object is named by its index in the record list, and no owner check is made
            // here.
            pushRef(L, script::Signal, objectIndex, event.signal);
            return true;
        }
    }
    return false;
}
