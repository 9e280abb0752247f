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

// The native checks run under the helpers' `request`, which runs under the
// method's helper, so the script that called the method is three levels up;
// its line is the one to blame, as for a failed request.
[[noreturn]] void raiseInScript(lua_State* L, const char* message)
{
    raiseAtLevel(L, 3, message);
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

int requestDataStore(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->isClient)
        raiseInScript(L, "DataStores are only available to server scripts");
    if (!runtime->callbacks.dataStoreRequest)
        raiseInScript(L, "DataStores are not available on this server");
    if (!runtime->threadRefs.count(L))
        raiseInScript(L, "DataStore calls must run directly in a script or task thread");
    if (runtime->pendingDataRequests.size() >= kMaxPendingDataStoreRequests)
        raiseInScript(L, "too many DataStore requests at once; wait for some to finish");
    DataStoreRequest request;
    request.op = checkText(L, 1);
    // The store's name comes from the store itself: a look-alike receiver
    // would reach the backend under a name GetDataStore never checked.
    const script::Ref* store = toRef(L, 2);
    auto named = store && store->kind == script::DataStore ? runtime->dataStores.find(store->id)
                                                           : runtime->dataStores.end();
    if (named == runtime->dataStores.end())
        raiseInScript(L, "DataStore methods must be called on a DataStore");
    request.store = named->second.name;
    size_t keyLength = 0;
    const char* key = luaL_checklstring(L, 3, &keyLength);
    if (keyLength < 1 || keyLength > kMaxKeyBytes)
        raiseInScript(L, "DataStore keys must be 1 to 50 characters");
    request.key.assign(key, keyLength);
    if (request.op == "set") {
        lua_settop(L, 4);
        std::string payload;
        if (!writeValues(L, 4, 4, runtime, payload, false))
            raiseInScript(L, "this value can't be saved (no instances or functions, 16 KB max)");
        request.value = hexEncode(payload);
    }
    // A thread that can't yield gets Luau's own error from lua_yield; no
    // request may be left waiting on its behalf.
    if (!lua_isyieldable(L))
        return lua_yield(L, 0);
    runtime->forgetReplyWait(L);
    std::future<DataStoreResult> result = runtime->callbacks.dataStoreRequest(request);
    // A future without a shared state could never become ready; treat it as
    // a backend failure rather than leave the thread waiting for ever.
    if (!result.valid()) {
        lua_pushboolean(L, false);
        pushText(L, "DataStores are not available on this server");
        return 2;
    }
    runtime->pendingDataRequests.push_back({L, std::move(result), runtime->nextDataRequestId++});
    runtime->awaitingReply.insert(L);
    runtime->chargeHost(kWaitingDataRequestBytes);
    return lua_yield(L, 0);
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
    awaitingReply.erase(thread);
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
    });
}
