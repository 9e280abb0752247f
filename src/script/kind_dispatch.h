#pragma once

// Member names as Luau atoms, and each kind's rows indexed by them.
//
// Luau asks the embedder for a string's atom the first time one is wanted
// (lua_Callbacks::useratom) and keeps it in the interned string, so a key
// read again costs no hashing. Every name the kinds' rows know gets a small
// number here, and each kind gets a table from that number to its rows: the
// metamethods find a row with one array index instead of a string compare
// per row. The numbers are built once from the rows, which never change, so
// they are the same in every runtime.
#include "script/instance_kinds.h"

#include <lua.h>

#include <array>

#include <cstddef>
#include <cstdint>
#include <vector>

// The atom of a string that no row names. It is an atom all the same (not
// Luau's "none"), so that a read by a constant key such as `workspace.Baseplate`
// (a child's name) takes Luau's userdata direct access too, not the slower
// metamethod call; no kind has a slot under it.
constexpr int kNoMemberAtom = INT16_MAX;

// The useratom callback every runtime installs.
int16_t memberAtom(lua_State* L, const char* name, size_t length);

// The key of a member read or write: its text (zero-terminated by Luau) and
// atom.
struct MemberKey {
    const char* text;
    size_t length;
    int atom;
};

// The key at a stack slot: a string, or a number turned into one in place as
// luaL_checklstring does; anything else raises Luau's argument error.
MemberKey checkMemberKey(lua_State* L, int index);

// The name under which a method is called. Null when nothing is being called
// by method syntax.
MemberKey namecallKey(lua_State* L);

// What one kind has under one name, each the first row in table order.
struct MemberSlot {
    const MemberRow* getter = nullptr; // a member row with a getter: reads use it
    const MemberRow* row = nullptr;    // any member row: writes use it
    const MethodRow* method = nullptr;
    const EventRow* event = nullptr;
    // What a read of the kind finds before anything else: the member every
    // instance has under the name, read through the kind's own getter of it
    // where the kind has one (a Part's Name, from a cached string); null for
    // value-only kinds.
    const MemberRow* first = nullptr;
    // Where the kind's own getter is the first thing a read finds (nothing
    // every instance has takes the name, and the kind reads no key by class
    // name): the read resolves the reference and goes straight to it.
    const MemberRow* own = nullptr;
};

// One kind's rows by atom.
struct KindDispatch {
    const InstanceKind& kind;
    std::vector<MemberSlot> slots;

    const MemberSlot& slot(int atom) const
    {
        static const MemberSlot none;
        return atom >= 0 && size_t(atom) < slots.size() ? slots[size_t(atom)] : none;
    }
};

// Every method a read can hand a script or the runtime uses, once each: the
// kinds' rows, the object classes' and the runtime's own.
std::vector<NativeMethod> everyNativeMethod();

// The members, methods and events every instance has.
const KindDispatch& instanceDispatch();

// Every kind's table by kind number, null where a number has none.
using KindTables = std::array<const KindDispatch*, kKindCount>;
const KindTables& kindTables();

// The table of a kind, or null for a number that is no kind. Inline: every
// member read asks.
inline const KindDispatch* dispatchOf(int kind)
{
    static const KindTables& tables = kindTables();
    return unsigned(kind) < tables.size() ? tables[size_t(kind)] : nullptr;
}
