#pragma once

#include "session/player_card_state.h"

#include <future>
#include <string>
#include <vector>

// Nothing happens for an id that is not in the player list.
void openPlayerCard(int playerId);
void closePlayerCard();
// Reaps finished parked requests and applies the pending answer once it is
// there. Never blocks.
void pollPlayerCardRequests();
void sendFriendRequest();
void sendPlayerReport(const std::string& reason);
void setPendingWebRequest(WebRequestKind kind, std::future<std::string>&& request);

// Task bodies; each owns its copies.
std::string fetchProfileTask(std::string address, std::string token);
std::string postJsonTask(std::string address, std::string body, std::string token);
