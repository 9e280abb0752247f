// The script datatypes as Luau values.
//
// [SECTION] Registration
// [SECTION] Values on the stack
// [SECTION] Members
// [SECTION] Component text
// [SECTION] Interpolation
#include "script/datatypes.h"

#include "script/cframe_math.h"
#include "script/enums.h"
#include "script/kind_dispatch.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/tween_info.h"

#include <lua.h>
#include <lualib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Registration
//-----------------------------------------------------------------------------

namespace {

// A type name with a function that fills the table on top of the stack, either a metatable or a
// constructor table.
struct DatatypeRegistration {
    const char* name;
    void (*add)(lua_State* L);
};

// A type with values of its own tag, read through its member rows.
struct TaggedType {
    const char* name;
    // The userdata tag that values of this type are created with; it also picks the type's slot
    // among the member indexes.
    int tag;
    void (*add)(lua_State* L);
    // Returns the type's member rows; a row with a method is pushed as a method, and the others
    // push a value read from the userdata.
    std::span<const DatatypeMember> (*members)();
};

// Metatables first (in this order, so a constructor table's constants find
// theirs), then the global constructor tables.
const TaggedType kTaggedTypes[] = {
    {"Vector3", kVector3Tag, addVector3Metamethods, vector3Members},
    {"Vector2", kVector2Tag, addVector2Metamethods, vector2Members},
    {"Color3", kColor3Tag, addColor3Metamethods, color3Members},
    {"CFrame", kCFrameTag, addCFrameMetamethods, cframeMembers},
    {"UDim2", kUDim2Tag, addUDim2Metamethods, udim2Members},
    {"UDim", kUDimTag, addUDimMetamethods, udimMembers},
};

// TweenInfo keeps an untagged userdata found by its registry metatable.
const DatatypeRegistration kUntaggedMetatables[] = {
    {"TweenInfo", addTweenInfoMetamethods},
};

// Each entry becomes a global table named for the type, filled by its add function.
const DatatypeRegistration kConstructorTables[] = {
    {"UDim", addUDimConstructors},
    {"Vector3", addVector3Constructors},
    {"Vector2", addVector2Constructors},
    {"Color3", addColor3Constructors},
    {"CFrame", addCFrameConstructors},
    {"UDim2", addUDim2Constructors},
    {"TweenInfo", addTweenInfoConstructors},
};

constexpr int kFirstTag = kVector3Tag;
// Tags are treated as consecutive slots starting at kVector3Tag: tag kVector3Tag + 2 uses slot 2.
constexpr int kTagCount = kLastDatatypeTag - kVector3Tag + 1;

// One type's member rows by atom.
struct MemberIndex {
    const char* typeName = nullptr;
    std::span<const DatatypeMember> members;
    // Rows are stored as int8_t, so a type can index at most 127 rows.
    std::vector<int8_t> positions; // by atom: the row, or -1

    const DatatypeMember* find(int atom) const
    {
        // A negative atom, an atom past the vector, or an atom whose slot is -1 means the type has
        // no such member.
        if (atom < 0 || size_t(atom) >= positions.size() || positions[size_t(atom)] < 0)
            return nullptr;
        return &members[size_t(positions[size_t(atom)])];
    }
};

// Made once from the rows, which never change; the first row of a name wins.
const std::array<MemberIndex, kTagCount>& memberIndexes()
{
    // A function-local static is built once, on first use, and is thread-safe under C++11.
    static const std::array<MemberIndex, kTagCount> indexes = [] {
        std::array<MemberIndex, kTagCount> made;
        for (const TaggedType& type : kTaggedTypes) {
            MemberIndex& index = made[size_t(type.tag - kFirstTag)];
            index.typeName = type.name;
            index.members = type.members();
            for (size_t row = 0; row < index.members.size(); ++row) {
                const char* name = index.members[row].name;
                // A name that maps to kNoMemberAtom gets no slot, so find can't reach that row.
                const int atom = memberAtom(nullptr, name, std::strlen(name));
                if (atom == kNoMemberAtom)
                    continue;
                if (size_t(atom) >= index.positions.size())
                    index.positions.resize(size_t(atom) + 1, -1);
                // Only the first row with an atom keeps its slot. "R" and "r" are different atoms,
                // so each has its own row.
                if (index.positions[size_t(atom)] < 0)
                    index.positions[size_t(atom)] = int8_t(row);
            }
        }
        return made;
    }();
    return indexes;
}

const MemberIndex* memberIndexOf(int tag)
{
    // Tags outside the datatype range, such as TweenInfo's untagged userdata, have no index.
    if (tag < kFirstTag || tag >= kFirstTag + kTagCount)
        return nullptr;
    return &memberIndexes()[size_t(tag - kFirstTag)];
}

// Method rows push a callable through pushMethod; value rows call push with the userdata's memory.
// An unknown key raises, for example "X is not a valid member of Color3".
void pushMember(lua_State* L, const MemberIndex& index, const void* self, int atom, const char* key)
{
    if (const DatatypeMember* member = index.find(atom)) {
        if (member->method)
            pushMethod(L, member->method, member->name);
        else
            member->push(L, self);
        return;
    }
    luaL_error(L, "%s is not a valid member of %s", key, index.typeName);
}

// Luau calls this instead of __index for a constant key: the same stack and
// frame, without the call.
void directIndex(lua_State* L, void* data, int atom, uint16_t*, int tag)
{
    // Registered only for tags in kTaggedTypes, so memberIndexOf finds a slot here. The key text
    // is used only in the error message.
    pushMember(L, *memberIndexOf(tag), data, atom, lua_tostring(L, 2));
}

// Enum.<Type>.<Item>: read-only tables of EnumItem references.
void registerEnumTable(lua_State* L)
{
    lua_newtable(L);
    for (int type = 0; type < kEnumTypeCount; ++type) {
        const std::vector<std::string>& items = enumItems(type);
        // Sized ahead for its items, which are keyed by item name.
        lua_createtable(L, 0, int(items.size()));
        for (int item = 0; item < int(items.size()); ++item) {
            pushEnumItem(L, type, item);
            lua_setfield(L, -2, items[item].c_str());
        }
        // Read-only, so scripts can't add or replace items of an enum type.
        lua_setreadonly(L, -1, true);
        lua_setfield(L, -2, enumTypeName(type).c_str());
    }
    lua_setglobal(L, "Enum");
}

} // namespace

// The order matters. Tagged metatables come first, so each tag has its metatable before any
// constructor table's constants are pushed. Then come the untagged metatables, then the global
// constructor tables, then Enum.
void registerDatatypes(lua_State* L)
{
    for (const TaggedType& type : kTaggedTypes) {
        newDatatypeMetatable(L, type.name);
        type.add(L);
        // Pops the metatable and binds it to the tag, so lua_newuserdatataggedwithmetatable
        // attaches it to each new value.
        lua_setuserdatametatable(L, type.tag);
        // Lets Luau read a constant member key through directIndex without calling __index.
        lua_registeruserdatadirectaccess(L, type.tag, directIndex, nullptr, nullptr);
    }
    for (const DatatypeRegistration& type : kUntaggedMetatables) {
        newDatatypeMetatable(L, type.name);
        type.add(L);
        // luaL_newmetatable has already stored the table in the registry, so the stack copy can
        // go.
        lua_pop(L, 1);
    }
    for (const DatatypeRegistration& type : kConstructorTables) {
        lua_newtable(L);
        type.add(L);
        lua_setglobal(L, type.name);
    }
    registerEnumTable(L);
}

//-----------------------------------------------------------------------------
// [SECTION] Values on the stack
//-----------------------------------------------------------------------------

namespace {

template <typename T>
void pushDatatype(lua_State* L, const T& value, int tag)
{
    // This call allocates the value and sets the tag's metatable in one step; registerDatatypes
    // must have run first.
    void* data = lua_newuserdatataggedwithmetatable(L, sizeof(T), tag);
    std::memcpy(data, &value, sizeof(T));
}

template <typename T>
T checkDatatype(lua_State* L, int index, int tag, const char* typeName)
{
    // Null for a value that isn't userdata or has another tag, which turns into the argument-type
    // error.
    const void* data = lua_touserdatatagged(L, index, tag);
    if (!data)
        luaL_typeerror(L, index, typeName);
    return datatypeValue<T>(data);
}

} // namespace

void pushVector3(lua_State* L, const glm::vec3& v)
{
    pushDatatype(L, v, kVector3Tag);
}

void pushVector2(lua_State* L, const Vector2& v)
{
    pushDatatype(L, v, kVector2Tag);
}

void pushColor3(lua_State* L, const Color3& c)
{
    pushDatatype(L, c, kColor3Tag);
}

void pushUDim(lua_State* L, float scale, float offset)
{
    pushDatatype(L, UDim {scale, offset}, kUDimTag);
}

void pushUDim(lua_State* L, const UDim& u)
{
    pushDatatype(L, u, kUDimTag);
}

void pushUDim2(lua_State* L, const UDim2& u)
{
    pushDatatype(L, u, kUDim2Tag);
}

void pushCFrame(lua_State* L, const CFrame& cf)
{
    pushDatatype(L, cf, kCFrameTag);
}

glm::vec3 checkVector3(lua_State* L, int index)
{
    return checkDatatype<glm::vec3>(L, index, kVector3Tag, "Vector3");
}

Vector2 checkVector2(lua_State* L, int index)
{
    return checkDatatype<Vector2>(L, index, kVector2Tag, "Vector2");
}

Color3 checkColor3(lua_State* L, int index)
{
    return checkDatatype<Color3>(L, index, kColor3Tag, "Color3");
}

UDim checkUDim(lua_State* L, int index)
{
    return checkDatatype<UDim>(L, index, kUDimTag, "UDim");
}

UDim2 checkUDim2(lua_State* L, int index)
{
    return checkDatatype<UDim2>(L, index, kUDim2Tag, "UDim2");
}

CFrame checkCFrame(lua_State* L, int index)
{
    return checkDatatype<CFrame>(L, index, kCFrameTag, "CFrame");
}

bool isDatatype(lua_State* L, int index, int tag)
{
    // Tests the tag only, without raising and without copying the value.
    return lua_touserdatatagged(L, index, tag) != nullptr;
}

float optComponent(lua_State* L, int index)
{
    return float(luaL_optnumber(L, index, 0.0));
}

void newDatatypeMetatable(lua_State* L, const char* typeName)
{
    luaL_newmetatable(L, typeName);
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__type");
    lua_pushstring(L, "The metatable is locked");
    lua_setfield(L, -2, "__metatable");
}

//-----------------------------------------------------------------------------
// [SECTION] Members
//-----------------------------------------------------------------------------

std::vector<const char*> datatypeMemberNames()
{
    // One entry per row across every type, so "R" and "r" both appear, and a name shared between
    // types appears once per type.
    std::vector<const char*> names;
    for (const TaggedType& type : kTaggedTypes)
        for (const DatatypeMember& member : type.members())
            names.push_back(member.name);
    return names;
}

std::vector<NativeMethod> datatypeMethods()
{
    // Value rows are left out; only rows with a native method are listed.
    std::vector<NativeMethod> methods;
    for (const TaggedType& type : kTaggedTypes)
        for (const DatatypeMember& member : type.members())
            if (member.method)
                methods.push_back({member.method, member.name});
    return methods;
}

int datatypeIndex(lua_State* L)
{
    // A first argument with a tag outside the datatype range has no index and gets a type error
    // naming "datatype".
    const MemberIndex* index = memberIndexOf(lua_userdatatag(L, 1));
    if (!index)
        luaL_typeerror(L, 1, "datatype");
    const MemberKey key = checkMemberKey(L, 2);
    // The key's atom picks the row; its text only names the key in an error.
    pushMember(L, *index, lua_touserdata(L, 1), key.atom, key.text);
    return 1;
}

//-----------------------------------------------------------------------------
// [SECTION] Component text
//-----------------------------------------------------------------------------

void pushComponentText(lua_State* L, const char* pattern, std::initializer_list<float> components)
{
    std::string text;
    auto next = components.begin();
    for (const char* c = pattern; *c; ++c) {
        // Characters other than '%' are copied as they are; a '%' with no component left stays
        // literal, and unused components are dropped.
        if (*c != '%' || next == components.end()) {
            text += *c;
            continue;
        }
        char number[32];
        std::snprintf(number, sizeof(number), "%g", double(*next++));
        text += number;
    }
    pushText(L, text);
}

//-----------------------------------------------------------------------------
// [SECTION] Interpolation
//-----------------------------------------------------------------------------

namespace {

bool both(lua_State* L, int a, int b, int tag)
{
    // A mixed pair, such as a Vector3 with a Color3, doesn't blend.
    return isDatatype(L, a, tag) && isDatatype(L, b, tag);
}

template <typename T>
T blend(const T& from, const T& to, float alpha)
{
    // Alpha is not clamped, so 1.5 extrapolates past `to`; T needs float * and +.
    return from * (1.0f - alpha) + to * alpha;
}

// Calls `use` with the blend of two values of one datatype and its tag;
// false when the pair has none.
template <typename Use>
bool withBlend(lua_State* L, int from, int to, float alpha, Use use)
{
    // A userdata has one tag, so at most one branch can match.
    if (both(L, from, to, kVector3Tag)) {
        use(blend(checkVector3(L, from), checkVector3(L, to), alpha), kVector3Tag);
    } else if (both(L, from, to, kColor3Tag)) {
        Color3 a = checkColor3(L, from), b = checkColor3(L, to);
        use(Color3 {blend(a.r, b.r, alpha), blend(a.g, b.g, alpha), blend(a.b, b.b, alpha)}, kColor3Tag);
    } else if (both(L, from, to, kVector2Tag)) {
        Vector2 a = checkVector2(L, from), b = checkVector2(L, to);
        use(Vector2 {blend(a.x, b.x, alpha), blend(a.y, b.y, alpha)}, kVector2Tag);
    } else if (both(L, from, to, kUDim2Tag)) {
        // UDim2 and CFrame use their own lerp functions; CFrame's blend comes from cframeLerp
        // rather than blending the matrix entries.
        use(lerpUDim2(checkUDim2(L, from), checkUDim2(L, to), alpha), kUDim2Tag);
    } else if (both(L, from, to, kUDimTag)) {
        UDim a = checkUDim(L, from), b = checkUDim(L, to);
        use(UDim {a.scale + (b.scale - a.scale) * alpha, a.offset + (b.offset - a.offset) * alpha}, kUDimTag);
    } else if (both(L, from, to, kCFrameTag)) {
        use(cframeLerp(checkCFrame(L, from), checkCFrame(L, to), alpha), kCFrameTag);
    } else {
        // Nothing has been pushed when this returns false.
        return false;
    }
    return true;
}

// Numbers blend without a value of their own.
bool pushNumberBlend(lua_State* L, int from, int to, float alpha)
{
    // The check uses lua_type, so a string such as "5" doesn't count as a number here.
    if (lua_type(L, from) != LUA_TNUMBER || lua_type(L, to) != LUA_TNUMBER)
        return false;
    double a = lua_tonumber(L, from);
    // Computed in double: from 10 to 20 with alpha 0.25 gives 12.5.
    lua_pushnumber(L, a + (lua_tonumber(L, to) - a) * alpha);
    return true;
}

} // namespace

bool lerpValues(lua_State* L, int fromIndex, int toIndex, float alpha)
{
    // Later pushes move the top, so the slots are pinned first.
    int from = lua_absindex(L, fromIndex);
    int to = lua_absindex(L, toIndex);
    // Numbers are tried first. False means the pair is mixed or of an unsupported type, and
    // nothing was pushed.
    return pushNumberBlend(L, from, to, alpha) ||
           withBlend(L, from, to, alpha, [L](const auto& value, int tag) { pushDatatype(L, value, tag); });
}

BlendTargets makeBlendTargets(lua_State* L)
{
    // Makes one preallocated value per datatype and keeps each one with lua_ref, so lerpValuesInto
    // can overwrite them instead of allocating.
    BlendTargets targets {};
    pushVector3(L, glm::vec3(0.0f));
    pushVector2(L, Vector2 {});
    pushColor3(L, Color3 {});
    pushCFrame(L, CFrame {});
    pushUDim2(L, UDim2 {});
    pushUDim(L, UDim {});
    // The loop pops kDatatypeCount values, which has to equal the six pushes above; otherwise refs
    // are taken from the wrong stack entries.
    for (int i = kDatatypeCount - 1; i >= 0; --i) {
        // The slot comes from the value's own tag, so the push order doesn't need to follow tag
        // order.
        targets[size_t(lua_userdatatag(L, -1) - kVector3Tag)] = lua_ref(L, -1);
        lua_pop(L, 1);
    }
    return targets;
}

// Each call for a type pushes the same shared userdata with new bytes written in. A result the
// caller keeps changes on the next call for that type, so it has to be used or copied first.
// Numbers still blend into fresh values.
bool lerpValuesInto(lua_State* L, int fromIndex, int toIndex, float alpha, const BlendTargets& targets)
{
    int from = lua_absindex(L, fromIndex);
    int to = lua_absindex(L, toIndex);
    return pushNumberBlend(L, from, to, alpha) ||
           withBlend(L, from, to, alpha, [&](const auto& value, int tag) {
               lua_getref(L, targets[size_t(tag - kVector3Tag)]);
               // Writes the blended bytes into the existing userdata; no new value is allocated.
               std::memcpy(lua_touserdatatagged(L, -1, tag), &value, sizeof(value));
           });
}
