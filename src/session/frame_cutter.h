#pragma once

#include "session/packet_type.h"

#include <cstdint>
#include <cstring>
#include <vector>

enum class CutResult {
    Ok,       // everything complete was moved; any rest waits for more bytes
    BadFrame, // a type above 24, a length above 65536 or a payload its type refuses
};

// Moves every complete, valid frame (header included) from the front of
// `received` to the end of `batch`. On a bad frame it stops; the frames cut
// before it stay in the batch and the bad bytes stay in `received`.
CutResult cutFrames(std::vector<char>& received, std::vector<char>& batch);

// One frame of a batch that cutFrames produced.
struct FrameView {
    unsigned char type;
    const char* payload;
    unsigned int length;
};

// Walks the frames of a batch that cutFrames produced; returning false from
// `visit` stops the walk.
template <typename Visit>
void forEachFrame(const std::vector<char>& batch, Visit visit)
{
    size_t offset = 0;
    while (offset + kFrameHeaderSize <= batch.size()) {
        FrameView frame {};
        frame.type = static_cast<unsigned char>(batch[offset]);
        uint32_t length = 0;
        std::memcpy(&length, batch.data() + offset + 1, sizeof(length));
        frame.length = length;
        frame.payload = batch.data() + offset + kFrameHeaderSize;
        offset += kFrameHeaderSize + length;
        if (!visit(frame))
            return;
    }
}
