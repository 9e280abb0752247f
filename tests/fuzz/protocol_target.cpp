// Bytes from a game server: frame cutting and the size rules, then every
// message handler, in a joined session without a window (a world, the local
// character, another player, and a client script listening to a remote event
// and waiting for a remote function's reply).
// Checks that cutting doesn't depend on how the bytes arrive, and that no
// number a server sends reaches the simulation unless it is finite.
#include "fuzz_check.h"

#include "messages.h"
#include "platform/finite.h"
#include "session/chat.h"
#include "session/frame_cutter.h"
#include "session/message_dispatch.h"
#include "session/packet_rules.h"
#include "session/packet_type.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "session/world_payloads.h"
#include "world/avatar.h"
#include "world/character.h"
#include "world/world_state.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace ts = testserver;

namespace {

struct SessionWorld;
void leaveGame(SessionWorld& world);

struct SessionWorld {
    std::deque<Part>& parts = worldState.world.parts;
    PhysicsWorld& physics = worldState.world.physics;
    std::vector<char> joining;

    SessionWorld()
    {
        physics.init();
        // Item names in player lists then dress characters for real.
        worldState.avatarItemCatalogue = loadAvatarItems(ZORV_ASSETS_DIR "/avatar-items.txt");

        ts::TestPlayer me {1, "Me"};
        ts::TestPlayer bot {2, "Bot"};
        bot.items = "cap,halo";
        ts::TestPart base;
        base.name = "Baseplate";
        base.size = {64, 1, 64};
        ts::TestPart spawn;
        spawn.name = "Spawn";
        spawn.isSpawnLocation = true;
        spawn.position = {0, 2, 0};
        ts::TestPart crate;
        crate.name = "Crate";
        crate.anchored = false;
        crate.hasFace = true;
        crate.position = {4, 6, 4};
        const ts::Bytes frames[] = {
            ts::welcome(1),
            ts::playerList({me, bot}),
            ts::worldState({base, spawn, crate}),
            ts::playerJoin(2, "Bot"),
            // Remote events named "Fuzz" and the reply to request 1 are
            // decoded all the way into script values.
            ts::clientScript("Listener", -1, R"(
                local storage = game:GetService("ReplicatedStorage")
                storage.Fuzz.OnClientEvent:Connect(function(...) local n = select("#", ...) end)
                local reply = {storage.Ask:InvokeServer()})"),
        };
        for (const ts::Bytes& frame : frames)
            joining.insert(joining.end(), frame.begin(), frame.end());
    }

    // The characters and the script runtime borrow the played world: they
    // go before it does.
    ~SessionWorld() { leaveGame(*this); }
};

void leaveGame(SessionWorld& world)
{
    resetSessionState();
    loadWorldStateRecords(nullptr, 0, world.parts, world.physics);
}

// What the receive step does with one read's bytes; false on a bad frame.
bool cutAndDispatch(std::vector<char>& received)
{
    std::vector<char> batch;
    bool ok = cutFrames(received, batch) == CutResult::Ok;
    forEachFrame(batch, [](const FrameView& frame) {
        dispatchMessage(frame.type, frame.payload, frame.length);
        return frame.type != uint8_t(PacketType::KICK);
    });
    return ok;
}

// The frames cut from the whole input equal those cut from it arriving in
// two reads, and each of them passes its size rule.
void checkCutting(const std::vector<char>& input, size_t split)
{
    std::vector<char> whole = input;
    std::vector<char> wholeBatch;
    CutResult wholeResult = cutFrames(whole, wholeBatch);

    std::vector<char> pieces(input.begin(), input.begin() + long(split));
    std::vector<char> pieceBatch;
    CutResult pieceResult = cutFrames(pieces, pieceBatch);
    if (pieceResult == CutResult::Ok) {
        pieces.insert(pieces.end(), input.begin() + long(split), input.end());
        pieceResult = cutFrames(pieces, pieceBatch);
    }
    FUZZ_CHECK(pieceResult == wholeResult);
    FUZZ_CHECK(pieceBatch == wholeBatch);
    FUZZ_CHECK(wholeBatch.size() + whole.size() == input.size());

    size_t frames = 0;
    forEachFrame(wholeBatch, [&](const FrameView& frame) {
        FUZZ_CHECK(validatePacket(frame.type, frame.payload, frame.length));
        frames += kFrameHeaderSize + frame.length;
        return true;
    });
    FUZZ_CHECK(frames == wholeBatch.size());
}

void checkCharacter(const Character& character)
{
    FUZZ_CHECK(isFinite(character.getPosition()));
    FUZZ_CHECK(std::isfinite(character.health));
    FUZZ_CHECK(std::isfinite(character.maxHealth));
    FUZZ_CHECK(std::isfinite(character.walkSpeed));
    FUZZ_CHECK(std::isfinite(character.jumpPower));
}

// Whatever a server sent, the simulation holds only finite numbers.
void checkWorld(const SessionWorld& world)
{
    for (const Part& part : world.parts) {
        if (world.physics.bodyOf(&part) == nullptr)
            continue;
        FUZZ_CHECK(isFinite(part.position));
        FUZZ_CHECK(isFinite(part.rotation));
        FUZZ_CHECK(isFinite(part.size));
        FUZZ_CHECK(part.size.x > 0 && part.size.y > 0 && part.size.z > 0);
    }
    if (sessionState.localCharacter) {
        checkCharacter(*sessionState.localCharacter);
        FUZZ_CHECK(sessionState.localCharacter->maxHealth >= 1.0f);
        FUZZ_CHECK(sessionState.localCharacter->health <= sessionState.localCharacter->maxHealth);
    }
    for (const auto& [id, character] : sessionState.remoteCharacters)
        if (character)
            checkCharacter(*character);
    for (const auto& [id, team] : sessionState.game.teamsByPlayer)
        FUZZ_CHECK(team.color.r >= 0 && team.color.r <= 1 && team.color.g >= 0 && team.color.g <= 1
                   && team.color.b >= 0 && team.color.b <= 1);
    FUZZ_CHECK(sessionState.game.toolSlots.size() <= 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SessionWorld world;
    const std::vector<char> input(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    checkCutting(input, size == 0 ? 0 : data[0] % (size + 1));

    std::vector<char> received = world.joining;
    FUZZ_CHECK(cutAndDispatch(received) && received.empty());
    FUZZ_CHECK(sessionState.localCharacter != nullptr && sessionState.remoteCharacters.count(2) == 1
               && sessionState.game.scriptRuntime != nullptr);

    received = input;
    cutAndDispatch(received);
    checkWorld(world);
    // Left before returning, so an input frees all it made: libFuzzer then
    // sees as many frees as allocations, runs no input twice to look for a
    // leak, and what is left over is a real one.
    leaveGame(world);
    return 0;
}
