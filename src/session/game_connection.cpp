/*
 * Opens and drops the game server connection held in session state. connectToGameServer resets any
 * old connection, connects with a time limit, switches to InGame and sends JOIN; each failure
 * after the socket is stored closes the connection again. checkJoinLimit marks the join done once
 * a local character exists, or disconnects when the limit passes. handleDisconnect also clears
 * per-game state and closes the player card.
 */
#include "session/game_connection.h"

#include "platform/game_clock.h"
#include "platform/log_lines.h"
#include "platform/tcp_socket.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/packet_type.h"
#include "session/player_card.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "web/web_state.h"

bool connectToGameServer(std::string& error)
{
    // Resets the whole connection state first, so a new attempt keeps no socket or flags from the
    // previous one.
    closeGameConnection();

    OwnedSocket socket(createTcpSocket());
    if (!socket.valid()) {
        error = "Could not create network socket.";
        return false;
    }
    // The socket is stored in the session before the address is checked, so every later failure
    // path drops it with closeGameConnection.
    sessionState.connection.gameSocket = std::move(socket);

    // An empty host falls back to kDefaultServerHost, and the default is written back into
    // webState.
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
    if (!connectWithTimeout(sessionState.connection.gameSocket, address, webState.serverPort, kConnectLimit)) {
        error = "Could not connect to the game server.";
        closeGameConnection();
        return false;
    }
    sessionState.connection.connected = true;
    sessionState.connection.connectedAt = gameClockSeconds();
    sessionState.appState = AppState::InGame;

    JoinPacket join {};
    // Without an auth token, JOIN goes out as "Guest" with an empty token.
    bool signedIn = webState.authToken[0] != '\0';
    writeTextField(join.username, sizeof(join.username), signedIn ? webState.username : "Guest");
    writeTextField(join.token, sizeof(join.token), signedIn ? webState.authToken : "");
    if (!sendGameMessage(PacketType::JOIN, join)) {
        error = "Connected, but could not send the join packet.";
        closeGameConnection();
        // appState was already switched to InGame above, so it is set back to PlayMenu here.
        sessionState.appState = AppState::PlayMenu;
        return false;
    }
    addChatMessage("System", "Joining online game...", true);
    return true;
}

void checkJoinLimit()
{
    ConnectionState& connection = sessionState.connection;
    if (!gameConnectionUp() || connection.joined)
        return;
    if (sessionState.localCharacter != nullptr) {
        connection.joined = true;
        return;
    }
    if (gameClockSeconds() - connection.connectedAt > kJoinLimitSeconds)
        handleDisconnect("The game took too long to load.");
}

void closeGameConnection()
{
    sessionState.connection = ConnectionState {};
}

void handleDisconnect(const std::string& reason)
{
    logLine("Disconnected: ", reason);
    closeGameConnection();
    clearPerGameState();
    closePlayerCard();
    sessionState.disconnectMessage = reason;
    sessionState.gameEnded = true;
}
