// The value list codec: its exact bytes, round trips, the limits on both
// sides and every kind of malformed payload.
#include "payload_bytes.h"

#include "script/runtime_core.h"
#include "script_fixture.h"

#include "script/value_codec.h"

#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <cmath>
#include <cstdlib>

using namespace std::string_literals;

namespace {

// Shows decoded values as type:text, tables with their pairs sorted.
const char* const kDescribe = R"(
    local function show(v)
        if type(v) == "table" then
            local keys = {}
            for k in v do table.insert(keys, k) end
            table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
            local parts = {}
            for _, k in keys do table.insert(parts, show(k) .. "=" .. show(v[k])) end
            return "{" .. table.concat(parts, ",") .. "}"
        end
        return typeof(v) .. ":" .. tostring(v)
    end
    local out = {}
    for i = 1, select("#", ...) do out[i] = show((select(i, ...))) end
    return table.concat(out, " ")
)";

// Parts 0 and 1 have network ids 100 and 101; part 2 is the client's own.
class ValueCodec : public ScriptFixture {
protected:
    // The parts get indices 0 to 2 in the order Brick, Other, Local. toNetworkId gives Brick 100,
    // Other 101 and Local −1 (no id). fromNetworkId maps any id of 100 or more back to index id −
    // 100, whether or not such a part exists.
    ValueCodec()
    {
        addPart("Brick");
        addPart("Other");
        addPart("Local");
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.toNetworkId = [](int partIndex) { return partIndex < 2 ? partIndex + 100 : -1; };
        callbacks.fromNetworkId = [](int networkId) { return networkId >= 100 ? networkId - 100 : -1; };
        rebuild(callbacks);
        // The first argument, 7, is the number the codec writes for this player under tag 11.
        runtime->playerAdded(7, "Seven", 70);
    }

    // Pops every thread that thread() left on the main stack, so they can be collected after the
    // test.
    ~ValueCodec() override { lua_settop(runtime->core().luaState, 0); }

    // A fresh thread of the runtime's state, left on the main stack until
    // the test ends.
    lua_State* thread()
    {
        // lua_newthread leaves the thread on the main stack, which keeps it from being collected
        // while in use. luaL_sandboxthread gives it its own globals table that reads through to
        // the shared one, so globals set by a chunk stay in this thread.
        lua_State* L = lua_newthread(runtime->core().luaState);
        luaL_sandboxthread(L);
        return L;
    }

    bool load(lua_State* L, const std::string& source)
    {
        size_t size = 0;
        // luau_compile returns bytecode even for a syntax error, with the error encoded so that
        // luau_load fails. The malloc'd buffer is freed once it is loaded.
        char* bytecode = luau_compile(source.data(), source.size(), nullptr, &size);
        int status = luau_load(L, "=codec", bytecode, size, 0);
        std::free(bytecode);
        return status == 0;
    }

    // Evaluates the values of a `return` list and encodes them.
    bool encode(const std::string& values, std::string& out, bool network = true)
    {
        lua_State* L = thread();
        // Prefixing return turns the list into a chunk whose results sit at stack slots 1 to top,
        // the range writeValues encodes; an empty list leaves top at 0.
        EXPECT_TRUE(load(L, "return " + values));
        EXPECT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), LUA_OK) << lua_tostring(L, -1);
        // network true is the network mode; false is the store mode tested further down.
        return writeValues(L, 1, lua_gettop(L), &runtime->core(), out, network);
    }

    std::string encoded(const std::string& values, bool network = true)
    {
        std::string out;
        // For lists that must encode; the list is printed if one fails.
        EXPECT_TRUE(encode(values, out, network)) << values;
        return out;
    }

    bool encodes(const std::string& values, bool network = true)
    {
        std::string out;
        // Only the success flag matters to the limit tests, so the bytes are dropped.
        return encode(values, out, network);
    }

    // The decoded values as text, or "refused" (checking the stack is
    // untouched then).
    std::string decode(const std::string& payload)
    {
        lua_State* L = thread();
        // The describe chunk sits at slot 1, so readValues pushes the decoded values after it,
        // ready to be its arguments.
        EXPECT_TRUE(load(L, kDescribe));
        int count = readValues(L, payload, &runtime->core());
        // A negative count is a refusal. The stack must then hold only the chunk, which shows that
        // no partly decoded values were left behind.
        if (count < 0) {
            EXPECT_EQ(lua_gettop(L), 1);
            return "refused";
        }
        EXPECT_EQ(lua_gettop(L), count + 1);
        // Calls describe with the count values as its varargs; it returns one string.
        EXPECT_EQ(lua_pcall(L, count, 1, 0), LUA_OK);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // The length is taken explicitly so that NUL bytes in decoded strings reach the result.
        return std::string(text, length);
    }

    std::string roundTrip(const std::string& values) { return decode(encoded(values)); }
};

struct LayoutCase {
    const char* values;
    std::string expected;
};

TEST_F(ValueCodec, EachValueHasItsByteLayout)
{
    // A payload starts with the value count in one byte, then a tag byte for each value. 0 is nil,
    // 1 false, 2 true, 3 a double, and 4 a string with a two-byte little-endian length. 5 to 9 are
    // runs of 3, 3, 2, 12 and 4 floats, 10 a part's network id and 11 a player's number in four
    // bytes. 12 is a table with a two-byte pair count, then keys and values, and 13 an enum byte
    // followed by the item's value in four bytes.
    const LayoutCase cases[] = {
        {"", bytes({0})},
        {"nil", bytes({1, 0})},
        {"false, true, nil", bytes({3, 1, 2, 0})},
        {"1.5", bytes({1, 3}) + doubleBytes(1.5)},
        {"'hi'", bytes({1, 4, 2, 0, 'h', 'i'})},
        {"''", bytes({1, 4, 0, 0})},
        {"Vector3.new(1, 2, -1)", bytes({1, 5}) + floatsBytes({1, 2, -1})},
        {"Color3.new(0, 0.5, 1)", bytes({1, 6}) + floatsBytes({0, 0.5f, 1})},
        {"Vector2.new(3, 4)", bytes({1, 7}) + floatsBytes({3, 4})},
        // Position, then the matrix column by column.
        {"CFrame.new(1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9)",
         bytes({1, 8}) + floatsBytes({1, 2, 3, 1, 4, 7, 2, 5, 8, 3, 6, 9})},
        {"UDim2.new(0.5, 10, 1, -4)", bytes({1, 9}) + floatsBytes({0.5f, 10, 1, -4})},
        {"workspace.Other", bytes({1, 10, 101, 0, 0, 0})},
        {"game.Players.Seven", bytes({1, 11, 7, 0, 0, 0})},
        {"{}", bytes({1, 12, 0, 0})},
        {"{true}", bytes({1, 12, 1, 0, 3}) + doubleBytes(1) + bytes({2})},
        {"{{}}", bytes({1, 12, 1, 0, 3}) + doubleBytes(1) + bytes({12, 0, 0})},
        {"Enum.KeyCode.Space", bytes({1, 13, 0, 37, 0, 0, 0})},
        {"Enum.SortOrder.LayoutOrder", bytes({1, 13, 9, 1, 0, 0, 0})},
        // Objects that don't travel arrive as nil.
        {"Instance.new('Folder'), game:GetService('RunService'), UDim.new(1, 2), workspace.Local",
         bytes({4, 0, 0, 0, 0})},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(encoded(c.values), c.expected) << c.values;
    std::string out;
    lua_State* L = thread();
    // An empty range of slots writes just the zero count, and reading that back gives no values,
    // so describe returns an empty string.
    ASSERT_TRUE(writeValues(L, 1, 0, &runtime->core(), out, true));
    EXPECT_EQ(out, bytes({0}));
    EXPECT_EQ(decode(bytes({0})), "");
}

TEST_F(ValueCodec, ValuesSurviveTheRoundTrip)
{
    // Strings carry their length, so the embedded NUL arrives intact.
    EXPECT_EQ(roundTrip("nil, false, true, -2.25, 'a\\0b'"),
              "nil:nil boolean:false boolean:true number:-2.25 string:a\0b"s);
    EXPECT_EQ(roundTrip("Vector3.new(1, 2, 3), Color3.new(0.5, 0, 1), Vector2.new(-1, 8)"),
              "Vector3:1, 2, 3 Color3:0.5, 0, 1 Vector2:-1, 8");
    // The comparison runs before encoding, so only its boolean travels.
    EXPECT_EQ(roundTrip("CFrame.new(1, 2, 3) * CFrame.Angles(0, math.pi, 0) == CFrame.new(1, 2, 3) * "
                        "CFrame.Angles(0, math.pi, 0)"),
              "boolean:true");
    EXPECT_EQ(roundTrip("CFrame.new(1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9)"),
              "CFrame:1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9");
    EXPECT_EQ(roundTrip("UDim2.new(1, 2, 3, 4), Enum.EasingStyle.Back"), "UDim2:{1, 2}, {3, 4} Instance:Enum.EasingStyle.Back");
    // describe sorts keys by tostring, which puts 2 before a and a before true.
    EXPECT_EQ(roundTrip("{a = 1, [2] = 'x', [true] = {Vector2.one}}"),
              "{number:2=string:x,string:a=number:1,boolean:true={number:1=Vector2:1, 1}}");
    // Brick travels as network id 100 and decodes to that instance; the player decodes to Seven by
    // its number.
    EXPECT_EQ(roundTrip("workspace.Brick == workspace.Brick, workspace.Brick, game.Players.Seven"),
              "boolean:true Instance:Brick Instance:Seven");
    // The nil in the middle is not written, so only keys 1 and 3 come back.
    EXPECT_EQ(roundTrip("{1, nil, 3}"), "{number:1=number:1,number:3=number:3}");

    // NaN and the infinities are numbers like any other.
    lua_State* L = thread();
    // NaN and the infinities pass through as numbers, while non-finite floats in vector fields and
    // NaN table keys are refused by the reader.
    ASSERT_EQ(readValues(L, encoded("0 / 0, math.huge, -math.huge"), &runtime->core()), 3);
    EXPECT_TRUE(std::isnan(lua_tonumber(L, 1)));
    EXPECT_EQ(lua_tonumber(L, 2), HUGE_VAL);
    EXPECT_EQ(lua_tonumber(L, 3), -HUGE_VAL);
}

TEST_F(ValueCodec, ReferencesThisSideDoesNotKnowArriveAsNil)
{
    // Id 105 maps to index 5, which no part has, and 0xffffffff finds no part either, so both
    // decode as nil and the payload is still accepted.
    EXPECT_EQ(decode(bytes({2, 10, 105, 0, 0, 0, 10, 0xff, 0xff, 0xff, 0xff})), "nil:nil nil:nil");
    // Player number 8 was never added, so it decodes as nil while 7 is Seven.
    EXPECT_EQ(decode(bytes({2, 11, 8, 0, 0, 0, 11, 7, 0, 0, 0})), "nil:nil Instance:Seven");
}

TEST_F(ValueCodec, StoreModeKeepsOnlyWhatAStoreCanGiveBack)
{
    // In store mode the enum is kept, UDim becomes nil (tag 0) as in network mode, and a table
    // with a string key and a Vector3 value is written whole.
    EXPECT_EQ(encoded("Enum.KeyCode.A, UDim.new(1, 2), {x = Vector3.one}", false),
              bytes({3, 13, 0, 1, 0, 0, 0, 0, 12, 1, 0, 4, 1, 0, 'x', 5}) + floatsBytes({1, 1, 1}));
    // Anything naming an instance or player fails the whole list in store mode, even inside a
    // table, where network mode would write an id or nil.
    for (const char* value : {"workspace.Brick", "game.Players.Seven", "Instance.new('Folder')",
                              "game:GetService('RunService')", "workspace.Local", "{workspace}"})
        EXPECT_FALSE(encodes(value, false)) << value;
}

TEST_F(ValueCodec, ValuesThatCannotTravelFailInBothModes)
{
    for (bool network : {true, false}) {
        // Functions, threads, buffers and table or Vector3 keys can't be written, and one such
        // value fails the whole list.
        for (const char* value : {"print", "function() end", "coroutine.create(print)", "buffer.create(4)",
                                  "{f = print}", "{[{}] = 1}", "{[Vector3.one] = 1}", "1, print"})
            EXPECT_FALSE(encodes(value, network)) << value;
    }
}

// A table of `pairs` pairs with one-byte string keys and true values.
std::string tableOf(int pairs)
{
    // The keys are string.char(0) to string.char(pairs − 1), so pairs may be at most 256. Each
    // pair encodes as a one-byte string key (tag, two length bytes, the byte) plus a true tag, 5
    // bytes in all.
    return "(function() local t = {} for i = 0, " + std::to_string(pairs - 1) +
           " do t[string.char(i)] = true end return t end)()";
}

TEST_F(ValueCodec, WritingEnforcesEveryLimit)
{
    // Writing allows 32 values per list, 4096 bytes per string and 256 pairs per table; one over
    // each fails.
    EXPECT_TRUE(encodes("table.unpack(table.create(32, 1))"));
    EXPECT_FALSE(encodes("table.unpack(table.create(33, 1))"));
    EXPECT_TRUE(encodes("string.rep('a', 4096)"));
    EXPECT_FALSE(encodes("string.rep('a', 4097)"));
    EXPECT_TRUE(encodes("table.create(256, true)"));
    EXPECT_FALSE(encodes("table.create(257, true)"));
    // Six tables of one pair each around an empty seventh.
    EXPECT_EQ(encoded("{{{{{{{}}}}}}}").size(), 1 + 6 * 12 + 3u);
    EXPECT_FALSE(encodes("{{{{{{{{}}}}}}}}"));
    // Seven levels pass only when the innermost table is empty; a value inside it, or an eighth
    // table, is too deep.
    EXPECT_FALSE(encodes("{{{{{{{1}}}}}}}"));
    // A table that holds itself stops at the depth limit.
    EXPECT_FALSE(encodes("(function() local t = {} t.t = t return t end)()"));

    // Three strings of 4096 bytes and one of 4083 make exactly 16384 bytes.
    std::string full;
    // The count byte plus three strings of 1 + 2 + 4096 bytes and one of 1 + 2 + 4083 make 1 +
    // 12297 + 4086 = 16384, the most a payload may hold. One more byte in d fails to write.
    ASSERT_TRUE(encode("string.rep('a', 4096), string.rep('b', 4096), string.rep('c', 4096), string.rep('d', 4083)",
                       full));
    EXPECT_EQ(full.size(), 16384u);
    EXPECT_NE(decode(full), "refused");
    EXPECT_FALSE(encodes(
        "string.rep('a', 4096), string.rep('b', 4096), string.rep('c', 4096), string.rep('d', 4084)"));
    std::string over = full;
    // Raising the count to 5 and appending a nil makes a well-formed list one byte over the limit,
    // which the reader refuses on size alone.
    over[0] = 5;
    over += bytes({0});
    EXPECT_EQ(over.size(), 16385u);
    EXPECT_EQ(decode(over), "refused");
}

TEST_F(ValueCodec, ReadingCountsEveryValue)
{
    // Twelve full tables fit in the size limit but hold 6156 values.
    std::string twelve;
    // Each 256-pair table is 1 + 256·2 = 513 values in 3 + 256·5 = 1283 bytes. Twelve make 6156
    // values in 15397 bytes; the writer accepts them, but the reader refuses them on the value
    // count.
    std::string list = tableOf(256);
    for (int i = 1; i < 12; ++i)
        list += ", " + tableOf(256);
    ASSERT_TRUE(encode(list, twelve));
    EXPECT_LT(twelve.size(), 16384u);
    EXPECT_EQ(decode(twelve), "refused");

    // Eight tables and 2044 pairs are exactly 4096 values; one pair more is
    // too many.
    std::string exact;
    // Seven tables of 256 pairs and one of 252 make 2044 pairs, or 4088 values, plus the 8 tables
    // themselves: 4096.
    ASSERT_TRUE(encode(tableOf(256) + ", " + tableOf(256) + ", " +
                           tableOf(256) + ", " + tableOf(256) + ", " + tableOf(256) + ", " + tableOf(256) + ", " +
                           tableOf(256) + ", " + tableOf(252),
                       exact));
    EXPECT_NE(decode(exact), "refused");
    std::string over;
    ASSERT_TRUE(encode(tableOf(256) + ", " + tableOf(256) + ", " + tableOf(256) + ", " + tableOf(256) + ", " +
                           tableOf(256) + ", " + tableOf(256) + ", " + tableOf(256) + ", " + tableOf(253),
                       over));
    // 253 pairs in the last table make 4098 values.
    EXPECT_EQ(decode(over), "refused");
}

std::string nestedTables(int levels)
{
    // Builds one value of nested tables. There are levels − 1 tables, each holding a single pair
    // whose key is true and whose value is the next table, around an empty innermost one, so
    // levels is the nesting depth.
    std::string payload = bytes({1});
    for (int i = 0; i < levels - 1; ++i)
        payload += bytes({12, 1, 0, 2});
    return payload + bytes({12, 0, 0});
}

TEST_F(ValueCodec, MalformedPayloadsAreRefusedWhole)
{
    const std::string nan = floatBytes(NAN);
    const std::string inf = floatBytes(INFINITY);
    // These include an empty payload, a count over 32 or with values missing, a trailing byte,
    // unknown tags and fields cut short. Then come a string length over 4096, non-finite floats in
    // vectors, pair counts over 256, NaN, Vector3 and table keys, a key with no value, enum bytes
    // or items the reader rejects, eight levels of tables and 16385 bytes.
    const std::string cases[] = {
        "",
        bytes({33}),
        bytes({1}),
        bytes({2, 0}),
        bytes({1, 0, 0}),
        bytes({1, 14}),
        bytes({1, 255}),
        bytes({1, 3, 0, 0, 0}),
        bytes({1, 4, 5, 0, 'a'}),
        bytes({1, 4}),
        bytes({1, 4, 0x01, 0x10}) + std::string(4097, 'a'),
        bytes({1, 5}) + floatsBytes({1, 2}) + bytes({0, 0, 0}),
        bytes({1, 5}) + floatsBytes({1, 2}) + inf,
        bytes({1, 6}) + nan + floatsBytes({1, 2}),
        bytes({1, 7}) + floatsBytes({1}) + inf,
        bytes({1, 8}) + floatsBytes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) + nan,
        bytes({1, 9}) + floatsBytes({0, 0, 0}) + inf,
        bytes({1, 10, 100, 0}),
        bytes({1, 11}),
        bytes({1, 12, 1}),
        bytes({1, 12, 1, 1, 0, 2}),
        bytes({1, 12, 1, 0, 3}) + doubleBytes(NAN) + bytes({2}),
        bytes({1, 12, 1, 0, 5}) + floatsBytes({1, 1, 1}) + bytes({2}),
        bytes({1, 12, 1, 0, 12, 0, 0, 2}),
        bytes({1, 12, 1, 0, 2}),
        bytes({1, 12, 0x01, 0x01}),
        bytes({1, 13, 11, 0, 0, 0, 0}),
        bytes({1, 13, 0, 52, 0, 0, 0}),
        bytes({1, 13, 0, 0xff, 0xff, 0xff, 0xff}),
        bytes({1, 13, 3, 0}),
        bytes({2, 2, 13, 5, 5, 0, 0, 0}),
        nestedTables(8),
        std::string(16385, '\0'),
    };
    // A refusal drops the whole payload: in the case with count 2, the valid true before the bad
    // enum is not returned either.
    for (const std::string& payload : cases)
        EXPECT_EQ(decode(payload), "refused") << testing::PrintToString(payload);
    // Seven levels, the deepest allowed, decode, each key showing as true.
    EXPECT_EQ(decode(nestedTables(7)), "{boolean:true={boolean:true={boolean:true={boolean:true={boolean:true={"
                                       "boolean:true={}}}}}}}");
    // A pair whose value is nil (key k here) is dropped and the rest of the table is kept, whereas
    // a key with no value byte at all is refused.
    EXPECT_EQ(decode(bytes({1, 12, 2, 0, 4, 1, 0, 'k', 0, 2, 2})), "{boolean:true=boolean:true}");
}

} // namespace
