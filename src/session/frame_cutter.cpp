/*
 * Moves complete, checked frames from the front of the receive buffer into a batch. Each frame is
 * a type byte followed by a 4-byte length, copied in host byte order, and then the payload.
 */
#include "session/frame_cutter.h"

#include "session/packet_rules.h"
#include "session/packet_type.h"

#include <cstdint>
#include <cstring>

CutResult cutFrames(std::vector<char>& received, std::vector<char>& batch)
{
    size_t offset = 0;
    CutResult result = CutResult::Ok;
    while (received.size() - offset >= kFrameHeaderSize) {
        uint8_t type = static_cast<uint8_t>(received[offset]);
        uint32_t length = 0;
        std::memcpy(&length, received.data() + offset + 1, sizeof(length));
        // Type and length are checked before waiting for the payload, so a corrupt header fails at
        // once instead of waiting for up to kMaxPayloadLength bytes that may never come.
        if (type > kMaxPacketType || length > kMaxPayloadLength) {
            result = CutResult::BadFrame;
            break;
        }
        // An incomplete frame stops the loop with Ok, and its bytes stay for the next read.
        if (received.size() - offset < kFrameHeaderSize + length)
            break;
        if (!validatePacket(type, received.data() + offset + kFrameHeaderSize, length)) {
            result = CutResult::BadFrame;
            break;
        }
        size_t frameSize = kFrameHeaderSize + length;
        batch.insert(batch.end(), received.begin() + static_cast<long>(offset),
                     received.begin() + static_cast<long>(offset + frameSize));
        offset += frameSize;
    }
    // One erase per read rather than one per frame keeps a burst of small
    // frames linear.
    received.erase(received.begin(), received.begin() + static_cast<long>(offset));
    return result;
}
