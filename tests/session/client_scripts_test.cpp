// The client's side of the runtime: creating it, its host slots, the output
// sink, the player list and the key table.
#include "platform/game_clock.h"
#include "platform/text_fields.h"
#include "script/enums.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/client_callbacks.h"
#include "session/client_scripts.h"
#include "session/key_bindings.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "world/character.h"
#include "world/part.h"
#include "world/physics_world.h"
#include "world/server_parts.h"

#include "test_game_server.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <lua.h>
#include <lualib.h>

#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// Zero-initialises the entry so unset fields are 0, then writes the name bounded by the size of
// the entry's name field.
PlayerListEntry listEntry(int playerId, const std::string& name, int userId)
{
    PlayerListEntry entry {};
    entry.playerId = playerId;
    writeTextField(entry.name, sizeof(entry.name), name);
    entry.userId = userId;
    return entry;
}

// Each test starts with local player 5 and two listed players (5 "Me" user 500, 9 "Other" user
// 900), an empty chat log and fresh script state; the destructor resets the session state and
// clears the physics world so no runtime or character carries into the next test.
class ClientScripts : public testing::Test {
protected:
    ClientScripts()
    {
        physics.init();
        sessionState.connection.localPlayerId = 5;
        sessionState.connection.playerList = {listEntry(5, "Me", 500), listEntry(9, "Other", 900)};
        sessionState.chatLog.clear();
        resetScriptState();
    }

    ~ClientScripts() override
    {
        resetSessionState();
        physics.clear();
    }

    std::deque<Part> parts;
    PhysicsWorld physics;
};

// Creating the runtime copies the connection's player list into the runtime core, keyed by player
// id.
TEST_F(ClientScripts, ANewRuntimeKnowsTheListedPlayersAndFillsTheClientSlots)
{
    createClientScripts(parts, physics);
    ASSERT_TRUE(sessionState.game.scriptRuntime);
    EXPECT_TRUE(sessionState.game.scriptRuntime->core().isClient);
    EXPECT_EQ(sessionState.game.scriptRuntime->core().localPlayerId, 5);
    ASSERT_EQ(sessionState.game.scriptRuntime->core().players.size(), 2u);
    EXPECT_EQ(sessionState.game.scriptRuntime->core().players[5].name, "Me");
    EXPECT_EQ(sessionState.game.scriptRuntime->core().players[9].userId, 900);

    // Only the slots checked as true get client handlers here; the others stay empty.
    const ScriptCallbacks& slots = sessionState.game.scriptRuntime->core().callbacks;
    EXPECT_FALSE(slots.partChanged);
    EXPECT_TRUE(slots.humanoidChanged);
    EXPECT_TRUE(slots.moveCharacter);
    EXPECT_TRUE(slots.chatLine);
    EXPECT_TRUE(slots.output);
    EXPECT_FALSE(slots.kickPlayer);
    EXPECT_TRUE(slots.fireRemote);
    EXPECT_TRUE(slots.invokeServer);
    EXPECT_FALSE(slots.invokeReply);
    EXPECT_FALSE(slots.objectsChanged);
    EXPECT_FALSE(slots.toolChanged);
    EXPECT_TRUE(slots.playSound);
    EXPECT_TRUE(slots.stopSound);
    EXPECT_FALSE(slots.dataStoreRequest);
    EXPECT_TRUE(slots.isKeyDown);
    // The id conversion slots must agree with the free functions, checked with index 3.
    EXPECT_EQ(slots.toNetworkId(3), networkIdFromPartIndex(3));
    EXPECT_EQ(slots.fromNetworkId(3), partIndexFromNetworkId(3));

    // Output reaches the overlay's lines; errors also reach the chat.
    testing::internal::CaptureStdout();
    // The script prints "hi" and then raises an error, so two output lines appear; only the error
    // becomes a chat entry, marked as a system line from "Script".
    sessionState.game.scriptRuntime->addScript({"Hello", -1, "print('hi') error('oops')", true});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("[Hello] hi\n"), std::string::npos);
    ASSERT_EQ(scriptState.scriptOutputLines.size(), 2u);
    EXPECT_EQ(scriptState.scriptOutputLines[0], "[Hello] hi");
    ASSERT_EQ(sessionState.chatLog.size(), 1u);
    EXPECT_EQ(sessionState.chatLog[0].sender, "Script");
    EXPECT_TRUE(sessionState.chatLog[0].system);

    // A second world replaces the runtime; the heap counter stays true.
    createClientScripts(parts, physics);
    resetScriptRuntime();
    EXPECT_FALSE(sessionState.game.scriptRuntime);
    EXPECT_EQ(scriptState.clientScriptHeapBytes, 0u);
}

TEST_F(ClientScripts, PlayerListChangesReachTheRuntime)
{
    createClientScripts(parts, physics);
    sessionState.game.scriptRuntime->addScript({"Watcher", -1, R"(
        game.Players.PlayerAdded:Connect(function(player) print('joined', player.Name) end)
        game.Players.PlayerRemoving:Connect(function(player) print('leaving', player.Name) end)
    )", true});
    // Cleared so that only lines caused by the sync are counted below.
    scriptState.scriptOutputLines.clear();

    testing::internal::CaptureStdout();
    sessionState.connection.playerList = {listEntry(5, "Renamed", 500), listEntry(12, "New", 1200)};
    syncScriptPlayers();
    // Ends the capture; the printed text is not checked.
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(scriptState.scriptOutputLines.size(), 2u);
    // The new list adds 12 and drops 9, so PlayerAdded fires for "New" and then PlayerRemoving for
    // "Other"; print joins its arguments with a tab.
    EXPECT_EQ(scriptState.scriptOutputLines[0], "[Watcher] joined\tNew");
    EXPECT_EQ(scriptState.scriptOutputLines[1], "[Watcher] leaving\tOther");
    // Player 5 stays in both lists, so the sync leaves its entry alone and the new name "Renamed"
    // is not taken up.
    EXPECT_EQ(sessionState.game.scriptRuntime->core().players[5].name, "Me");
    EXPECT_FALSE(sessionState.game.scriptRuntime->core().players.count(9));
}

TEST(ScriptOutput, KeepsTheNewestSixtyEntriesCutTo300BytesOfWholeCharacters)
{
    scriptState.scriptOutputLines.clear();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 61; ++i)
        appendScriptOutput("line " + std::to_string(i));
    appendScriptOutput(std::string(400, 'x'));
    // A character across byte 300 is left out whole.
    std::string vietnamese;
    for (int i = 0; i < 140; ++i)
        vietnamese += "ễ";
    // Each "ễ" is three bytes in UTF-8, so this entry is 421 bytes; the 300-byte cut keeps "x"
    // plus 99 whole characters (1 + 297 = 298 bytes), since the 100th would end at byte 301.
    appendScriptOutput("x" + vietnamese);
    appendScriptOutput("error\ntraceback");
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(scriptState.scriptOutputLines.size(), 60u);
    EXPECT_EQ(scriptState.scriptOutputLines.front(), "line 4");
    EXPECT_EQ(scriptState.scriptOutputLines[57], std::string(300, 'x'));
    EXPECT_EQ(scriptState.scriptOutputLines[58], "x" + vietnamese.substr(0, 297));
    // A newline inside one call stays in a single entry.
    EXPECT_EQ(scriptState.scriptOutputLines.back(), "error\ntraceback");
    // Standard output gets each line uncut, including lines later dropped from the list.
    EXPECT_NE(printed.find(std::string(400, 'x') + "\n"), std::string::npos);
    EXPECT_NE(printed.find("line 0\nline 1\n"), std::string::npos);
    scriptState.scriptOutputLines.clear();
}

// The client's own runtime keeps its scripts' log within the allowance; the
// runtime of the next world from the server gets no new one, and the
// client's end says what was left out.
TEST_F(ClientScripts, AGamesFloodOfPrintsIsCutInTheLogAndCountedWhenTheClientEnds)
{
    // Fixes the game clock for the test and is undone with nullptr at the end, so the allowance
    // does not depend on real time.
    setGameClockForTesting([] { return 50.0; });
    createClientScripts(parts, physics);
    testing::internal::CaptureStdout();
    // Only the first burstLines prints of the flood reach standard output.
    sessionState.game.scriptRuntime->addScript({"Flood", -1, "for i = 1, 5000 do print(i) end", true});
    resetScriptRuntime();
    // The next world's runtime prints nothing to the log, yet its line still reaches the overlay's
    // lines.
    createClientScripts(parts, physics);
    sessionState.game.scriptRuntime->addScript({"Next", -1, "print('next world')", true});
    resetScriptRuntime();
    // Writes a closing summary line counting what was left out: the flood's 5000 − burstLines
    // lines plus the one line from "Next"; with a burst of 200 that gives 4801.
    finishScriptLog();
    std::string log = testing::internal::GetCapturedStdout();
    setGameClockForTesting(nullptr);

    const size_t burst = size_t(kScriptLogLimits.burstLines);
    EXPECT_NE(log.find("[Flood] " + std::to_string(burst) + "\n"), std::string::npos);
    EXPECT_EQ(log.find("[Flood] " + std::to_string(burst + 1) + "\n"), std::string::npos);
    EXPECT_EQ(log.find("[Next]"), std::string::npos);
    // Searches back from the character before the final newline to isolate the last line.
    const std::string lastLine = log.substr(log.rfind('\n', log.size() - 2) + 1);
    EXPECT_EQ(lastLine.rfind("Script output: " + std::to_string(5000 - burst + 1) + " lines (", 0), 0u) << lastLine;
    EXPECT_TRUE(lastLine.ends_with(" left out\n")) << lastLine;
    EXPECT_EQ(scriptState.scriptOutputLines.back(), "[Next] next world");
}

TEST_F(ClientScripts, RemoteSendsCarryTheNameFieldAndPayload)
{
    testserver::TestGameServer server;
    ASSERT_TRUE(server.start());
    // A real loopback TCP connection to the test server stands in for the game socket.
    SocketHandle socket = createTcpSocket();
    unsigned int address = 0;
    parseIpv4("127.0.0.1", address);
    ASSERT_TRUE(connectWithTimeout(socket, address, server.port(), 2000ms));
    ASSERT_TRUE(server.waitForClient(2000ms));

    // Nothing goes out while disconnected.
    sendRemoteEvent("Early", "\x01\x00", -1);
    sessionState.connection.gameSocket.reset(socket);
    sessionState.connection.connected = true;
    // A 70-character name is cut to 63 characters, with byte 63 left as the terminator.
    sendRemoteEvent(std::string(70, 'n'), std::string("\x01\x02", 2), -1);
    sendInvokeRequest("Ask", 7, std::string("\x00", 1));
    // Frames on one TCP stream arrive in order, so when the invoke frame has arrived the event
    // frame before it has too.
    ASSERT_TRUE(server.waitForFrame(uint8_t(PacketType::REMOTE_INVOKE), 2000ms));

    auto frames = server.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, uint8_t(PacketType::REMOTE_EVENT));
    ASSERT_EQ(frames[0].payload.size(), sizeof(RemoteEventHeader) + 2);
    RemoteEventHeader event;
    std::memcpy(&event, frames[0].payload.data(), sizeof(event));
    EXPECT_EQ(std::string(event.name, 63), std::string(63, 'n'));
    EXPECT_EQ(event.name[63], '\0');
    EXPECT_EQ(event.dataLength, 2u);
    EXPECT_EQ(frames[0].payload[sizeof(RemoteEventHeader) + 1], 2);

    RemoteInvokeHeader invoke;
    ASSERT_EQ(frames[1].payload.size(), sizeof(RemoteInvokeHeader) + 1);
    std::memcpy(&invoke, frames[1].payload.data(), sizeof(invoke));
    EXPECT_STREQ(invoke.name, "Ask");
    EXPECT_EQ(invoke.requestId, 7u);
    EXPECT_EQ(invoke.dataLength, 1u);
}

TEST_F(ClientScripts, HumanoidAndMoveRequestsReachOnlyTheLocalCharacter)
{
    sessionState.localCharacter
        = std::make_unique<Character>(glm::vec3(0.0f, 5.0f, 0.0f), &physics, &parts, glm::vec3(1.0f), glm::vec3(1.0f),
                                      glm::vec3(1.0f), glm::vec3(1.0f), glm::vec3(1.0f), glm::vec3(1.0f));
    // Player 9 is not the local player, so the state is ignored and maxHealth keeps its default of
    // 100.
    applyHumanoidState(9, {10.0f, 50.0f, 1.0f, 1.0f});
    EXPECT_EQ(sessionState.localCharacter->maxHealth, 100.0f);

    // The four fields are health, maxHealth, walkSpeed and jumpPower, in that order.
    applyHumanoidState(5, {40.0f, 150.0f, 30.0f, 15.0f});
    EXPECT_EQ(sessionState.localCharacter->health, 40.0f);
    EXPECT_EQ(sessionState.localCharacter->maxHealth, 150.0f);
    EXPECT_EQ(sessionState.localCharacter->walkSpeed, 30.0f);
    EXPECT_EQ(sessionState.localCharacter->jumpPower, 15.0f);

    // Zero health kills the character, which comes back whole.
    applyHumanoidState(5, {0.0f, 150.0f, 30.0f, 15.0f});
    EXPECT_EQ(sessionState.localCharacter->health, 150.0f);

    // A state with a non-finite value is dropped whole; health never exceeds
    // the maximum.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each of these states has a NaN or infinite value somewhere, and each must leave all four
    // fields as they were.
    for (const HumanoidState& poisoned : {HumanoidState {nan, 150.0f, 1.0f, 1.0f}, HumanoidState {1.0f, nan, 1.0f, 1.0f},
                                          HumanoidState {inf, inf, 1.0f, 1.0f}, HumanoidState {1.0f, 150.0f, nan, -inf}}) {
        applyHumanoidState(5, poisoned);
        EXPECT_EQ(sessionState.localCharacter->health, 150.0f);
        EXPECT_EQ(sessionState.localCharacter->maxHealth, 150.0f);
        EXPECT_EQ(sessionState.localCharacter->walkSpeed, 30.0f);
        EXPECT_EQ(sessionState.localCharacter->jumpPower, 15.0f);
    }
    // maxHealth 0 is raised to 1, and health 500 is then held to that maximum of 1.
    applyHumanoidState(5, {500.0f, 0.0f, 30.0f, 15.0f});
    EXPECT_EQ(sessionState.localCharacter->maxHealth, 1.0f);
    EXPECT_EQ(sessionState.localCharacter->health, 1.0f);

    // A teleport for another player's id must not move the local character.
    teleportLocalCharacter(9, {50.0f, 50.0f, 50.0f});
    EXPECT_NE(sessionState.localCharacter->getPosition(), glm::vec3(50.0f, 50.0f, 50.0f));
    teleportLocalCharacter(5, {20.0f, 8.0f, -3.0f});
    EXPECT_EQ(sessionState.localCharacter->getPosition(), glm::vec3(20.0f, 8.0f, -3.0f));
}

TEST(KeyBindings, FiftyOneKeysMapToTheirKeyCodes)
{
    // Entry i carries key code i + 1, because script key 0 is Unknown and has no interface key;
    // this gives 51 entries.
    const std::vector<KeyBinding>& table = keyBindingTable();
    auto keyCode = [](const KeyBinding& binding) { return static_cast<int>(binding.key); };
    ASSERT_EQ(table.size(), 51u);
    EXPECT_EQ(table[0].imguiKey, ImGuiKey_A);
    EXPECT_EQ(keyCode(table[0]), 1);
    EXPECT_EQ(keyCode(table[25]), 26);
    EXPECT_EQ(table[26].imguiKey, ImGuiKey_0);
    EXPECT_EQ(keyCode(table[26]), keyCodeFromName("Zero"));
    EXPECT_EQ(keyCode(table[37]), keyCodeFromName("Return"));
    EXPECT_EQ(keyCode(table[50]), keyCodeFromName("Right"));
    for (const KeyBinding& binding : table)
        EXPECT_GT(keyCode(binding), 0);
    // Every script key but Unknown has exactly one interface key, in KeyCode order.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(keyCode(table[i]), int(i) + 1) << kScriptKeys[i + 1].name;
    // Every call returns the same table object.
    EXPECT_EQ(&table, &keyBindingTable());

    // With no ImGui context no key can be down.
    EXPECT_FALSE(isScriptKeyDown(keyCodeFromName("LeftControl"))); // no interface frame
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // A display size and the texture flag are set before NewFrame so a frame can start without a
    // window; the Ctrl event queued beforehand counts as down in that frame.
    io.DisplaySize = {64.0f, 64.0f};
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.AddKeyEvent(ImGuiKey_LeftCtrl, true);
    ImGui::NewFrame();
    EXPECT_TRUE(isScriptKeyDown(keyCodeFromName("LeftControl")));
    EXPECT_FALSE(isScriptKeyDown(keyCodeFromName("RightControl")));
    // Unknown has no entry in the table, so it is never down.
    EXPECT_FALSE(isScriptKeyDown(keyCodeFromName("Unknown")));
    ImGui::EndFrame();
    ImGui::DestroyContext();
}

} // namespace
