/*
 * Frames a typed payload as one header-plus-bytes buffer, checks the payload against the type's
 * rule, then writes it to a socket in pieces until every byte is sent. Both sendPacket overloads
 * and sendGameMessageBytes end in sendFrame. The game form uses the session's game socket and
 * refuses while gameConnectionUp is false. A send that makes no progress for the stall limit, or
 * meets a closed or failed socket, returns false.
 */
#include "session/send_packet.h"

#include "session/packet_rules.h"
#include "session/session_state.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The largest slice handed to one sendSome call, so a large frame goes out in several pieces.
constexpr size_t kSendPiece = 16384;

bool sendFrame(SocketHandle socket, uint8_t type, std::string_view record, std::string_view trailing,
               std::chrono::milliseconds stallLimit)
{
    const size_t length = record.size() + trailing.size();
    // A payload that is too long is refused before the frame is built or anything is sent.
    if (length > kMaxPayloadLength)
        return false;
    std::vector<char> frame(kFrameHeaderSize + length);
    frame[0] = static_cast<char>(type);
    const uint32_t wireLength = uint32_t(length);
    // Bytes 1 to 4 hold the payload length in host byte order; memcpy avoids an unaligned store at
    // offset 1.
    std::memcpy(frame.data() + 1, &wireLength, sizeof(wireLength));
    std::copy(record.begin(), record.end(), frame.begin() + kFrameHeaderSize);
    std::copy(trailing.begin(), trailing.end(), frame.begin() + long(kFrameHeaderSize + record.size()));
    // The rule reads the frame's own bytes: what was checked is what goes out.
    if (!validatePacket(type, frame.data() + kFrameHeaderSize, wireLength))
        return false;

    size_t offset = 0;
    // Reset on each accepted piece, so the stall limit measures time without progress, not the
    // length of the whole send.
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
            // A short sleep between retries keeps a full send buffer from spinning the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        case IoStatus::Closed:
        case IoStatus::Failed:
            return false;
        }
    }
    return true;
}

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
    if (payload == nullptr && length > 0)
        return false;
    std::string_view bytes = payload != nullptr ? std::string_view(static_cast<const char*>(payload), length)
                                                : std::string_view();
    return sendFrame(socket, type, bytes, {}, stallLimit);
}

bool sendGameMessageBytes(PacketType type, const void* record, uint32_t recordSize, std::string_view trailing)
{
    if (!gameConnectionUp())
        return false;
    return sendFrame(sessionState.connection.gameSocket, uint8_t(type),
                     std::string_view(static_cast<const char*>(record), recordSize), trailing, kSendStallLimit);
}
