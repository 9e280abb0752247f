#pragma once

#include <future>
#include <string>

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
