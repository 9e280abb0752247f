#include "session/send_packet.h"

#include "session/packet_rules.h"
#include "session/packet_type.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {
constexpr size_t kSendPiece = 16384;
}

bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length)
{
    return sendPacket(socket, type, payload, length, kSendStallLimit);
}

bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length,
                std::chrono::milliseconds stallLimit)
{
    // A frame that announces bytes it doesn't carry would put the stream out
    // of step; refuse it like any other invalid message.
    if (!validatePacket(type, payload, length) || (payload == nullptr && length > 0))
        return false;

    char header[kFrameHeaderSize];
    header[0] = static_cast<char>(type);
    std::memcpy(header + 1, &length, sizeof(length));
    std::vector<char> frame(header, header + kFrameHeaderSize);
    if (payload != nullptr && length > 0) {
        const char* bytes = static_cast<const char*>(payload);
        frame.insert(frame.end(), bytes, bytes + length);
    }

    size_t offset = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (offset < frame.size()) {
        size_t piece = std::min(kSendPiece, frame.size() - offset);
        size_t taken = 0;
        switch (sendSome(socket, frame.data() + offset, piece, taken)) {
        case IoStatus::Done:
            offset += taken;
            lastProgress = std::chrono::steady_clock::now();
            break;
        case IoStatus::WouldBlock:
            if (std::chrono::steady_clock::now() - lastProgress >= stallLimit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        case IoStatus::Closed:
        case IoStatus::Failed:
            return false;
        }
    }
    return true;
}
