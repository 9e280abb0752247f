#include "session/receive_messages.h"

#include "platform/log_lines.h"
#include "platform/tcp_socket.h"
#include "session/frame_cutter.h"
#include "session/game_connection.h"
#include "session/message_dispatch.h"
#include "session/packet_type.h"
#include "session/session_state.h"

#include <algorithm>
#include <vector>

namespace {

// The receive and packet logs show one read in this many.
constexpr int kLogSampling = 60;

// Cuts what the buffer holds and handles it, as one read's worth; false once
// the connection has ended (a kick or an unreadable frame).
bool handleReceived(size_t count)
{
    std::vector<char> batch;
    const bool unreadable = cutFrames(sessionState.connection.receiveBuffer, batch) == CutResult::BadFrame;

    if (sessionState.receiveCounter % kLogSampling == 0)
        logLine("Recv bytes: ", count);
    ++sessionState.receiveCounter;

    forEachFrame(batch, [](const FrameView& frame) {
        if (sessionState.receiveCounter % kLogSampling == 0)
            logLine("Packet Type: ", int(frame.type), " Size: ", frame.length);
        dispatchMessage(frame.type, frame.payload, frame.length);
        // A kick ends this batch: what the server sent after it is dropped.
        return frame.type != uint8_t(PacketType::KICK);
    });

    // The frames before the unreadable one are handled first, so that the
    // disconnect also ends whatever they started (a script runtime, a
    // player id); a kick among them has already disconnected.
    if (unreadable && sessionState.connection.connected)
        handleDisconnect("The server sent data this client could not read.");
    return sessionState.connection.connected;
}

}

void receiveGameMessages(size_t budget)
{
    // A busy server sends more than one read a frame; reading only that would
    // leave its stream ever further behind. So a frame reads until nothing is
    // waiting, up to the budget, and each read's messages are handled before
    // the next read, in the order they came.
    std::vector<char>& received = sessionState.connection.receiveBuffer;
    size_t taken = 0;
    while (taken < budget) {
        // Read straight onto the end of the buffer; what the read didn't fill
        // is cut off again at once.
        const size_t held = received.size();
        received.resize(held + std::min(kReceiveChunk, budget - taken));
        size_t count = 0;
        IoStatus status = receiveSome(sessionState.connection.gameSocket, received.data() + held,
                                      received.size() - held, count);
        received.resize(held + (status == IoStatus::Done ? count : 0));
        switch (status) {
        case IoStatus::WouldBlock:
            return;
        case IoStatus::Closed:
            handleDisconnect("The server closed the connection.");
            return;
        case IoStatus::Failed:
            handleDisconnect("Lost connection to the game server.");
            return;
        case IoStatus::Done:
            break;
        }
        taken += count;
        if (!handleReceived(count))
            return;
    }
}
