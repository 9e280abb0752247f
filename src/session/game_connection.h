#pragma once

#include <chrono>
#include <string>

// A connect that hasn't finished by then counts as unreachable.
constexpr std::chrono::milliseconds kConnectLimit {10000};
// From the connect to the local character: a server that takes the player
// and never sends the world is given up after this.
constexpr double kJoinLimitSeconds = 30.0;

// Connects to serverHost:serverPort and sends JOIN. On failure `error` holds
// the English reason for the error line or the disconnected card.
bool connectToGameServer(std::string& error);
// Each game frame: a join still without a local character after
// kJoinLimitSeconds of the game clock ends as a lost connection.
void checkJoinLimit();
// Drops the connection without a reason ("Quit", "Leave", a new connect).
void closeGameConnection();
// The one path for a lost or refused connection: the reason is kept for the
// disconnected card and everything that lives only while connected goes.
void handleDisconnect(const std::string& reason);
