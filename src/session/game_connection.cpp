#include "session/game_connection.h"

#include "platform/log_lines.h"
#include "platform/tcp_socket.h"
#include "platform/text_fields.h"
#include "session/chat_log.h"
#include "session/client_state.h"
#include "session/game_reset.h"
#include "session/packet_type.h"
#include "session/player_card.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "ui/interface_state.h"
#include "web/web_state.h"

bool connectToGameServer(std::string& error)
{
    closeGameConnection();

    SocketHandle socket = createTcpSocket();
    if (socket == kInvalidSocket) {
        error = "Could not create network socket.";
        return false;
    }
    gameSocket = socket;

    if (webState.serverHost[0] == '\0')
        copyToBuffer(webState.serverHost, kDefaultServerHost);
    unsigned int address = 0;
    if (!parseIpv4(webState.serverHost, address)) {
        error = "Could not find the game server.";
        closeGameConnection();
        return false;
    }
    // Non-blocking with a time limit: a blocking connect to an unreachable
    // host would hold the frame for minutes.
    if (!connectWithTimeout(gameSocket, address, webState.serverPort, kConnectLimit)) {
        error = "Could not connect to the game server.";
        closeGameConnection();
        return false;
    }
    connected = true;
    appState = InGame;

    JoinPacket join {};
    bool signedIn = webState.authToken[0] != '\0';
    writeTextField(join.username, sizeof(join.username), signedIn ? webState.username : "Guest");
    writeTextField(join.token, sizeof(join.token), signedIn ? webState.authToken : "");
    if (!sendPacket(gameSocket, uint8_t(PacketType::JOIN), &join, sizeof(join))) {
        error = "Connected, but could not send the join packet.";
        closeGameConnection();
        appState = PlayMenu;
        return false;
    }
    addChatMessage("System", "Joining online game...", true);
    return true;
}

void closeGameConnection()
{
    if (gameSocket != kInvalidSocket) {
        closeSocket(gameSocket);
        gameSocket = kInvalidSocket;
    }
    receiveBuffer.clear();
    connected = false;
    localPlayerId = -1;
    playerList.clear();
}

void handleDisconnect(const std::string& reason)
{
    logLine("Disconnected: ", reason);
    closeGameConnection();
    clearPerGameState();
    closePlayerCard();
    disconnectMessage = reason;
    interfaceState.pauseMenuOpen = false;
}
