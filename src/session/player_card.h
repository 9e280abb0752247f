#pragma once

#include <future>
#include <string>
#include <vector>

// What the card's one pending website request is.
enum class WebRequestKind : int {
    None = 0,
    Profile = 1,
    FriendRequest = 2,
    Report = 3,
};

// The one player card; open while its player id is 0 or more. Main thread only.
struct PlayerCardState {
    int playerId = -1;
    int userId = -1; // website user id; 0 or less = guest
    std::string name;
    std::string relationship; // "self", or the website's last value
    int friendCount = -1;     // -1 = unknown
    std::string createdAt;
    std::string status; // English; translated when drawn
    float openAnim = 0.0f;
    WebRequestKind pendingKind = WebRequestKind::None;
    bool reportReasonsOpen = false;
    std::future<std::string> pendingRequest; // the answer body; "" when unreachable
};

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
