// Data stores: the client's refusals, and a server runtime whose backend is a
// recorded callback answering through promises the test keeps.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "payload_bytes.h"
#include "script/data_store.h"

#include <deque>
#include <future>

namespace {

const char kStore[] = "local store = game:GetService('DataStoreService'):GetDataStore('Scores'); ";

TEST_F(ScriptFixture, ClientNamesStoresButRefusesEveryCall)
{
    // On the client a store can still be named and compared, and fetching it twice gives an equal
    // store.
    EXPECT_EQ(printed(std::string(kStore) + R"(
        local again = game:GetService('DataStoreService'):GetDataStore('Scores')
        print(store.Name, store == again, store.ClassName)
    )"),
              std::vector<std::string>({"Scores\ttrue\tDataStore"}));

    const char* calls[] = {
        "store:GetAsync('k')",         "store:SetAsync('k', 1)",
        "store:RemoveAsync('k')",      "store:UpdateAsync('k', function(v) return v end)",
        "store:IncrementAsync('k', 2)",
    };
    // Increments go through UpdateAsync, so their errors name a helpers line.
    for (const char* call : calls) {
        // find is used because errors from helpers carry a position prefix before the message.
        std::string error = errorOf(std::string(kStore) + call);
        EXPECT_NE(error.find("DataStores are only available to server scripts"), std::string::npos) << call;
    }
    // GetAsync's error, unlike the helpers', is the bare message with no prefix, so it is compared
    // whole.
    EXPECT_EQ(errorOf(std::string(kStore) + "store:GetAsync('k')"), "DataStores are only available to server scripts");
}

TEST_F(ScriptFixture, StoreNamesMustBeOneToFiftyBytes)
{
    const std::string get = "game:GetService('DataStoreService'):GetDataStore";
    // Zero and 51 bytes are refused and 50 is accepted, so the range is 1 to 50 inclusive.
    EXPECT_EQ(errorOf(get + "('')"), "DataStore names must be 1 to 50 characters");
    EXPECT_EQ(errorOf(get + "(string.rep('n', 51))"), "DataStore names must be 1 to 50 characters");
    EXPECT_EQ(printed("print(" + get + "(string.rep('n', 50)).Name == string.rep('n', 50))"),
              std::vector<std::string>({"true"}));
}

TEST_F(ScriptFixture, ServerWithoutBackendRefusesCalls)
{
    // A server built with the recording callbacks alone has no backend to send requests to.
    rebuild(recordingCallbacks(), ScriptSide::Server);
    EXPECT_EQ(errorOf(std::string(kStore) + "store:GetAsync('k')"), "DataStores are not available on this server");

    // A backend answering without a shared state fails the call instead of
    // leaving the script waiting for ever.
    ScriptCallbacks callbacks = recordingCallbacks();
    // A default-constructed std::future has no shared state, so it can never become ready.
    callbacks.dataStoreRequest = [](const DataStoreRequest&) { return std::future<DataStoreResult>(); };
    rebuild(callbacks, ScriptSide::Server);
    EXPECT_EQ(errorOf(std::string(kStore) + "store:GetAsync('k')"), "DataStores are not available on this server");
    // No thread is left waiting on a future that would never be ready.
    EXPECT_TRUE(runtime->core().threadWaits.empty());
}

class DataStores : public ScriptFixture {
protected:
    // A Brick part gives the argument case a non-store instance to pass as receiver; every request
    // is recorded and answered later through its own promise.
    DataStores()
    {
        addPart("Brick");
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.dataStoreRequest = [this](const DataStoreRequest& request) {
            requests.push_back(request);
            // A deque keeps earlier promises in place while new ones arrive, so answer() can reach
            // them by request order.
            promises.emplace_back();
            return promises.back().get_future();
        };
        rebuild(callbacks, ScriptSide::Server);
    }

    void answer(size_t index, bool ok, const std::string& data)
    {
        // at() throws on an index with no request, and a second set_value on one promise throws
        // std::future_error.
        promises.at(index).set_value({ok, data});
    }

    std::vector<DataStoreRequest> requests;
    std::deque<std::promise<DataStoreResult>> promises;
};

TEST_F(DataStores, ThreadResumesOnlyOnceTheFutureIsReady)
{
    // run() returns once the script yields on its request; the request is already recorded.
    run("Test", std::string(kStore) + "print('got', store:GetAsync('coins'))");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].op, "get");
    EXPECT_EQ(requests[0].store, "Scores");
    EXPECT_EQ(requests[0].key, "coins");
    // A get sends an empty value.
    EXPECT_EQ(requests[0].value, "");

    // Three steps with no answer print nothing: the thread stays waiting.
    step(0.1f, 3);
    EXPECT_TRUE(takeLines().empty());

    // A string "hi": count 1, string tag 4, length 2.
    answer(0, true, hexEncode(bytes({1, 4, 2, 0, 'h', 'i'})));
    // Setting the value alone resumes nothing; only the next step does.
    EXPECT_TRUE(takeLines().empty());
    step(0.1f);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"got\thi"}));
    EXPECT_TRUE(runtime->core().threadWaits.empty());
    // After the resume, neither the wait nor the pending request is left behind.
    EXPECT_TRUE(runtime->core().pendingDataRequests.empty());
}

TEST_F(DataStores, LaterRequestReadyFirstResumesFirst)
{
    run("A", std::string(kStore) + "print('a', store:GetAsync('one'))");
    run("B", std::string(kStore) + "print('b', store:GetAsync('two'))");
    ASSERT_EQ(requests.size(), 2u);
    // The second request is answered first and its script resumes first; an empty answer reaches
    // the script as nil.
    answer(1, true, "");
    step(0.1f);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"b\tnil"}));
    answer(0, false, "backend down");
    step(0.1f);
    EXPECT_EQ(outputCount("A:1: backend down"), 1) << allOutput();
}

TEST_F(DataStores, SetSendsLowerCaseHexOfOneStoreModeValue)
{
    run("Test", std::string(kStore) + "store:SetAsync('k', {1, 2, 3}) print('saved')");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].op, "set");
    // The expected payload is built from the same byte helpers, then hex-encoded.
    std::string expected = bytes({1, 12, 3, 0});
    for (double n : {1.0, 2.0, 3.0})
        expected += bytes({3}) + rawBytes(n) + bytes({3}) + rawBytes(n);
    EXPECT_EQ(requests[0].value, hexEncode(expected));
    // The leading bytes 01 0c 03 00 must appear as lower-case hex.
    EXPECT_EQ(requests[0].value.substr(0, 8), "010c0300");
    EXPECT_EQ(requests[0].value.find_first_of("ABCDEF"), std::string::npos);
    answer(0, true, "");
    step(0.1f);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"saved"}));

    // An Enum value is accepted and reaches the backend as a second request.
    run("Enum", std::string(kStore) + "store:SetAsync('k', Enum.KeyCode.A)");
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(DataStores, ReadModifyWriteHelpers)
{
    // IncrementAsync first reads; the stored 2 plus 5 is written back as 7 in a second request,
    // and 7 is returned once that set is answered.
    run("Test", std::string(kStore) + "print('new', store:IncrementAsync('k', 5))");
    ASSERT_EQ(requests.size(), 1u);
    answer(0, true, hexEncode(bytes({1, 3}) + rawBytes(2.0)));
    step(0.1f);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].op, "set");
    EXPECT_EQ(requests[1].value, hexEncode(bytes({1, 3}) + rawBytes(7.0)));
    answer(1, true, "");
    step(0.1f);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"new\t7"}));

    // RemoveAsync also reads first, as request 2, then sends "remove" as request 3, and returns
    // the value it read.
    run("Remove", std::string(kStore) + "print('old', store:RemoveAsync('k'))");
    answer(2, true, hexEncode(bytes({1, 2})));
    step(0.1f);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].op, "remove");
    EXPECT_EQ(requests[3].key, "k");
    answer(3, true, "");
    step(0.1f);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"old\ttrue"}));
}

TEST_F(DataStores, ArgumentErrors)
{
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"store:GetAsync('')", "DataStore keys must be 1 to 50 characters"},
        {"store:GetAsync(string.rep('k', 51))", "DataStore keys must be 1 to 50 characters"},
        {"store:SetAsync('k', workspace)", "this value can't be saved (no instances or functions, 16 KB max)"},
        {"store:SetAsync('k', {print})", "this value can't be saved (no instances or functions, 16 KB max)"},
        {"store:SetAsync('k', string.rep('x', 20000))",
         "this value can't be saved (no instances or functions, 16 KB max)"},
        {"coroutine.wrap(function() store:GetAsync('k') end)()",
         "DataStore calls must run directly in a script or task thread"},
        // The store's name comes from the receiver, which must be a store.
        {"store.GetAsync(workspace.Brick, 'k')", "DataStore methods must be called on a DataStore"},
        {"store.SetAsync({Name = string.rep('n', 1000)}, 'k', 1)", "DataStore methods must be called on a DataStore"},
        {"store.UpdateAsync(Enum.KeyCode.A, 'k', print)", "DataStore methods must be called on a DataStore"},
    };
    // find is used because each error carries a position prefix.
    for (const Case& c : cases) {
        std::string error = errorOf(std::string(kStore) + c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // None of these calls reached the backend.
    EXPECT_TRUE(requests.empty());
    // A table key is refused by the argument check itself, before any store rule.
    EXPECT_NE(errorOf(std::string(kStore) + "store:GetAsync({})").find("string expected"), std::string::npos);

    // A 50-byte key is the longest accepted and does reach the backend.
    run("Fifty", std::string(kStore) + "print('long', store:GetAsync(string.rep('k', 50)))");
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(DataStores, SixtyFifthConcurrentRequestIsRefused)
{
    // Each of the 64 scripts stays waiting, so all 64 requests are in flight at once.
    for (int i = 0; i < 64; ++i)
        run("Waiter", std::string(kStore) + "store:GetAsync('k')");
    EXPECT_EQ(requests.size(), 64u);
    // The 65th is refused before any request is sent.
    EXPECT_EQ(errorOf(std::string(kStore) + "store:GetAsync('k')"),
              "too many DataStore requests at once; wait for some to finish");
    // Answering one and stepping frees a slot, so the next request goes through.
    answer(0, true, "");
    step(0.1f);
    run("Next", std::string(kStore) + "store:GetAsync('k')");
    EXPECT_EQ(requests.size(), 65u);
}

TEST_F(DataStores, CorruptedResultsRaiseInTheScript)
{
    const std::string cases[] = {
        "abc",                                      // odd length
        hexEncode(bytes({1, 2})).substr(0, 2) + "0" + "A",  // upper-case digit
        "zz",
        hexEncode(bytes({2, 2, 2})), // two values
        hexEncode(bytes({0})),       // none
        hexEncode(bytes({1, 4, 9, 0})), // string longer than the payload
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        output.clear();
        // pcall turns the corruption error into false and the message.
        run("Test", std::string(kStore) + "print(pcall(store.GetAsync, store, 'k'))");
        // The newest request is the one this run just made.
        answer(requests.size() - 1, true, cases[i]);
        step(0.1f);
        EXPECT_EQ(takeLines(), std::vector<std::string>({"false\tstored data is corrupted"})) << cases[i];
    }
}

TEST_F(DataStores, ThreadClosedWhileWaitingIsNeverResumed)
{
    // Closing the waiting thread drops its pending request; answering it afterwards must never
    // print "closed thread ran".
    run("Closed", std::string(kStore) + "store:GetAsync('a') print('closed thread ran')");
    ASSERT_EQ(runtime->core().pendingDataRequests.size(), 1u);
    runtime->core().closeThread(runtime->core().pendingDataRequests[0].thread);
    EXPECT_TRUE(runtime->core().pendingDataRequests.empty());
    answer(0, true, "");

    // A thread woken by another script's coroutine.resume gets what that
    // script passed (nothing here) and has finished by the time its result
    // is ready.
    run("Waiter", std::string(kStore) + R"(
        local waiter
        task.spawn(function()
            waiter = coroutine.running()
            print('early', pcall(store.GetAsync, store, 'b'))
        end)
        coroutine.resume(waiter)
    )");
    // The forced resume gave the thread nothing, so pcall returned true with no values; the later
    // answer finds the thread already finished.
    ASSERT_EQ(requests.size(), 2u);
    answer(1, true, hexEncode(bytes({1, 2})));
    step(0.1f, 2);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"early\ttrue"}));
    EXPECT_TRUE(runtime->core().threadWaits.empty());
}

// A thread resumed by a script in the middle of its request that asks
// again gives the first request up: its result finds no request, and the
// second result answers the second request.
TEST_F(DataStores, AThreadResumedInTheMiddleOfARequestWaitsForItsNewOne)
{
    run("Warm", kStore);
    // The store service is warmed first so the byte count taken here excludes what the first use
    // allocates.
    const uint64_t hostBefore = *runtime->core().hostBytes;
    run("Resumer", std::string(kStore) + R"(
        local waiter
        task.spawn(function()
            waiter = coroutine.running()
            print("first", store:GetAsync("one"))
            print("second", store:GetAsync("two"))
        end)
        coroutine.resume(waiter, "forced")
        waiter = nil
    )");
    // Both requests were made: the second was sent after the forced resume let the thread go on.
    ASSERT_EQ(requests.size(), 2u);
    // The value passed to coroutine.resume became the first call's result.
    EXPECT_EQ(takeLines(), std::vector<std::string>({"first\tforced"}));
    // Only the second request is still pending.
    EXPECT_EQ(runtime->core().pendingDataRequests.size(), 1u);
    // A string "a": count 1, string tag 4, length 1.
    answer(0, true, hexEncode(bytes({1, 4, 1, 0, 'a'})));
    // The first answer finds no request and is dropped, so "a" is never printed.
    answer(1, true, hexEncode(bytes({1, 4, 1, 0, 'b'})));
    step(0.1f, 2);
    EXPECT_EQ(takeLines(), std::vector<std::string>({"second\tb"}));
    EXPECT_TRUE(runtime->core().pendingDataRequests.empty());
    EXPECT_TRUE(runtime->core().threadWaits.empty());
    // All but the script's record, which stays.
    EXPECT_EQ(*runtime->core().hostBytes, hostBefore + kScriptRecordBytes);
}

TEST(HexText, EncodesAndDecodes)
{
    // Each byte becomes two lower-case hex digits.
    EXPECT_EQ(hexEncode("abc"), "616263");
    EXPECT_EQ(hexEncode(bytes({0, 0x0f, 0xf0, 0xff})), "000ff0ff");
    std::string decoded;
    EXPECT_TRUE(hexDecode("000ff0ff", decoded));
    EXPECT_EQ(decoded, bytes({0, 0x0f, 0xf0, 0xff}));
    // Empty text decodes to empty bytes and succeeds.
    EXPECT_TRUE(hexDecode("", decoded));
    EXPECT_EQ(decoded, "");
    // Odd length, an upper-case digit, a non-hex character and spaces are all refused.
    for (const char* bad : {"0", "0F", "g0", "0 ", "6162 63"})
        EXPECT_FALSE(hexDecode(bad, decoded)) << bad;
}

} // namespace
