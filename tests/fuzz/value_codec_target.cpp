// Remote event payloads, invoke replies and stored values as a server sends
// them: decoded in a real client runtime. Whatever decodes must encode again,
// in both modes that can hold it, and decode to the same values.
#include "fuzz_check.h"

#include "script/runtime_core.h"
#include "script/value_codec.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lua.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace {

// Parts 0 and 1 travel as network ids 100 and 101; player 7 is known.
struct CodecWorld {
    std::deque<Part> parts;
    PhysicsWorld physics;
    std::unique_ptr<ScriptRuntime> runtime;

    CodecWorld()
    {
        physics.init();
        for (const char* name : {"Brick", "Other"}) {
            Part part;
            part.name = name;
            parts.push_back(part);
            physics.addPart(&parts.back());
        }
        ScriptCallbacks callbacks;
        callbacks.toNetworkId = [](int partIndex) { return partIndex < 2 ? partIndex + 100 : -1; };
        callbacks.fromNetworkId = [](int networkId) { return networkId == 100 || networkId == 101 ? networkId - 100 : -1; };
        runtime = std::make_unique<ScriptRuntime>(parts, physics, callbacks, ScriptSide::Client, 1);
        runtime->playerAdded(7, "Seven", 70);
    }
};

bool sameValue(lua_State* L, int a, int b);

// Same pairs both ways: every key of one finds an equal value in the other,
// and both hold as many pairs.
bool sameTable(lua_State* L, int a, int b)
{
    int pairsA = 0;
    int pairsB = 0;
    lua_pushnil(L);
    while (lua_next(L, a)) {
        ++pairsA;
        lua_pushvalue(L, -2);
        lua_rawget(L, b);
        bool same = sameValue(L, lua_gettop(L) - 1, lua_gettop(L));
        lua_pop(L, 2);
        if (!same) {
            lua_pop(L, 1);
            return false;
        }
    }
    lua_pushnil(L);
    while (lua_next(L, b)) {
        ++pairsB;
        lua_pop(L, 1);
    }
    return pairsA == pairsB;
}

bool sameValue(lua_State* L, int a, int b)
{
    a = lua_absindex(L, a);
    b = lua_absindex(L, b);
    lua_checkstack(L, 8);
    if (lua_type(L, a) != lua_type(L, b))
        return false;
    switch (lua_type(L, a)) {
    case LUA_TNUMBER: {
        // The bits, so NaN and negative zero count too.
        double x = lua_tonumber(L, a);
        double y = lua_tonumber(L, b);
        return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    case LUA_TTABLE:
        return sameTable(L, a, b);
    case LUA_TUSERDATA: {
        // Same kind (metatable) and same bytes.
        int size = lua_objlen(L, a);
        if (size != lua_objlen(L, b) || std::memcmp(lua_touserdata(L, a), lua_touserdata(L, b), size_t(size)) != 0)
            return false;
        lua_getmetatable(L, a);
        lua_getmetatable(L, b);
        bool same = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        return same;
    }
    default:
        return lua_rawequal(L, a, b) != 0;
    }
}

// Encodes the `count` values from `first` and checks they decode to equal
// values; false when this mode refused to encode them.
bool roundTrips(lua_State* L, RuntimeCore* runtime, int first, int count, bool network)
{
    std::string encoded;
    if (!writeValues(L, first, first + count - 1, runtime, encoded, network))
        return false;
    int top = lua_gettop(L);
    int again = readValues(L, encoded, runtime);
    FUZZ_CHECK(again == count);
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(sameValue(L, first + i, top + 1 + i));
    lua_settop(L, top);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CodecWorld world;
    RuntimeCore* runtime = &world.runtime->core();
    const std::string payload(reinterpret_cast<const char*>(data), size);
    runtime->hostCall("fuzzing the value codec", [&](lua_State* L) {
        int top = lua_gettop(L);
        int count = readValues(L, payload, runtime);
        if (count < 0) {
            FUZZ_CHECK(lua_gettop(L) == top); // a refused payload leaves nothing behind
            return;
        }
        FUZZ_CHECK(lua_gettop(L) == top + count);
        // Everything the decoder accepts is within the limits the encoder
        // keeps, so network mode must take it back.
        FUZZ_CHECK(roundTrips(L, runtime, top + 1, count, true));
        // Stores refuse objects but must give back whatever they take.
        roundTrips(L, runtime, top + 1, count, false);
        lua_settop(L, top);
    });
    return 0;
}
