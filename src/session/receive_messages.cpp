#include "session/receive_messages.h"

#include "platform/log_lines.h"
#include "platform/tcp_socket.h"
#include "session/frame_cutter.h"
#include "session/game_connection.h"
#include "session/message_dispatch.h"
#include "session/packet_type.h"
#include "session/session_state.h"

namespace {
// The receive and packet logs show one read in this many.
constexpr int kLogSampling = 60;
}

void receiveGameMessages()
{
    char chunk[kReceiveChunk];
    size_t count = 0;
    switch (receiveSome(sessionState.connection.gameSocket, chunk, sizeof(chunk), count)) {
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

    sessionState.connection.receiveBuffer.insert(sessionState.connection.receiveBuffer.end(), chunk, chunk + count);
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
}
