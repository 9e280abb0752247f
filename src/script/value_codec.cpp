// The binary value list: its bounds and tags, then writing and reading.
//
// [SECTION] Format
// [SECTION] Writing
// [SECTION] Reading
// [SECTION] Value lists in and out
#include "script/value_codec.h"

#include "script/datatypes.h"
#include "script/enums.h"
#include "script/script_refs.h"
#include "script/runtime_core.h"

#include <lua.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Format
//-----------------------------------------------------------------------------

// The bounds of an encoded value list, the same on both sides.
constexpr size_t kMaxPayloadBytes = 16384;
// The count travels in one byte, so this limit must stay at or below 255; writeValues fails above
// it and readValues rejects a larger count byte.
constexpr int kMaxValueCount = 32;
// Lengths travel as 16 bits; a longer string fails the whole write, and a longer length read from
// a payload fails the whole read.
constexpr size_t kMaxStringBytes = 4096;
// Checked as each pair is written, and against the 16-bit pair count on reading.
constexpr int kMaxTablePairs = 256;
// Top-level values sit at depth 0 and each table level adds one, so a table at depth 6 can only be
// written or read when empty.
constexpr int kMaxValueDepth = 6;
// Every value read from one payload, keys and nested values included.
constexpr int kMaxValuesRead = 4096;

// The tag byte in front of each encoded value. A byte read from a payload
// may name none of them.
enum class ValueTag : uint8_t {
    // These numbers are the wire format that sent and stored payloads are read back through, so
    // existing tags must keep their values.
    Nil = 0,
    False = 1,
    True = 2,
    Number = 3,
    String = 4,
    Vector3 = 5,
    Color3 = 6,
    Vector2 = 7,
    CFrame = 8,
    UDim2 = 9,
    // Followed by an i32 that is a network id, not a part index; the reader maps it back through
    // the runtime.
    Part = 10,
    Player = 11,
    Table = 12,
    // Followed by one byte of enum type, then an i32 item index.
    EnumItem = 13,
};

//-----------------------------------------------------------------------------
// [SECTION] Writing
//-----------------------------------------------------------------------------

// Little-endian whatever the host: each field is written and read byte by
// byte from its bit pattern.
template <typename Bits>
void appendBits(std::string& out, Bits bits)
{
    // Example: uint16_t 0x1234 is written as the bytes 34 12.
    for (size_t i = 0; i < sizeof(Bits); ++i)
        out += char(uint8_t(bits >> (8 * i)));
}

void appendU16(std::string& out, uint16_t value)
{
    appendBits(out, value);
}

void appendI32(std::string& out, int32_t value)
{
    // Cast to unsigned so the shifts work on the bit pattern; -1 becomes FF FF FF FF.
    appendBits(out, uint32_t(value));
}

void appendDouble(std::string& out, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    appendBits(out, bits);
}

void appendFloats(std::string& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof(bits));
        appendBits(out, bits);
    }
}

// The floats of a datatype, in the order it stores them.
template <typename T>
void appendDatatype(std::string& out, ValueTag tag, const T& value)
{
    // Only a type made wholly of floats can be copied out this way; a glm::vec3 gives 3 floats, 13
    // bytes with its tag.
    static_assert(sizeof(T) % sizeof(float) == 0);
    float floats[sizeof(T) / sizeof(float)];
    std::memcpy(floats, &value, sizeof(T));
    out += char(tag);
    appendFloats(out, floats, int(sizeof(T) / sizeof(float)));
}

bool writeTable(lua_State* L, int index, RuntimeCore* runtime, std::string& out, int depth, bool network)
{
    // Room for the key and value that lua_next pushes; each nested table checks again.
    if (!lua_checkstack(L, 3))
        return false;
    out += char(ValueTag::Table);
    // The pair count is only known when iteration ends, so a zero goes in now and is patched at
    // countAt afterwards.
    size_t countAt = out.size();
    appendU16(out, 0);
    int pairs = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        int keyType = lua_type(L, -2);
        bool keyFits = keyType == LUA_TBOOLEAN || keyType == LUA_TNUMBER || keyType == LUA_TSTRING;
        // A key that is not a boolean, number or string fails the whole write rather than being
        // skipped, as does a 257th pair.
        if (!keyFits || pairs >= kMaxTablePairs || !writeValue(L, -2, runtime, out, depth + 1, network) ||
            !writeValue(L, -1, runtime, out, depth + 1, network)) {
            // Both key and value are on the stack here; popping them leaves the stack as the
            // caller gave it.
            lua_pop(L, 2);
            return false;
        }
        ++pairs;
        // Only the value is popped, because lua_next needs the key left in place to find the next
        // pair.
        lua_pop(L, 1);
    }
    // Little-endian like appendU16; the count is at most 256, so the two bytes hold it.
    out[countAt] = char(uint8_t(pairs));
    out[countAt + 1] = char(uint8_t(pairs >> 8));
    return true;
}

// Object references: what each mode makes of them. Returns false to fail,
// and sets `written` when the reference took a tag of its own.
bool writeReference(const script::Ref& ref, RuntimeCore* runtime, std::string& out, bool network, bool& written)
{
    written = true;
    // Only a part the runtime knows a network id for goes out by reference; without a runtime
    // every part falls through.
    if (network && ref.kind == script::Part) {
        int networkId = runtime ? runtime->networkIdOf(ref.id) : -1;
        if (networkId >= 0) {
            out += char(ValueTag::Part);
            appendI32(out, networkId);
            return true;
        }
    }
    // Store mode accepts enum items alone, so any other reference fails here.
    if (!network && ref.kind != script::EnumItem)
        return false;
    if (ref.kind == script::Player) {
        out += char(ValueTag::Player);
        appendI32(out, ref.id);
        return true;
    }
    if (ref.kind == script::EnumItem) {
        out += char(ValueTag::EnumItem);
        out += char(uint8_t(ref.sub));
        appendI32(out, ref.id);
        return true;
    }
    // Reached only in network mode, for a part with no network id or some other kind of reference;
    // the caller then writes nil.
    written = false;
    return true;
}

bool writeUserdata(lua_State* L, int index, RuntimeCore* runtime, std::string& out, bool network)
{
    if (isDatatype(L, index, kVector3Tag))
        appendDatatype(out, ValueTag::Vector3, checkVector3(L, index));
    else if (isDatatype(L, index, kColor3Tag))
        appendDatatype(out, ValueTag::Color3, checkColor3(L, index));
    else if (isDatatype(L, index, kVector2Tag))
        appendDatatype(out, ValueTag::Vector2, checkVector2(L, index));
    else if (isDatatype(L, index, kCFrameTag))
        appendDatatype(out, ValueTag::CFrame, checkCFrame(L, index));
    else if (isDatatype(L, index, kUDim2Tag))
        appendDatatype(out, ValueTag::UDim2, checkUDim2(L, index));
    else {
        if (const script::Ref* ref = toRef(L, index)) {
            bool written = false;
            if (!writeReference(*ref, runtime, out, network, written))
                return false;
            if (written)
                return true;
        }
        // Everything else that is an object travels as nothing; a store keeps
        // only what it can give back.
        if (!network && !isDatatype(L, index, kUDimTag))
            return false;
        out += char(ValueTag::Nil);
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Reading
//-----------------------------------------------------------------------------

// Each take fails when fewer bytes are left than it needs.
bool take(ValueReader& reader, void* data, size_t size)
{
    // Compares against the bytes left, so a truncated payload fails instead of reading past end.
    if (size_t(reader.end - reader.position) < size)
        return false;
    std::memcpy(data, reader.position, size);
    reader.position += size;
    return true;
}

template <typename Bits>
bool takeBits(ValueReader& reader, Bits& bits)
{
    uint8_t bytes[sizeof(Bits)];
    if (!take(reader, bytes, sizeof(bytes)))
        return false;
    bits = 0;
    for (size_t i = 0; i < sizeof(Bits); ++i)
        bits |= Bits(bytes[i]) << (8 * i);
    return true;
}

bool takeI32(ValueReader& reader, int32_t& value)
{
    uint32_t bits;
    if (!takeBits(reader, bits))
        return false;
    value = int32_t(bits);
    return true;
}

// A datatype made of finite floats, in its stored order.
template <typename T>
bool takeDatatype(ValueReader& reader, T& value)
{
    float floats[sizeof(T) / sizeof(float)];
    for (float& component : floats) {
        uint32_t bits;
        if (!takeBits(reader, bits))
            return false;
        std::memcpy(&component, &bits, sizeof(bits));
        // A NaN or infinite component fails the whole payload, not just this value.
        if (!std::isfinite(component))
            return false;
    }
    std::memcpy(&value, floats, sizeof(T));
    return true;
}

template <typename T>
bool readDatatype(lua_State* L, ValueReader& reader, void (*push)(lua_State*, const T&))
{
    T value;
    if (!takeDatatype(reader, value))
        return false;
    push(L, value);
    return true;
}

bool isTableKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
    case LUA_TSTRING:
        return true;
    case LUA_TNUMBER:
        // NaN and nil cannot be table keys and lua_rawset would raise on them, so the read fails
        // instead and the failure stays in the result.
        return !std::isnan(lua_tonumber(L, index));
    default:
        return false;
    }
}

bool readTable(lua_State* L, ValueReader& reader, RuntimeCore* runtime, int depth)
{
    uint16_t pairs;
    if (!takeBits(reader, pairs) || pairs > kMaxTablePairs)
        return false;
    // The pair count is only a size hint: a repeated key overwrites the earlier one, so the table
    // may hold fewer entries.
    lua_createtable(L, 0, pairs);
    for (int i = 0; i < pairs; ++i) {
        // On failure the partly built table stays pushed; readValues resets the stack top.
        if (!readValue(L, reader, runtime, depth + 1))
            return false;
        if (!isTableKey(L, -1) || !readValue(L, reader, runtime, depth + 1))
            return false;
        // Stores key and value into the table at -3 and pops both, leaving the table on top for
        // the next pair.
        lua_rawset(L, -3);
    }
    return true;
}

bool readReference(lua_State* L, ValueReader& reader, RuntimeCore* runtime, ValueTag tag)
{
    int32_t id;
    if (!takeI32(reader, id))
        return false;
    if (tag == ValueTag::Part) {
        // No runtime, or a network id it does not map, gives nil rather than a failure.
        int partIndex = runtime ? runtime->partIndexOf(id) : -1;
        if (partIndex < 0)
            lua_pushnil(L);
        else
            pushRef(L, script::Part, partIndex, 0);
    } else if (runtime && runtime->players.count(id)) {
        pushRef(L, script::Player, id, 0);
    } else {
        lua_pushnil(L);
    }
    return true;
}

bool readEnumItem(lua_State* L, ValueReader& reader)
{
    uint8_t type;
    int32_t item;
    if (!take(reader, &type, 1) || !takeI32(reader, item))
        return false;
    // Unlike an unknown part or player, an enum type or item out of range fails the whole read.
    if (type >= kEnumTypeCount || item < 0 || item >= int(enumItems(type).size()))
        return false;
    pushEnumItem(L, type, item);
    return true;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Value lists in and out
//-----------------------------------------------------------------------------

bool writeValue(lua_State* L, int index, RuntimeCore* runtime, std::string& out, int depth, bool network)
{
    // The size check runs before each value, so a growing payload stops soon after passing the
    // limit.
    if (depth > kMaxValueDepth || out.size() > kMaxPayloadBytes)
        return false;
    // Made absolute because writeTable pushes while still addressing this value, which would shift
    // a relative index such as -1.
    index = lua_absindex(L, index);
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        out += char(ValueTag::Nil);
        return true;
    case LUA_TBOOLEAN:
        out += char(lua_toboolean(L, index) ? ValueTag::True : ValueTag::False);
        return true;
    case LUA_TNUMBER:
        out += char(ValueTag::Number);
        appendDouble(out, lua_tonumber(L, index));
        return true;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (length > kMaxStringBytes)
            return false;
        out += char(ValueTag::String);
        appendU16(out, uint16_t(length));
        out.append(text, length);
        return true;
    }
    case LUA_TTABLE:
        return writeTable(L, index, runtime, out, depth, network);
    case LUA_TUSERDATA:
        return writeUserdata(L, index, runtime, out, network);
    default:
        return false;
    }
}

bool writeValues(lua_State* L, int first, int last, RuntimeCore* runtime, std::string& out, bool network)
{
    out.clear();
    // An empty range gives a count of 0; first 2 and last 4 give 3 values.
    int count = first > last ? 0 : last - first + 1;
    if (count > kMaxValueCount)
        return false;
    out += char(uint8_t(count));
    for (int slot = first; slot <= last; ++slot) {
        if (!writeValue(L, slot, runtime, out, 0, network))
            return false;
    }
    // The last value can carry the total past the limit after its entry check, so the final size
    // is checked again.
    return out.size() <= kMaxPayloadBytes;
}

bool readValue(lua_State* L, ValueReader& reader, RuntimeCore* runtime, int depth)
{
    // valuesRead counts every value across the payload, table keys included, bounding the work
    // done for many small nested tables.
    if (depth > kMaxValueDepth || ++reader.valuesRead > kMaxValuesRead)
        return false;
    uint8_t tagByte;
    if (!lua_checkstack(L, 4) || !take(reader, &tagByte, 1))
        return false;
    const ValueTag tag = ValueTag(tagByte);
    switch (tag) {
    case ValueTag::Nil:
        lua_pushnil(L);
        return true;
    case ValueTag::False:
    case ValueTag::True:
        lua_pushboolean(L, tag == ValueTag::True);
        return true;
    case ValueTag::Number: {
        uint64_t bits;
        if (!takeBits(reader, bits))
            return false;
        double number;
        std::memcpy(&number, &bits, sizeof(number));
        lua_pushnumber(L, number);
        return true;
    }
    case ValueTag::String: {
        uint16_t length;
        // The length is checked against the bytes left before any are pushed or the position
        // moves.
        if (!takeBits(reader, length) || length > kMaxStringBytes ||
            size_t(reader.end - reader.position) < length)
            return false;
        lua_pushlstring(L, reinterpret_cast<const char*>(reader.position), length);
        reader.position += length;
        return true;
    }
    case ValueTag::Vector3:
        return readDatatype<glm::vec3>(L, reader, pushVector3);
    case ValueTag::Color3:
        return readDatatype<Color3>(L, reader, pushColor3);
    case ValueTag::Vector2:
        return readDatatype<Vector2>(L, reader, pushVector2);
    case ValueTag::CFrame:
        return readDatatype<CFrame>(L, reader, pushCFrame);
    case ValueTag::UDim2:
        return readDatatype<UDim2>(L, reader, pushUDim2);
    case ValueTag::Part:
    case ValueTag::Player:
        return readReference(L, reader, runtime, tag);
    case ValueTag::Table:
        return readTable(L, reader, runtime, depth);
    case ValueTag::EnumItem:
        return readEnumItem(L, reader);
    }
    // The switch covers each named tag; only a byte outside them lands here.
    return false; // a byte that names no tag
}

int readValues(lua_State* L, const std::string& payload, RuntimeCore* runtime)
{
    int top = lua_gettop(L);
    // An empty payload lacks even the count byte.
    if (payload.empty() || payload.size() > kMaxPayloadBytes)
        return -1;
    ValueReader reader;
    reader.position = reinterpret_cast<const uint8_t*>(payload.data());
    reader.end = reader.position + payload.size();
    // Example: the bytes 01 02 decode as one value, true, and return 1.
    uint8_t count = *reader.position++;
    bool ok = count <= kMaxValueCount;
    for (int i = 0; ok && i < count; ++i)
        ok = readValue(L, reader, runtime, 0);
    // Bytes left over after the counted values also reject the payload; resetting to top drops
    // values already pushed.
    if (!ok || reader.position != reader.end) {
        lua_settop(L, top);
        return -1;
    }
    return count;
}
