/*
 * Gives every member, method and event name a small integer atom, then builds one slot table per
 * instance kind so that a lookup is an array index by atom rather than a search through rows.
 * Names come from every kind's rows, the datatype member names and the object member names. Each
 * kind gets a KindDispatch with one MemberSlot per atom. The Instance kind's table is kept apart
 * and used to fill the "first" and "own" getter slots of every other table. memberAtom,
 * checkMemberKey and namecallKey turn names into these atoms, and the remaining functions hand out
 * the tables and descriptors.
 */
#include "script/kind_dispatch.h"

#include "script/datatypes.h"

#include <lualib.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace {

// Every kind's descriptor, once each, and the members every instance has:
// the one list a new kind joins.
std::vector<const InstanceKind*> kindsWithRows()
{
    std::vector<const InstanceKind*> kinds = {
        &instanceKind(),
        &noInstanceKind(),
        &partKind(),
        &playerKind(),
        &playerGuiKind(),
        &backpackKind(),
        &characterKind(),
        &humanoidKind(),
        &rootPartKind(),
        &scriptKind(),
        &objectKind(),
        &tweenKind(),
        &signalKind(),
        &connectionKind(),
        &enumItemKind(),
        &inputObjectKind(),
    };
    for (const InstanceKind& kind : serviceKinds())
        kinds.push_back(&kind);
    return kinds;
}

struct Dispatch {
    // The names point into the rows, which live as long as the program.
    std::unordered_map<std::string_view, int16_t> atoms;
    // unique_ptr keeps each table at a fixed address while the vector grows, which the raw
    // pointers in instance and byKind depend on.
    std::vector<std::unique_ptr<KindDispatch>> tables;
    const KindDispatch* instance = nullptr;
    KindTables byKind {};
    // Filled for every kind (each kind's table holds it as well, but this is
    // one load less on the tree's paths).
    std::array<const InstanceKind*, kKindCount> descriptors {};

    Dispatch()
    {
        const std::vector<const InstanceKind*> kinds = kindsWithRows();
        // The size is read before insertion and emplace ignores a name already present, so atoms
        // stay dense from 0: a second "Name" keeps the atom it got the first time.
        auto name = [this](const char* text) { atoms.emplace(text, int16_t(atoms.size())); };
        for (const InstanceKind* kind : kinds) {
            for (const MemberRow& row : kind->members)
                name(row.name);
            for (const MethodRow& row : kind->methods)
                name(row.name);
            for (const EventRow& row : kind->events)
                name(row.name);
        }
        // The datatypes' members take the same atoms (datatypes.cpp), and
        // so do the members that objects find by class (objects.cpp).
        for (const char* text : datatypeMemberNames())
            name(text);
        for (const char* text : objectMemberNames())
            name(text);
        for (const InstanceKind* kind : kinds) {
            // Tables are built only after every name has an atom, so each has atoms.size() slots
            // and atomOf finds every row name.
            tables.push_back(std::make_unique<KindDispatch>(tableOf(*kind)));
            if (kind == &instanceKind())
                instance = tables.back().get();
            else
                byKind.at(size_t(kind->kind)) = tables.back().get();
        }
        // Runs after the loop above because fillFirstReads reads instance, which is set only
        // there.
        for (const std::unique_ptr<KindDispatch>& table : tables)
            fillFirstReads(*table);
        for (int kind = 0; kind < kKindCount; ++kind)
            descriptors[size_t(kind)] = byKind[size_t(kind)] ? &byKind[size_t(kind)]->kind : &noInstanceKind();
    }

    size_t atomOf(const char* text) const
    {
        return size_t(atoms.at(text));
    }

    void fillFirstReads(KindDispatch& table) const
    {
        if (table.kind.valueOnly)
            return;
        for (size_t atom = 0; atom < table.slots.size(); ++atom) {
            const MemberSlot& instanceSlot = instance->slots[atom];
            const MemberRow* every = instanceSlot.getter;
            MemberSlot& slot = table.slots[atom];
            // A kind's own getter wins only where Instance also has one; with no Instance getter,
            // first stays null even if the kind defines one.
            slot.first = every && slot.getter ? slot.getter : every;
            // own is set only for names Instance has no getter, method or event for, and never for
            // readByClass kinds.
            if (!instanceSlot.getter && !instanceSlot.method && !instanceSlot.event && !table.kind.readByClass)
                slot.own = slot.getter;
        }
    }

    KindDispatch tableOf(const InstanceKind& kind) const
    {
        KindDispatch table {kind, std::vector<MemberSlot>(atoms.size())};
        // Walked backwards so that the first row with a name is the one kept.
        for (auto row = kind.members.rbegin(); row != kind.members.rend(); ++row) {
            MemberSlot& slot = table.slots[atomOf(row->name)];
            slot.row = &*row;
            // row is set for every member row, but getter only for rows that have a get function.
            if (row->get)
                slot.getter = &*row;
        }
        for (auto row = kind.methods.rbegin(); row != kind.methods.rend(); ++row)
            table.slots[atomOf(row->name)].method = &*row;
        for (auto row = kind.events.rbegin(); row != kind.events.rend(); ++row)
            table.slots[atomOf(row->name)].event = &*row;
        return table;
    }
};

const Dispatch& dispatch()
{
    // Built on the first call and shared by every later call.
    static const Dispatch table;
    return table;
}

} // namespace

std::vector<NativeMethod> everyNativeMethod()
{
    std::vector<NativeMethod> methods;
    // As the Instance metatable pushes them (pushSlot).
    for (const InstanceKind* kind : kindsWithRows())
        for (const MethodRow& row : kind->methods)
            methods.push_back({row.function, row.debugName ? row.debugName : row.name, row.continuation});
    // The extra lists come after all kind methods, in this order.
    for (const std::vector<NativeMethod>& more : {objectMethods(), tweenHostMethods(), datatypeMethods()})
        methods.insert(methods.end(), more.begin(), more.end());
    return methods;
}

int16_t memberAtom(lua_State*, const char* name, size_t length)
{
    const Dispatch& table = dispatch();
    auto atom = table.atoms.find(std::string_view(name, length));
    // Unknown names map to kNoMemberAtom instead of throwing.
    return atom == table.atoms.end() ? int16_t(kNoMemberAtom) : atom->second;
}

MemberKey checkMemberKey(lua_State* L, int index)
{
    MemberKey key {nullptr, 0, kNoMemberAtom};
    key.text = lua_tolstringatom(L, index, &key.length, &key.atom);
    // A non-string key yields no text; luaL_checklstring raises an error for non-strings and
    // converts numbers to strings in place, so the second call can then read the atom of the
    // converted string.
    if (!key.text) {
        luaL_checklstring(L, index, nullptr);
        key.text = lua_tolstringatom(L, index, &key.length, &key.atom);
    }
    return key;
}

MemberKey namecallKey(lua_State* L)
{
    MemberKey key {nullptr, 0, kNoMemberAtom};
    key.text = lua_namecallatom(L, &key.atom);
    // With no namecall name, length stays 0 and atom stays kNoMemberAtom.
    if (key.text)
        key.length = std::strlen(key.text);
    return key;
}

const KindDispatch& instanceDispatch()
{
    return *dispatch().instance;
}

const KindTables& kindTables()
{
    return dispatch().byKind;
}

const InstanceKind& kindOf(int kind)
{
    const Dispatch& table = dispatch();
    // Out-of-range values such as -1 give noInstanceKind instead of indexing past the array.
    return kind >= 0 && kind < kKindCount ? *table.descriptors[size_t(kind)] : noInstanceKind();
}
