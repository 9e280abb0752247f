#pragma once

#include <chrono>
#include <string>

// A connect that hasn't finished by then counts as unreachable.
constexpr std::chrono::milliseconds kConnectLimit {10000};

// Connects to serverHost:serverPort and sends JOIN. On failure `error` holds
// the English reason for the error line or the disconnected card.
bool connectToGameServer(std::string& error);
// Whether a message can go to the server now.
bool gameConnectionUp();
// Drops the connection without a reason ("Quit", "Leave", a new connect).
void closeGameConnection();
// The one path for a lost or refused connection: the reason is kept for the
// disconnected card and everything that lives only while connected goes.
void handleDisconnect(const std::string& reason);
