/*
 * Walks a batch from cutFrames frame by frame and hands each frame's type, length and payload
 * pointer to the visitor. Lengths are not checked again here, so the batch must come from
 * cutFrames.
 */
#pragma once

#include "session/packet_type.h"

#include <cstdint>
#include <cstring>

// Returning false from `visit` stops the walk.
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
