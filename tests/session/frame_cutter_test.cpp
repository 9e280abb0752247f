/*
 * Checks cutFrames, which moves each whole frame from the front of a receive buffer onto the end
 * of a batch and leaves an unfinished tail behind, and forEachFrame, which walks the frames of a
 * batch. The streams are built from testserver frames. typesOf reads a batch back as its list of
 * frame types, so a test can compare both the bytes and the frame boundaries.
 */
#include "session/frame_cutter.h"

#include "wire_writer.h"

#include <gtest/gtest.h>

using testserver::WireWriter;

namespace {

std::vector<char> asChars(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void append(std::vector<uint8_t>& stream, const std::vector<uint8_t>& frame)
{
    stream.insert(stream.end(), frame.begin(), frame.end());
}

// WELCOME, an empty WORLD_UPDATE, a CHAT and a KICK, back to back.
std::vector<uint8_t> mixedStream()
{
    std::vector<uint8_t> stream;
    append(stream, testserver::frame(1, WireWriter().u32(7).data()));
    append(stream, testserver::frame(5, {}));
    append(stream, testserver::frame(6, WireWriter().i32(-1).text("Server", 32).text("hello", 256).data()));
    append(stream, testserver::frame(16, WireWriter().text("bye", 128).data()));
    return stream;
}

// Its callback returns true for every frame, so all types are collected in order.
std::vector<unsigned char> typesOf(const std::vector<char>& batch)
{
    std::vector<unsigned char> types;
    forEachFrame(batch, [&](const FrameView& frame) {
        types.push_back(frame.type);
        return true;
    });
    return types;
}

}

TEST(FrameCutter, EverySplitPointGivesTheSameFrames)
{
    const std::vector<uint8_t> stream = mixedStream();
    const std::vector<unsigned char> expected = {1, 5, 6, 16};
    // Every split from 0 to the full length is tried, both ends included: a split of 0 leaves the
    // first call nothing, and a split at the full length leaves the second call nothing.
    for (size_t split = 0; split <= stream.size(); ++split) {
        std::vector<char> received(stream.begin(), stream.begin() + static_cast<long>(split));
        std::vector<char> batch;
        ASSERT_EQ(cutFrames(received, batch), CutResult::Ok) << split;
        size_t cut = batch.size();
        // Only the unfinished frame stays behind.
        EXPECT_EQ(cut + received.size(), split);
        // The second call appends to the same batch, so afterwards the batch must hold the whole
        // stream byte for byte.
        received.insert(received.end(), stream.begin() + static_cast<long>(split), stream.end());
        ASSERT_EQ(cutFrames(received, batch), CutResult::Ok) << split;
        EXPECT_TRUE(received.empty()) << split;
        EXPECT_EQ(batch, asChars(stream)) << split;
        EXPECT_EQ(typesOf(batch), expected) << split;
    }
}

TEST(FrameCutter, BadFrameKeepsTheFramesBeforeIt)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bad;
    };
    const Case cases[] = {
        {"type 30", testserver::frame(30, WireWriter().u32(1).data())},
        {"length above the cap, payload not yet here", testserver::rawFrame(5, 65537, {})},
        {"valid header, payload its type refuses", testserver::frame(1, WireWriter().u32(1).u8(0).data())},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream;
        append(stream, testserver::frame(1, WireWriter().u32(3).data()));
        append(stream, testserver::frame(4, WireWriter().u32(9).data()));
        append(stream, c.bad);
        // A good frame follows the bad one, and the type check below expects it not to be
        // delivered.
        append(stream, testserver::frame(1, WireWriter().u32(5).data()));
        std::vector<char> received = asChars(stream);
        std::vector<char> batch;
        EXPECT_EQ(cutFrames(received, batch), CutResult::BadFrame) << c.what;
        EXPECT_EQ(typesOf(batch), (std::vector<unsigned char> {1, 4})) << c.what;
    }
}

TEST(FrameCutter, HeaderAloneWaitsForPayload)
{
    std::vector<uint8_t> frame = testserver::frame(7, WireWriter().u32(0).data());
    // Only the first five bytes arrive and no payload has come yet, so nothing is cut and all five
    // bytes stay in the buffer.
    std::vector<char> received(frame.begin(), frame.begin() + 5);
    std::vector<char> batch;
    EXPECT_EQ(cutFrames(received, batch), CutResult::Ok);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(received.size(), 5u);
}
