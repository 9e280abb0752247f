#pragma once

// The value behind every object a script holds. A reference names its object
// by kind and one or two numbers; it owns nothing and keeps nothing alive, so
// whether the object still exists is decided each time the reference is used.
namespace script {

enum RefKind : int {
    Instance = 0, // what a record's parent holds when it has none; never handed to scripts
    DataModel = 1,
    Workspace = 2,
    Players = 3,
    Chat = 4,
    ReplicatedStorage = 5,
    RunService = 6,
    UserInputService = 7,
    TweenService = 8,
    Debris = 9,
    DataStoreService = 10,
    Teams = 11,
    StarterPack = 12,
    SoundService = 13,
    Part = 14,         // id: index in the world's parts
    Player = 15,       // id: player id
    Character = 16,    // id: player id
    Humanoid = 17,     // id: player id
    RootPart = 18,     // id: player id
    PlayerGui = 19,    // id: player id
    Backpack = 20,     // id: player id
    Script = 21,       // id: index in the runtime's scripts
    Object = 22,       // id: index in the runtime's objects
    Tween = 23,        // id: the tween's number in the runtime's tweens
    DataStore = 24,    // id: index in the runtime's data store names
    Signal = 25,       // id: owning object, sub: signal id
    Connection = 26,   // id: connection id
    InputObject = 27,  // id: KeyCode item, sub: UserInputType item
    EnumItem = 28,     // id: item value, sub: enum type
};

constexpr bool isServiceKind(int kind)
{
    return kind >= Workspace && kind <= SoundService;
}

struct Ref {
    int kind = Instance;
    int id = 0;
    int sub = 0;

    // The same object exactly when all three numbers are equal.
    bool operator==(const Ref&) const = default;
};

static_assert(sizeof(Ref) == 12);

} // namespace script
