/*
 * Trims the chat input buffer, runs the outgoing filter, and then either writes a System line
 * saying why nothing was sent or packs a ChatPacket with the local player id, the username and the
 * text and sends it on the game socket.
 */
#include "session/chat_input.h"

#include "platform/text_fields.h"
#include "session/chat_filter.h"
#include "session/chat_log.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "web/web_state.h"

#include <string>


namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// All-whitespace text gives an empty string; otherwise the span between the first and last
// non-whitespace bytes, e.g. "  hi \n" gives first 2, last 3 and substr(2, 2), "hi".
std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

void addSystemLine(const char* text)
{
    addChatMessage("System", text, true);
}

}

void sendChatMessage()
{
    std::string text = trimmed(stringFromField(sessionState.chatInputBuffer, sizeof(sessionState.chatInputBuffer)));
    if (text.empty())
        return;

    // The filter runs before the connection check, so a blocked message reports the block even
    // while offline.
    if (isChatMessageBlocked(text)) {
        addSystemLine("Message blocked by chat filter.");
    } else if (sessionState.appState != InGame || !sessionState.connection.connected
               || sessionState.connection.gameSocket == kInvalidSocket) {
        addSystemLine("Chat is available after joining an online game.");
    } else {
        ChatPacket packet {};
        packet.senderId = sessionState.connection.localPlayerId;
        writeTextField(packet.senderName, sizeof(packet.senderName), webState.username);
        writeTextField(packet.text, sizeof(packet.text), text);
        SocketHandle socket = sessionState.connection.gameSocket;
        if (!sendPacket(socket, static_cast<uint8_t>(PacketType::CHAT), &packet, sizeof(packet)))
            addSystemLine("Could not send chat message.");
    }
    // Reached on every branch past the blank check: blocked, offline, sent and failed sends all
    // clear the input.
    sessionState.chatInputBuffer[0] = '\0';
}
