#pragma once

#include "script/runtime_core.h"
#include "script/script_ref.h"
#include "script/script_refs.h"

#include <lua.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct MemberKey;
struct Part;
class SubtreeIndex;

// The object model's internal header, for the bindings in src/script.
//
// [SECTION] Kind rows
// [SECTION] Limits and names
// [SECTION] Resolving references
// [SECTION] Shared methods and moves
//
// The kinds of object reference, each described by one InstanceKind: tables
// the Instance metatable walks (one row per member with its getter and
// setter side by side, one row per method, one row per event) and the hooks
// through which the object tree asks the kind its class, name, parent,
// children and class rules. A kind's descriptor lives in the file named after
// it (parts.cpp, players.cpp with PlayerGui and Backpack, characters.cpp,
// services.cpp, tweens.cpp, signals.cpp, script_instances.cpp, objects.cpp,
// and instance_metatable.cpp for EnumItem, InputObject and the parent that is
// none); script-created objects look their members up by class instead
// (objects.cpp).

//-----------------------------------------------------------------------------
// [SECTION] Kind rows
//-----------------------------------------------------------------------------

// A row whose write is announced afterwards through its kind's `announce`.
constexpr unsigned kAnnounced = 1;

// One member. `get` pushes the value; `set` takes the value at stack slot 3
// or raises. A row without a getter is found by writes only, a row without a
// setter is read-only.
struct MemberRow {
    const char* name;
    void (*get)(lua_State* L, RuntimeCore* runtime, const script::Ref& self);
    void (*set)(lua_State* L, RuntimeCore* runtime, const script::Ref& self);
    unsigned flags = 0;
};

// One method, called with method syntax. `debugName` names it in tracebacks
// when that differs from the key.
struct MethodRow {
    const char* name;
    lua_CFunction function;
    const char* debugName = nullptr;
    // For a method that yields: what runs when its thread is resumed.
    lua_Continuation continuation = nullptr;
};

// One event: reading it hands out the Signal of (signal, owner), where the
// owner is 0 for a service and the reference's id otherwise.
struct EventRow {
    const char* name;
    int signal;
};

struct InstanceKind {
    int kind;
    std::span<const MemberRow> members;
    std::span<const MethodRow> methods;
    std::span<const EventRow> events;
    // Raises when the object is gone; reads call it before the rows.
    void (*resolve)(lua_State* L, const script::Ref& self) = nullptr;
    // Every getter a read reaches through MemberSlot::own raises for a gone
    // object itself, so a constant-key read straight to one skips `resolve`.
    bool gettersResolve = false;
    // Runs before every write, whatever the key (a gone object raises there
    // even for keys the kind doesn't have).
    void (*beforeSet)(lua_State* L, RuntimeCore* runtime, const script::Ref& self) = nullptr;
    // Tells the host about a write to a row marked kAnnounced.
    void (*announce)(RuntimeCore* runtime, const script::Ref& self) = nullptr;
    // The class a refused write names in "<key> is not a settable property
    // of <class>"; null: "cannot set <key> on <ClassName>".
    const char* settableClass = nullptr;
    // Values rather than instances (EnumItem, InputObject): only their own
    // rows, no Name, Parent or children.
    bool valueOnly = false;

    // What the object tree asks of the kind. Every kind states each of these
    // (tests/script/instance_kinds_test.cpp checks), so the tree never
    // switches on kinds.
    //
    // The class name; for a kind whose class depends on the object
    // (`classOf`), what a gone object reads as.
    const char* className = nullptr;
    // Name, as Name and tostring read it.
    std::string (*name)(const RuntimeCore& runtime, const script::Ref& self) = nullptr;
    // Sets `parent` and returns true, or returns false for none (nil).
    bool (*parent)(const RuntimeCore& runtime, const script::Ref& self, script::Ref& parent) = nullptr;
    // Appends the children in child order.
    void (*children)(const RuntimeCore& runtime, const script::Ref& self, std::vector<script::Ref>& out) = nullptr;
    // Whether the object is also one of the class, besides its own class and
    // Instance.
    bool (*isA)(const RuntimeCore& runtime, const script::Ref& self, const std::string& className) = nullptr;
    // Whether a script-created object of the class may be parented to it.
    bool (*acceptsObject)(const std::string& className) = nullptr;
    // A Tool parented here is held by the player whose id the reference
    // carries.
    bool holdsTools = false;
    // The reference's id is a player's, and what is parented to it goes
    // when the player leaves.
    bool ofPlayer = false;

    // What only some kinds have (null: the kind hasn't).
    //
    // The class name of one object.
    std::string (*classOf)(const RuntimeCore& runtime, const script::Ref& self) = nullptr;
    // The step up that a move must not close into a loop (false: none):
    // only kinds whose Parent scripts can set have one; a walk up the tree
    // ends at any other.
    bool (*moveParent)(const RuntimeCore& runtime, const script::Ref& self, script::Ref& parent) = nullptr;
    // Members looked up by the object's class instead of by the rows (see
    // pushObjectMember and setObjectMember).
    bool (*readByClass)(lua_State* L, RuntimeCore* runtime, const script::Ref& self, const std::string& key) = nullptr;
    void (*writeByClass)(lua_State* L, RuntimeCore* runtime, int index, const MemberKey& key) = nullptr;
    // A lookup by name that found no child may still find something.
    bool (*missingChild)(RuntimeCore* runtime, const std::string& name, script::Ref& found) = nullptr;
    // Clone (pushes the copy) and Destroy; without them the method raises.
    int (*clone)(lua_State* L, RuntimeCore* runtime, const script::Ref& self) = nullptr;
    // Destroy walks with the index its caller made (subtree_index.h).
    void (*destroy)(RuntimeCore* runtime, const script::Ref& self, SubtreeIndex& tree) = nullptr;
    // Pushes what tostring gives, when that isn't the name.
    void (*pushText)(lua_State* L, const script::Ref& self) = nullptr;
    // Tweens may move its members.
    bool tweenable = false;
};

// One past the largest script::RefKind.
constexpr int kKindCount = script::EnumItem + 1;

// The descriptor of a kind, by one array index; a number that is no kind
// gets the descriptor of kind Instance (a parent that is none).
const InstanceKind& kindOf(int kind);

// Hooks many kinds share.
std::string nameIsClassName(const RuntimeCore& runtime, const script::Ref& self);
bool noParent(const RuntimeCore& runtime, const script::Ref& self, script::Ref& parent);
bool dataModelParent(const RuntimeCore& runtime, const script::Ref& self, script::Ref& parent);
void noChildren(const RuntimeCore& runtime, const script::Ref& self, std::vector<script::Ref>& out);
void childObjects(const RuntimeCore& runtime, const script::Ref& self, std::vector<script::Ref>& out);
bool noOtherClass(const RuntimeCore& runtime, const script::Ref& self, const std::string& className);
bool acceptsAnyObject(const std::string& className);
bool acceptsNoObject(const std::string& className);

// The members every instance has (instanceKind(), not a kind of its own),
// and the descriptor of each kind, from the file named after it. The list in
// kind_dispatch.cpp (kindsWithRows) names each of these once: a new kind is
// its file and one row there. kind_dispatch.h indexes them by kind and by
// member name.
const InstanceKind& instanceKind();
const InstanceKind& noInstanceKind();
const InstanceKind& enumItemKind();
const InstanceKind& inputObjectKind();
const InstanceKind& partKind();
const InstanceKind& playerKind();
const InstanceKind& playerGuiKind();
const InstanceKind& backpackKind();
const InstanceKind& characterKind();
const InstanceKind& humanoidKind();
const InstanceKind& rootPartKind();
const InstanceKind& scriptKind();
const InstanceKind& objectKind();
const InstanceKind& tweenKind();
const InstanceKind& signalKind();
const InstanceKind& connectionKind();
std::span<const InstanceKind> serviceKinds();

// Fills the registry metatable "Instance" that every object reference
// carries: member lookup, assignment, equality and text.
void registerInstanceMetatable(lua_State* L);

// Script-created objects: their members depend on their class. The getter
// pushes the member and returns true, or returns false when the class has no
// such key; the setter takes the value at stack slot 3 or raises. Both raise
// "instance has been destroyed" for a destroyed object, except for reading
// Destroy, which is harmless to call again.
bool pushObjectMember(lua_State* L, RuntimeCore* runtime, const script::Ref& ref, const std::string& key);
void setObjectMember(lua_State* L, RuntimeCore* runtime, int objectIndex, const MemberKey& key);
// Every name the object classes' rows know, for the member atoms.
std::vector<const char*> objectMemberNames();
// Every method objects hand out by class, as their reads push them.
std::vector<NativeMethod> objectMethods();
// The methods the runtime calls on scripts' values itself (a tween's move).
std::vector<NativeMethod> tweenHostMethods();

//-----------------------------------------------------------------------------
// [SECTION] Limits and names
//-----------------------------------------------------------------------------

// The most parts scripts may bring the world to, and the most objects a
// runtime keeps (destroyed ones included).
constexpr int kScriptPartLimit = 480;
constexpr int kObjectLimit = 4096;

// Names longer than this are cut to it, byte-wise.
constexpr size_t kNameBytes = 63;

// The PartType item a part shape reads as.
std::string partTypeName(PartShape shape);

// Instance.new(className [, parent]).
int newInstance(lua_State* L);
// The classes it makes as objects.
std::span<const char* const> creatableObjectClasses();

//-----------------------------------------------------------------------------
// [SECTION] Resolving references
//-----------------------------------------------------------------------------

// The object a reference names, or a script error when it is gone:
// "instance has been destroyed", "part no longer exists" (a part out of the
// world still resolves), "player has left the game".
InstanceRecord& recordOf(lua_State* L, int objectIndex);
Part& partOf(lua_State* L, int partIndex);
PlayerInfo& playerOf(lua_State* L, int playerId);

//-----------------------------------------------------------------------------
// [SECTION] Shared methods and moves
//-----------------------------------------------------------------------------

// Methods several kinds share, called with method syntax (the receiver is
// argument 1).
// Every instance: the tree.
int findFirstChild(lua_State* L);
int findFirstChildOfClass(lua_State* L);
int getChildren(lua_State* L);
int instanceIsA(lua_State* L);
// Parts and script-created objects; any other receiver raises
// "<ClassName> cannot be cloned" / "cannot be destroyed".
int cloneInstance(lua_State* L);
int destroyInstance(lua_State* L);
// The Part and object kinds' Clone: pushes the copy.
int pushPartClone(lua_State* L, RuntimeCore* runtime, const script::Ref& self);
int pushObjectClone(lua_State* L, RuntimeCore* runtime, const script::Ref& self);
// Players:GetPlayers(), or Team:GetPlayers() for the players on that team.
int getPlayers(lua_State* L);
// Sound:Play() and Sound:Stop() on a Sound object, and
// SoundService:PlayLocalSound(sound), which plays a Sound untracked on the
// client only.
int soundPlay(lua_State* L);
int soundStop(lua_State* L);
int playLocalSound(lua_State* L);
// TweenService:Create(target, tweenInfo, goals): a stopped Tween of a part or
// a script-created object.
int createTween(lua_State* L);

// Puts a player's character at a position. Only a server runtime may: the
// server would undo a client's move, so a client runtime raises instead.
void moveCharacter(lua_State* L, RuntimeCore* runtime, int playerId, const glm::vec3& position);

// Moves a Tool to a new parent (kind Instance: none). A tool moving into a
// character Model is equipped: whatever that character held goes back to its
// Backpack first, since a character holds one tool at a time. Fires
// Unequipped and Equipped as the tool leaves and enters a character, and
// tells the toolChanged slot about the old and the new holder.
void moveTool(RuntimeCore* runtime, int toolIndex, const script::Ref& newParent);

// Pushes the Parent of any reference, or nil.
void pushParent(lua_State* L, RuntimeCore* runtime, const script::Ref& ref);
// The two setters of Parent; the new parent is the value at stack slot
// `valueIndex` (a reference, nil or nothing).
void setPartParent(lua_State* L, RuntimeCore* runtime, int partIndex, int valueIndex);
void setObjectParent(lua_State* L, RuntimeCore* runtime, int objectIndex, int valueIndex);

// Whether any signal's list still holds the connection.
bool connectionExists(const RuntimeCore& runtime, int connectionId);
