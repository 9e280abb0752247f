#include "session/receive_messages.h"

#include "platform/log_lines.h"
#include "platform/tcp_socket.h"
#include "script/script_runtime.h"
#include "session/client_scripts.h"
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

// The scripts' queue of what the server sent is full: nothing more is
// handled, whether for scripts or not, so that everything keeps its order,
// and nothing more is read, so that the server waits instead of the
// client's memory growing. Only while the frames step the scripts, which
// drains the queue: otherwise it would wait for ever, and what could end
// that state (a new world, a kick) would never be read.
bool scriptsHoldBack()
{
    return clientScriptsStep() && sessionState.game.scriptRuntime->serverQueueFull();
}

// Cuts what the buffer holds and handles it in order. Frames the scripts
// hold back go back to the front of the buffer, for a later frame. False
// once the connection has ended (a kick or an unreadable frame) or the
// scripts hold back.
bool handleBuffered()
{
    std::vector<char>& received = sessionState.connection.receiveBuffer;
    std::vector<char> batch;
    const bool unreadable = cutFrames(received, batch) == CutResult::BadFrame;

    size_t handled = 0;
    bool heldBack = false;
    forEachFrame(batch, [&](const FrameView& frame) {
        if (scriptsHoldBack()) {
            heldBack = true;
            return false;
        }
        if (sessionState.receiveCounter % kLogSampling == 0)
            logLine("Packet Type: ", int(frame.type), " Size: ", frame.length);
        handled += kFrameHeaderSize + frame.length;
        dispatchMessage(frame.type, frame.payload, frame.length);
        // A kick ends this batch: what the server sent after it is dropped.
        return frame.type != uint8_t(PacketType::KICK);
    });
    if (heldBack) {
        // The unreadable frame, if any, is still behind them.
        received.insert(received.begin(), batch.begin() + static_cast<long>(handled), batch.end());
        return false;
    }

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
    // What the scripts held back in an earlier frame goes first, and while
    // they still hold back nothing is read: the buffer holds at most one
    // read beside a part of a frame.
    std::vector<char>& received = sessionState.connection.receiveBuffer;
    if (scriptsHoldBack() || (!received.empty() && !handleBuffered()))
        return;
    // A busy server sends more than one read a frame; reading only that would
    // leave its stream ever further behind. So a frame reads until nothing is
    // waiting, up to the budget, and each read's messages are handled before
    // the next read, in the order they came.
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
        if (sessionState.receiveCounter % kLogSampling == 0)
            logLine("Recv bytes: ", count);
        ++sessionState.receiveCounter;
        if (!handleBuffered())
            return;
    }
}
