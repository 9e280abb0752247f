// The Instance metatable: every object reference a script holds. Reads and
// writes go through the rows of the reference's kind (instance_kinds.h).
// Member lookup order: the members every instance has, then the kind's own
// rows, methods and events, then the children by name, so a child called
// "Name" or "Parent" is reachable only through FindFirstChild.
//
// [SECTION] Resolving references
// [SECTION] Members of every instance
// [SECTION] EnumItem and InputObject
// [SECTION] The kinds
// [SECTION] Metamethods
#include "script/instance_kinds.h"

#include "script/enums.h"
#include "script/function_fields.h"
#include "script/kind_dispatch.h"
#include "script/runtime_core.h"
#include "script/base_globals.h"
#include "script/script_refs.h"
#include "script/script_scheduler.h"
#include "script/script_text.h"
#include "world/part.h"

#include <lualib.h>

#include <cstdint>
#include <cstring>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Resolving references
//-----------------------------------------------------------------------------

InstanceRecord& recordOf(lua_State* L, int objectIndex)
{
    InstanceRecord* record = runtimeOf(L)->aliveObject(objectIndex);
    if (!record)
        luaL_error(L, "instance has been destroyed");
    return *record;
}

// Out of line: the lookup that finds its part cached saves no registers
// for this rarer path.
[[gnu::noinline]] Part& partOfUncached(lua_State* L, RuntimeCore* runtime, int partIndex)
{
    std::deque<Part>& parts = *runtime->parts;
    if (partIndex < 0 || partIndex >= int(parts.size()))
        luaL_error(L, "part no longer exists");
    if (size_t(partIndex) >= runtime->partCache.size())
        runtime->partCache.resize(parts.size());
    PartCache& cache = runtime->partCache[size_t(partIndex)];
    cache.part = &parts[size_t(partIndex)];
    cache.epoch = runtime->worldEpoch();
    return *cache.part;
}

Part& partOf(lua_State* L, int partIndex)
{
    RuntimeCore* runtime = runtimeOf(L);
    const std::vector<PartCache>& cache = runtime->partCache;
    const size_t index = size_t(unsigned(partIndex));
    if (index < cache.size() && cache[index].epoch == runtime->worldEpoch())
        return *cache[index].part;
    return partOfUncached(L, runtime, partIndex);
}

PlayerInfo& playerOf(lua_State* L, int playerId)
{
    std::map<int, PlayerInfo>& players = runtimeOf(L)->players;
    auto player = players.find(playerId);
    if (player == players.end())
        luaL_error(L, "player has left the game");
    return player->second;
}

//-----------------------------------------------------------------------------
// [SECTION] Members of every instance
//-----------------------------------------------------------------------------

namespace {

// The first child called `name`, or what the receiver's kind finds for a
// name no child has (ReplicatedStorage makes the remote a script asks for).
bool findChildNamed(RuntimeCore* runtime, const script::Ref& self, const std::string& name, script::Ref& found)
{
    if (runtime->findChild(self, name, found))
        return true;
    const InstanceKind& kind = kindOf(self.kind);
    return kind.missingChild && kind.missingChild(runtime, name, found);
}

// What WaitForChild keeps on its thread's stack while it waits: the
// receiver, the name and the timeout as passed, then the game time waited
// and whether it warned. What the thread is resumed with comes above.
enum WaitForChildSlot : int { kReceiver = 1, kChildName, kTimeout, kWaited, kWarned, kWaitSlots = kWarned };

// How long each wait for the child to appear lasts.
constexpr double kChildPollSeconds = 0.05;
// Without a timeout, the game time after which it warns once.
constexpr double kInfiniteYieldWarning = 5.0;

int waitForChildPoll(lua_State* L)
{
    lua_settop(L, kWaitSlots);
    scheduleWait(L, kChildPollSeconds);
    return lua_yield(L, 0);
}

// instance:WaitForChild(name [, timeout]): the child at once when there is
// one; otherwise the thread looks again after each wait of 0.05 s of game
// time, and gives nil once the waits add up to the timeout. Without one it
// warns once after 5 s and keeps waiting.
int waitForChild(lua_State* L)
{
    script::Ref self = checkInstance(L, kReceiver);
    std::string name = checkText(L, kChildName);
    RuntimeCore* runtime = runtimeOf(L);
    if (script::Ref child; findChildNamed(runtime, self, name, child)) {
        pushRef(L, child);
        return 1;
    }
    if (!lua_isnoneornil(L, kTimeout))
        luaL_checknumber(L, kTimeout);
    if (!runtime->threadRefs.count(L))
        luaL_error(L, "wait() can only be used directly in a script or task thread");
    lua_settop(L, kTimeout);
    lua_pushnumber(L, 0.0);
    lua_pushboolean(L, false);
    // A thread that can't yield here gets Luau's own error from lua_yield.
    if (!lua_isyieldable(L))
        return lua_yield(L, 0);
    return waitForChildPoll(L);
}

int waitForChildContinued(lua_State* L, int)
{
    if (!runtimeOf(L)->wokenForItsWait(L))
        return lua_gettop(L) - kWaitSlots;
    const double waited = lua_tonumber(L, kWaited) + lua_tonumber(L, kWaitSlots + 1);
    lua_pushnumber(L, waited);
    lua_replace(L, kWaited);
    const script::Ref self = *toRef(L, kReceiver);
    const std::string name = checkText(L, kChildName);
    if (script::Ref child; findChildNamed(runtimeOf(L), self, name, child)) {
        pushRef(L, child);
        return 1;
    }
    if (!lua_isnil(L, kTimeout)) {
        if (waited >= lua_tonumber(L, kTimeout)) {
            lua_pushnil(L);
            return 1;
        }
    } else if (!lua_toboolean(L, kWarned) && waited >= kInfiniteYieldWarning) {
        lua_pushboolean(L, true);
        lua_replace(L, kWarned);
        warnAsScript(L, "Infinite yield possible on WaitForChild(\"" + name + "\")");
    }
    return waitForChildPoll(L);
}

} // namespace

int findFirstChild(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string name = checkText(L, 2);
    if (script::Ref child; findChildNamed(runtimeOf(L), self, name, child))
        pushRef(L, child);
    else
        lua_pushnil(L);
    return 1;
}





int findFirstChildOfClass(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string className = checkText(L, 2);
    RuntimeCore* runtime = runtimeOf(L);
    for (const script::Ref& child : runtime->childrenOf(self)) {
        if (runtime->classNameOf(child) == className) {
            pushRef(L, child);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int getChildren(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::vector<script::Ref> children = runtimeOf(L)->childrenOf(self);
    lua_createtable(L, int(children.size()), 0);
    for (int i = 0; i < int(children.size()); ++i) {
        pushRef(L, children[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int instanceIsA(lua_State* L)
{
    script::Ref self = checkInstance(L, 1);
    std::string className = checkText(L, 2);
    lua_pushboolean(L, runtimeOf(L)->isA(self, className));
    return 1;
}

namespace {

void getName(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushText(L, runtime->nameOf(self));
}

void getClassName(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushText(L, runtime->classNameOf(self));
}

void getParent(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushParent(L, runtime, self);
}

// Read only here: each kind has its own rules for writing Name and Parent.
// A kind may read one of these through its own getter instead (see
// MemberSlot::first).
const MemberRow kInstanceMembers[] = {
    {"Name", getName, nullptr},
    {"ClassName", getClassName, nullptr},
    {"Parent", getParent, nullptr},
};

const MethodRow kInstanceMethods[] = {
    {"FindFirstChild", findFirstChild},
    {"WaitForChild", waitForChild, nullptr, waitForChildContinued},
    {"FindFirstChildOfClass", findFirstChildOfClass},
    {"FindFirstChildWhichIsA", findFirstChildOfClass, "FindFirstChildOfClass"},
    {"GetChildren", getChildren},
    {"IsA", instanceIsA},
};

} // namespace

const InstanceKind kInstanceKind {.kind = script::Instance, .members = kInstanceMembers, .methods = kInstanceMethods};

const InstanceKind& instanceKind()
{
    return kInstanceKind;
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] EnumItem and InputObject
//-----------------------------------------------------------------------------

void getItemName(lua_State* L, RuntimeCore*, const Ref& item)
{
    pushText(L, enumItemName(item.sub, item.id));
}

void getItemValue(lua_State* L, RuntimeCore*, const Ref& item)
{
    lua_pushnumber(L, item.id);
}

void getItemEnumType(lua_State* L, RuntimeCore*, const Ref& item)
{
    pushText(L, enumTypeName(item.sub));
}

const MemberRow kEnumItemMembers[] = {
    {"Name", getItemName, nullptr},
    {"Value", getItemValue, nullptr},
    {"EnumType", getItemEnumType, nullptr},
};

void getKeyCode(lua_State* L, RuntimeCore*, const Ref& input)
{
    pushEnumItem(L, KeyCode, input.id);
}

void getUserInputType(lua_State* L, RuntimeCore*, const Ref& input)
{
    pushEnumItem(L, UserInputType, input.sub);
}

const MemberRow kInputObjectMembers[] = {
    {"KeyCode", getKeyCode, nullptr},
    {"UserInputType", getUserInputType, nullptr},
};

std::string enumItemText(const RuntimeCore&, const Ref& item)
{
    return enumItemName(item.sub, item.id);
}

void pushEnumItemText(lua_State* L, const Ref& item)
{
    pushText(L, "Enum." + enumTypeName(item.sub) + "." + enumItemName(item.sub, item.id));
}

} // namespace

// What a record's parent holds when it has none; never handed to scripts.
const InstanceKind kNoInstanceKind {
    .kind = script::Instance,
    .className = "Instance",
    .name = nameIsClassName,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
};

const InstanceKind& noInstanceKind()
{
    return kNoInstanceKind;
}

const InstanceKind kEnumItemKind {
    .kind = script::EnumItem,
    .members = kEnumItemMembers,
    .valueOnly = true,
    .className = "EnumItem",
    .name = enumItemText,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
    .pushText = pushEnumItemText,
};

const InstanceKind& enumItemKind()
{
    return kEnumItemKind;
}

const InstanceKind kInputObjectKind {
    .kind = script::InputObject,
    .members = kInputObjectMembers,
    .valueOnly = true,
    .className = "InputObject",
    .name = nameIsClassName,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
};

const InstanceKind& inputObjectKind()
{
    return kInputObjectKind;
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] The kinds
//-----------------------------------------------------------------------------

// Pushes what a kind has under a name (a member it can read, else a method,
// else an event) and returns true, or returns false.
bool pushSlot(lua_State* L, RuntimeCore* runtime, const MemberSlot& slot, const Ref& self)
{
    if (slot.getter) {
        slot.getter->get(L, runtime, self);
        return true;
    }
    if (const MethodRow* method = slot.method)
        return pushMethod(L, method->function, method->debugName ? method->debugName : method->name,
                          method->continuation);
    if (const EventRow* event = slot.event) {
        pushRef(L, script::Signal, script::isServiceKind(self.kind) ? 0 : self.id, event->signal);
        return true;
    }
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Metamethods
//-----------------------------------------------------------------------------

// The read of `self[member]`, the key being at stack index 2.
int indexInstance(lua_State* L, RuntimeCore* runtime, const Ref& self, const MemberKey& key)
{
    // Fields read one by one: a copy of the whole key, just stored by the
    // caller, would wait for those stores.
    const int atom = key.atom;
    const char* text = key.text;
    size_t length = key.length;
    const KindDispatch* kind = dispatchOf(self.kind);
    // No kind has a slot under a name no row knows: most often a child's name.
    const bool rowName = atom != kNoMemberAtom;

    if (kind && kind->kind.valueOnly) {
        if (!rowName || !pushSlot(L, runtime, kind->slot(atom), self)) {
            if (!text)
                text = lua_tostring(L, 2);
            luaL_error(L, "%s is not a valid member of %s", text, runtime->classNameOf(self).c_str());
        }
        return 1;
    }
    if (const MemberRow* first = kind && rowName ? kind->slot(atom).first : nullptr) {
        first->get(L, runtime, self);
        return 1;
    }
    if (rowName && pushSlot(L, runtime, instanceDispatch().slot(atom), self))
        return 1;
    // A direct read leaves the text to be taken from the constant key when
    // it is wanted: rows find members by atom alone.
    auto keyText = [&] {
        if (!text)
            text = lua_tolstring(L, 2, &length);
        return std::string_view(text, length);
    };
    if (kind && kind->kind.readByClass) {
        if (kind->kind.readByClass(L, runtime, self, std::string(keyText())))
            return 1;
    } else if (kind) {
        if (kind->kind.resolve)
            kind->kind.resolve(L, self);
        if (rowName && pushSlot(L, runtime, kind->slot(atom), self))
            return 1;
    }
    const std::string_view name = keyText();
    if (Ref child; runtime->findChild(self, name, child)) {
        pushRef(L, child);
        return 1;
    }
    if (Ref found; kind && kind->kind.missingChild && kind->kind.missingChild(runtime, std::string(name), found)) {
        pushRef(L, found);
        return 1;
    }
    luaL_error(L, "%s is not a valid member of %s", text, runtime->classNameOf(self).c_str());
    return 0;
}

int instanceIndex(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    const MemberKey member = checkMemberKey(L, 2);
    return indexInstance(L, runtimeOf(L), self, member);
}

int instanceNewIndex(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    const MemberKey key = checkMemberKey(L, 2);
    RuntimeCore* runtime = runtimeOf(L);

    const KindDispatch* dispatch = dispatchOf(self.kind);
    const InstanceKind* kind = dispatch ? &dispatch->kind : nullptr;
    if (kind && kind->writeByClass) {
        kind->writeByClass(L, runtime, self.id, key);
        return 0;
    }
    if (kind && kind->beforeSet)
        kind->beforeSet(L, runtime, self);
    const MemberRow* row = dispatch ? dispatch->slot(key.atom).row : nullptr;
    if (row && row->set) {
        row->set(L, runtime, self);
        if ((row->flags & kAnnounced) && kind->announce)
            kind->announce(runtime, self);
        return 0;
    }
    if (kind && kind->settableClass)
        luaL_error(L, "%s is not a settable property of %s", key.text, kind->settableClass);
    luaL_error(L, "cannot set %s on %s", key.text, runtime->classNameOf(self).c_str());
    return 0;
}

// Luau calls these instead of __index and __newindex when the key is a
// constant string (every string has an atom): the same stack, the same frame
// name in errors, without the cost of a call. A member every instance reads
// alike, or one only the kind's own rows have, is pushed straight away.
void directIndex(lua_State* L, void* data, int atom, uint16_t*, int)
{
    // Read where it lies: the userdata stays on the stack throughout.
    const Ref& self = *static_cast<const Ref*>(data);
    RuntimeCore* runtime = runtimeOf(L);
    if (const KindDispatch* kind = dispatchOf(self.kind)) {
        const MemberSlot& slot = kind->slot(atom);
        if (const MemberRow* row = slot.first) {
            row->get(L, runtime, self);
            return;
        }
        // What indexInstance would reach after finding nothing every
        // instance has under the name.
        if (const MemberRow* row = slot.own) {
            if (kind->kind.resolve && !kind->kind.gettersResolve)
                kind->kind.resolve(L, self);
            row->get(L, runtime, self);
            return;
        }
    }
    // The key (the constant string the atom came from) is read only if
    // no row has the atom.
    const MemberKey key {nullptr, 0, atom};
    indexInstance(L, runtime, self, key);
}

void directNewIndex(lua_State* L, void*, int, uint16_t*, int)
{
    instanceNewIndex(L);
}

int instanceEq(lua_State* L)
{
    lua_pushboolean(L, checkInstance(L, 1) == checkInstance(L, 2));
    return 1;
}

int instanceToString(lua_State* L)
{
    const Ref self = checkInstance(L, 1);
    if (auto text = kindOf(self.kind).pushText)
        text(L, self);
    else
        pushText(L, runtimeOf(L)->nameOf(self));
    return 1;
}

} // namespace

void registerInstanceMetatable(lua_State* L)
{
    luaL_newmetatable(L, "Instance");
    lua_pushstring(L, "Instance");
    lua_setfield(L, -2, "__type");
    lua_pushstring(L, "The metatable is locked");
    lua_setfield(L, -2, "__metatable");
    setFunctionFields(L, {
                             {"__index", instanceIndex},
                             {"__newindex", instanceNewIndex},
                             {"__eq", instanceEq},
                             {"__tostring", instanceToString},
                         });
    lua_setuserdatametatable(L, kInstanceTag);
    lua_registeruserdatadirectaccess(L, kInstanceTag, directIndex, directNewIndex, nullptr);
}
