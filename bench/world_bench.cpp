// A full world rebuild at the largest size a WORLD_STATE can carry, one
// physics step of a world whose every part is loose, and a frame of the
// local character dressed in the avatar a website sent with 1 MB of items.
#include "session/protocol_records.h"
#include "session/world_payloads.h"
#include "web/avatar_download.h"
#include "world/avatar.h"
#include "world/character.h"
#include "world/part.h"
#include "world/physics_world.h"
#include "world/world_state.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 4 + 489 x 134 = 65530 bytes, just under the message cap.
constexpr int kLargestWorld = 489;

// Blocks, balls and wedges in a grid of touching unit cells above a floor.
std::vector<char> worldRecords(int count)
{
    std::vector<char> bytes(size_t(count) * sizeof(PartRecord));
    for (int i = 0; i < count; ++i) {
        PartRecord record {};
        record.shape = i == 0 ? 0 : i % 3;
        std::snprintf(record.name, sizeof(record.name), i == 0 ? "Baseplate" : "Part%d", i);
        record.parentId = -1;
        float position[3] = {float(i % 23) - 11.0f, 0.5f, float(i / 23) - 11.0f};
        float size[3] = {1, 1, 1};
        if (i == 0) {
            position[0] = position[2] = 0.0f;
            position[1] = -0.5f;
            size[0] = size[2] = 100.0f;
        }
        std::memcpy(record.position, position, sizeof(position));
        std::memcpy(record.size, size, sizeof(size));
        record.color[0] = record.color[1] = record.color[2] = 0.5f;
        record.physicsFlags = i == 0 ? 0x03 : 0x02; // only the floor is anchored
        record.auxValue = 1.0f;
        std::memcpy(bytes.data() + size_t(i) * sizeof(PartRecord), &record, sizeof(record));
    }
    return bytes;
}

// The rebuild logs three lines each time; keep them out of the report.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

void perPart(benchmark::State& state, int parts)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * parts);
    state.counters["per_part"] = benchmark::Counter(double(parts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct LargestWorld {
    LargestWorld() { physics.init(); }

    void load()
    {
        QuietStdout quiet;
        loadWorldStateRecords(records.data(), kLargestWorld, parts, physics);
    }

    const std::vector<char> records = worldRecords(kLargestWorld);
    PhysicsWorld physics;
    std::deque<Part> parts;
};

void BM_WorldStateRebuild(benchmark::State& state)
{
    LargestWorld world;
    for (auto _ : state) {
        world.load();
        benchmark::DoNotOptimize(world.physics.bodyOf(&world.parts.back()));
    }
    perPart(state, kLargestWorld);
}
BENCHMARK(BM_WorldStateRebuild)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepAllDynamic(benchmark::State& state)
{
    LargestWorld world;
    world.load();
    for (int frame = 0; frame < 30; ++frame)
        world.physics.step(1.0f / 60.0f);
    for (auto _ : state) {
        // Resting parts would fall asleep and cost nothing; keep them all in
        // the simulation.
        for (Part& part : world.parts)
            wakeBody(world.physics.bodyOf(&part));
        world.physics.step(1.0f / 60.0f);
    }
    perPart(state, kLargestWorld - 1);
}
BENCHMARK(BM_PhysicsStepAllDynamic)->Unit(benchmark::kMicrosecond);

// The website's avatar answer of `bytes`, the largest an answer may be, with
// one item listed again and again.
std::string avatarAnswerWithItems(size_t bytes)
{
    std::string items;
    while (items.size() + 4 + 64 <= bytes)
        items += "cap,";
    return R"({"success":true,"faceId":"smile","accessories":")" + items + R"("})";
}

// A frame of the local character (posing it and its accessories), dressed
// in `items`.
void localCharacterFrames(benchmark::State& state, const std::string& items)
{
    PhysicsWorld physics;
    physics.init();
    std::deque<Part> parts;
    AvatarItemCatalogue catalogue = loadAvatarItems(ZORV_SOURCE_DIR "/assets/avatar-items.txt");
    Character character({0.0f, 5.0f, 0.0f}, &physics, &parts, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1},
                        {1, 1, 1});
    applyAccessories(&character, catalogue, items);
    for (auto _ : state) {
        character.update(1.0f / 60.0f, nullptr);
        benchmark::DoNotOptimize(parts.back().position);
    }
    state.counters["parts"] = double(parts.size());
}

// The list as the website sent it, as the client took it before.
void BM_LocalCharacterFrameDressedAsSent(benchmark::State& state)
{
    const std::string answer = avatarAnswerWithItems(1 << 20);
    const size_t start = answer.find("cap,");
    localCharacterFrames(state, answer.substr(start, answer.rfind('"') - start));
}
BENCHMARK(BM_LocalCharacterFrameDressedAsSent)->Unit(benchmark::kMicrosecond);

// The list as the client keeps it from the same answer.
void BM_LocalCharacterFrameDressedFromTheAnswer(benchmark::State& state)
{
    {
        QuietStdout quiet;
        applyAvatarAnswer(avatarAnswerWithItems(1 << 20));
    }
    localCharacterFrames(state, worldState.ownAvatar.items);
}
BENCHMARK(BM_LocalCharacterFrameDressedFromTheAnswer)->Unit(benchmark::kMicrosecond);

}
