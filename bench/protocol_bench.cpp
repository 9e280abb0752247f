// Cutting and validating a stream of mixed frames, next to a plain copy of
// the same bytes.
#include "session/frame_cutter.h"
#include "session/packet_type.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Writes one frame as a type byte, a four-byte length in the host's byte order, then the payload;
// a 26-byte payload adds 31 bytes.
void addFrame(std::vector<char>& stream, uint8_t type, std::vector<char> payload)
{
    uint32_t length = static_cast<uint32_t>(payload.size());
    stream.push_back(static_cast<char>(type));
    char header[4];
    std::memcpy(header, &length, 4);
    stream.insert(stream.end(), header, header + 4);
    stream.insert(stream.end(), payload.begin(), payload.end());
}

// What a busy server sends in a second: many state and update frames, some
// chat, now and then a part.
std::vector<char> mixedStream()
{
    std::vector<char> stream;
    // Over 200 rounds: 200 state and 200 update frames, 20 chat frames (i = 0, 10, …, 190) and 8
    // part frames (i = 0, 25, …, 175), 126,284 bytes in all.
    for (int i = 0; i < 200; ++i) {
        addFrame(stream, uint8_t(PacketType::PLAYER_STATE), std::vector<char>(26, 1));
        addFrame(stream, uint8_t(PacketType::WORLD_UPDATE), std::vector<char>(28 * 20, 2));
        if (i % 10 == 0)
            addFrame(stream, uint8_t(PacketType::CHAT), std::vector<char>(292, 'c'));
        if (i % 25 == 0)
            addFrame(stream, uint8_t(PacketType::PART_ADD), std::vector<char>(138, 0));
    }
    return stream;
}

void BM_CutAndValidate(benchmark::State& state)
{
    const std::vector<char> stream = mixedStream();
    std::vector<char> received;
    std::vector<char> batch;
    for (auto _ : state) {
        // The copy back into `received` is timed too; BM_PlainCopy makes the same copy, so the
        // difference between the two is the cutting and validating.
        received = stream;
        batch.clear();
        benchmark::DoNotOptimize(cutFrames(received, batch));
        benchmark::DoNotOptimize(batch.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_CutAndValidate);

void BM_PlainCopy(benchmark::State& state)
{
    const std::vector<char> stream = mixedStream();
    std::vector<char> received;
    // Sized once, outside the loop, so the timed memcpy never allocates.
    std::vector<char> batch(stream.size());
    for (auto _ : state) {
        received = stream;
        std::memcpy(batch.data(), received.data(), received.size());
        benchmark::DoNotOptimize(batch.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_PlainCopy);

}
