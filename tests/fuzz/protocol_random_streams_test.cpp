/*
 * Drives the fuzz entry point linked into this test with 20000 inputs from a fixed-seed generator,
 * so every run replays the same bytes. Even rounds take a stream of well-formed frames, overwrite
 * one to eight random bytes and cut it to a random length. Odd rounds are random bytes up to 599
 * long. The test passes if no input crashes or trips a check.
 */
#include "session/packet_type.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Frames that pass the size rules, so mutations of them reach the decoders
// rather than dying at the header check.
std::vector<uint8_t> seedStream()
{
    std::vector<uint8_t> stream;
    // Each frame is a type byte, then the payload length as four little-endian bytes (138 becomes
    // 8A 00 00 00), then the payload.
    auto add = [&](uint8_t type, std::vector<uint8_t> payload) {
        uint32_t length = static_cast<uint32_t>(payload.size());
        stream.push_back(type);
        for (int shift = 0; shift < 32; shift += 8)
            stream.push_back(static_cast<uint8_t>(length >> shift));
        stream.insert(stream.end(), payload.begin(), payload.end());
    };
    std::vector<uint8_t> world(4 + 134 * 3, 0x41);
    world[0] = 3; world[1] = world[2] = world[3] = 0;
    add(7, world);
    add(9, std::vector<uint8_t>(138, 0x7f));
    add(6, std::vector<uint8_t>(292, 'a'));
    add(5, std::vector<uint8_t>(56, 0xff));
    return stream;
}

}

TEST(ProtocolFuzzReplay, RandomAndMutatedStreamsNeverCrash)
{
    std::mt19937 random(20261214);
    const std::vector<uint8_t> seed = seedStream();
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> input;
        if (round % 2 == 0) {
            input = seed;
            int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i)
                input[random() % input.size()] = static_cast<uint8_t>(random());
            // Any length from zero to the full stream, so empty input and frames cut mid-header or
            // mid-payload occur.
            input.resize(random() % (input.size() + 1));
        } else {
            input.resize(random() % 600);
            for (uint8_t& byte : input)
                byte = static_cast<uint8_t>(random() % 4 == 0 ? random() % 25 : random());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    SUCCEED();
}
