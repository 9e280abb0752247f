// Data stores: the runtime stores nothing itself. It checks and encodes each
// request, hands it to the host's backend, and resumes the calling thread once
// the host's future is ready. A client runtime refuses every call.
#include "script/data_store.h"

#include "script/script_refs.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_text.h"
#include "script/value_codec.h"

#include <lualib.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr size_t kMaxNameBytes = 50;
constexpr size_t kMaxKeyBytes = 50;

const char kHexDigits[] = "0123456789abcdef";

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

} // namespace

std::string hexEncode(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0f];
    }
    return text;
}

bool hexDecode(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    std::string decoded;
    decoded.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hexDigitValue(text[i]);
        int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        decoded += char((high << 4) | low);
    }
    bytes = std::move(decoded);
    return true;
}

int getDataStore(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    if (length < 1 || length > kMaxNameBytes)
        luaL_error(L, "DataStore names must be 1 to 50 characters");
    RuntimeCore* runtime = runtimeOf(L);
    std::string name(text, length);
    auto known = runtime->dataStoreIndex.find(name);
    if (known != runtime->dataStoreIndex.end()) {
        pushRef(L, script::DataStore, known->second, 0);
        return 1;
    }
    // A name is kept twice: in its record and as the key of its number; its
    // place in idleDataStores comes once, when its last reference goes.
    const uint64_t bytes = 2 * (sizeof(std::string) + heapTextBytes(name)) +
                           sizeof(std::pair<const int, DataStoreName>) + sizeof(std::pair<const std::string, int>) +
                           sizeof(int) + 2 * kHostAllocationOverhead;
    if (runtime->nextDataStoreId == std::numeric_limits<int>::max())
        luaL_error(L, "data store limit reached");
    if (!runtime->roomForHost(bytes))
        luaL_error(L, "not enough memory");
    const int id = runtime->nextDataStoreId++;
    runtime->dataStores[id] = {name, 0, bytes};
    runtime->dataStoreIndex.emplace(std::move(name), id);
    runtime->chargeHost(bytes);
    // A reference that can't be made leaves the name to be dropped.
    runtime->idleDataStores.push_back(id);
    pushRef(L, script::DataStore, id, 0);
    return 1;
}

namespace {

// What a data store method keeps on its thread's stack while it waits: the
// store, the key and its third argument where the script passed them, then
// which method it is, how far it got and the value it carries between two
// requests. An answer comes above them.
enum Slot : int { kStore = 1, kKey, kArgument, kMethod, kStage, kCarried, kSlots = kCarried };

enum class Method : int { Get, Set, Remove, Update, Increment };

// Checks the call, hands the request to the host and yields until step finds
// its answer ready; raises at the caller's line for what can't be asked.
int request(lua_State* L, const char* op, int valueSlot)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "DataStores are only available to server scripts");
    if (!runtime->callbacks.dataStoreRequest)
        luaL_error(L, "DataStores are not available on this server");
    if (!runtime->threadRefs.count(L))
        luaL_error(L, "DataStore calls must run directly in a script or task thread");
    if (runtime->pendingDataRequests.size() >= kMaxPendingDataStoreRequests)
        luaL_error(L, "too many DataStore requests at once; wait for some to finish");
    DataStoreRequest request;
    request.op = op;
    // The store's name comes from the store itself: a look-alike receiver
    // would reach the backend under a name GetDataStore never checked.
    const script::Ref* store = toRef(L, kStore);
    auto named = store && store->kind == script::DataStore ? runtime->dataStores.find(store->id)
                                                           : runtime->dataStores.end();
    if (named == runtime->dataStores.end())
        luaL_error(L, "DataStore methods must be called on a DataStore");
    request.store = named->second.name;
    size_t keyLength = 0;
    const char* key = luaL_checklstring(L, kKey, &keyLength);
    if (keyLength < 1 || keyLength > kMaxKeyBytes)
        luaL_error(L, "DataStore keys must be 1 to 50 characters");
    request.key.assign(key, keyLength);
    if (valueSlot != 0) {
        std::string payload;
        if (!writeValues(L, valueSlot, valueSlot, runtime, payload, false))
            luaL_error(L, "this value can't be saved (no instances or functions, 16 KB max)");
        request.value = hexEncode(payload);
    }
    // A thread that can't yield gets Luau's own error from lua_yield; no
    // request may be left waiting on its behalf.
    if (!lua_isyieldable(L))
        return lua_yield(L, 0);
    std::future<DataStoreResult> result = runtime->callbacks.dataStoreRequest(request);
    // A future without a shared state could never become ready; treat it as
    // a backend failure rather than leave the thread waiting for ever.
    if (!result.valid())
        luaL_error(L, "DataStores are not available on this server");
    const unsigned id = runtime->nextDataRequestId++;
    runtime->pendingDataRequests.push_back({L, std::move(result), id});
    runtime->waitForReply(L, ThreadWait::Kind::DataAnswer, id);
    runtime->chargeHost(kWaitingDataRequestBytes);
    lua_settop(L, kSlots);
    return lua_yield(L, 0);
}

int begin(lua_State* L, Method method)
{
    lua_settop(L, kArgument);
    lua_pushinteger(L, int(method));
    lua_pushinteger(L, 0);
    lua_pushnil(L);
    switch (method) {
    case Method::Set:
        return request(L, "set", kArgument);
    case Method::Get:
    case Method::Remove:
    case Method::Update:
    case Method::Increment:
        return request(L, "get", 0);
    }
    return 0;
}

// (old or 0) + (delta or 1), as Luau's + would add them, metamethods
// included.
void pushIncremented(lua_State* L, int old, int delta)
{
    old = lua_absindex(L, old);
    delta = lua_absindex(L, delta);
    if (lua_toboolean(L, old))
        lua_pushvalue(L, old);
    else
        lua_pushinteger(L, 0);
    if (lua_toboolean(L, delta))
        lua_pushvalue(L, delta);
    else
        lua_pushinteger(L, 1);
    if (lua_isnumber(L, -2) && lua_isnumber(L, -1)) {
        const double sum = lua_tonumber(L, -2) + lua_tonumber(L, -1);
        lua_pop(L, 2);
        lua_pushnumber(L, sum);
        return;
    }
    if (!luaL_getmetafield(L, -2, "__add") && !luaL_getmetafield(L, -1, "__add"))
        luaL_error(L, "attempt to perform arithmetic (add) on %s and %s", luaL_typename(L, -2),
                   luaL_typename(L, -1));
    lua_insert(L, -3);
    lua_call(L, 2, 1);
}

} // namespace

// Woken with (ok, value or error text) above the method's slots: the
// error is raised at the caller's line; the value ends the method or leads
// to its second request.
int dataStoreMethodContinued(lua_State* L, int)
{
    if (!runtimeOf(L)->wokenForItsWait(L))
        return lua_gettop(L) - kSlots;
    if (!lua_toboolean(L, kSlots + 1))
        raiseTextAtCaller(L, kSlots + 2);
    const auto method = Method(lua_tointeger(L, kMethod));
    const bool secondAnswered = lua_tointeger(L, kStage) == 1;
    lua_settop(L, kSlots + 2);
    if (method == Method::Get)
        return 1;
    if (method == Method::Set)
        return 0;
    if (secondAnswered) {
        lua_pushvalue(L, kCarried);
        return 1;
    }
    lua_pushinteger(L, 1);
    lua_replace(L, kStage);
    if (method == Method::Remove) {
        lua_pushvalue(L, kSlots + 2);
        lua_replace(L, kCarried);
        return request(L, "remove", 0);
    }
    // Update and Increment: the transform runs as a call from here, so it
    // can't yield.
    if (method == Method::Update) {
        lua_pushvalue(L, kArgument);
        lua_pushvalue(L, kSlots + 2);
        lua_call(L, 1, 1);
    } else {
        pushIncremented(L, kSlots + 2, kArgument);
    }
    lua_replace(L, kCarried);
    if (lua_isnil(L, kCarried)) {
        lua_pushnil(L);
        return 1;
    }
    return request(L, "set", kCarried);
}

int getAsync(lua_State* L)
{
    return begin(L, Method::Get);
}

int setAsync(lua_State* L)
{
    return begin(L, Method::Set);
}

int removeAsync(lua_State* L)
{
    return begin(L, Method::Remove);
}

int updateAsync(lua_State* L)
{
    return begin(L, Method::Update);
}

int incrementAsync(lua_State* L)
{
    return begin(L, Method::Increment);
}

void RuntimeCore::pollDataStore()
{
    // Answers join the server's queue in the order asked, each once; while
    // the queue is full they stay ready in their futures, as the server's
    // messages stay unread.
    for (PendingDataRequest& request : pendingDataRequests) {
        if (request.answered)
            continue;
        if (serverQueue.full())
            return;
        if (request.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            continue;
        request.answered = true;
        serverQueue.push(ServerWork::dataStoreAnswer(request.id, request.result.get()));
    }
}

void RuntimeCore::deliverDataStoreAnswer(unsigned requestId, const DataStoreResult& result)
{
    // Gone when its thread was ended or asked again meanwhile.
    auto request = std::find_if(pendingDataRequests.begin(), pendingDataRequests.end(),
                                [requestId](const PendingDataRequest& entry) { return entry.id == requestId; });
    if (request == pendingDataRequests.end())
        return;
    lua_State* thread = request->thread;
    pendingDataRequests.erase(request);
    endWait(thread);
    releaseHost(kWaitingDataRequestBytes);
    deliverToWaitingThread(thread, "delivering a data store result", [&] {
        lua_checkstack(thread, 2);
        std::string payload;
        if (!result.ok) {
            lua_pushboolean(thread, false);
            pushText(thread, result.data);
        } else if (result.data.empty()) {
            lua_pushboolean(thread, true);
            lua_pushnil(thread);
        } else {
            int top = lua_gettop(thread);
            int count = hexDecode(result.data, payload) ? readValues(thread, payload, this) : -1;
            if (count == 1) {
                lua_pushboolean(thread, true);
                lua_insert(thread, -2);
            } else {
                lua_settop(thread, top);
                lua_pushboolean(thread, false);
                pushText(thread, "stored data is corrupted");
            }
        }
        return 2;
    });
}
