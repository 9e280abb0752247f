/*
 * Drives the single player card. Opening the card records whose card it is and, for a website
 * user, starts a profile fetch on another thread; the send functions start website POSTs the same
 * way. pollPlayerCardRequests later applies a finished answer through applyAnswer. The card holds
 * at most one pending request. A request that is replaced or abandoned is moved to
 * sessionState.parkedWebRequests and removed only once it is ready, because destroying a
 * std::async future waits for its task. Answers that finish after the card closes are taken and
 * dropped.
 */
#include "session/player_card.h"

#include "platform/character_cut.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/session_state.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/web_state.h"

#include <chrono>
#include <cstdlib>
#include <deque>


namespace {

// A report carries at most this many of the reported player's chat lines, and they are the newest
// ones.
constexpr size_t kReportedChatLines = 5;
// The profile's "createdAt" shows its date, "YYYY-MM-DD".
constexpr size_t kCreatedAtBytes = 10;

// A zero-second wait only checks the state, so this check never blocks.
bool isReady(const std::future<std::string>& request)
{
    return request.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::string playerNameOf(const PlayerListEntry& entry)
{
    return stringFromField(entry.name, sizeof(entry.name));
}

// Applies one finished answer to the open card.
void applyAnswer(WebRequestKind kind, const std::string& body)
{
    PlayerCardState& card = sessionState.playerCard;
    std::string relationship = jsonStringField(body, "relationship");
    // A card that shows oneself keeps "self". On any other card, a non-empty relationship in any
    // kind of answer replaces the last value.
    if (!relationship.empty() && card.relationship != "self")
        card.relationship = relationship;
    if (kind == WebRequestKind::Profile) {
        std::string friendCount = jsonNumberField(body, "friendCount");
        if (!friendCount.empty())
            card.friendCount = std::atoi(friendCount.c_str());
        // Only the first 10 bytes are kept, which is the date part of a longer timestamp.
        card.createdAt = cutToWholeCharacters(jsonStringField(body, "createdAt"), kCreatedAtBytes);
    }
    std::string error = jsonStringField(body, "error");
    // An empty body stands for an unreachable website. Only one outcome is chosen. An "already
    // friends" error marks the card as friends and sets no status. Any other error is shown, cut
    // to kWebsiteLineBytes. A successful POST sets its own confirmation, and a successful profile
    // answer sets no status.
    if (body.empty())
        card.status = "Couldn't reach the website.";
    else if (error.find("already friends") != std::string::npos)
        card.relationship = "friends";
    else if (!error.empty())
        card.status = cutToWholeCharacters(error, kWebsiteLineBytes);
    else if (kind == WebRequestKind::FriendRequest)
        card.status = card.relationship == "friends" ? "You're now friends!" : "Friend request sent.";
    else if (kind == WebRequestKind::Report)
        card.status = "Thanks. The report was sent.";
}

// The reason, then the reported player's last chat lines, each after " | ".
std::string reportText(const std::string& reason)
{
    // The deque keeps a sliding window: each matching line is pushed and the oldest is dropped
    // past five. With eight matching lines, the last five remain, oldest first.
    std::deque<std::string> lines;
    for (const ChatLine& line : sessionState.chatLog) {
        // Only lines sent under the card's name count, and system lines are skipped.
        if (line.system || line.sender != sessionState.playerCard.name)
            continue;
        lines.push_back(line.text);
        if (lines.size() > kReportedChatLines)
            lines.pop_front();
    }
    std::string text = reason;
    for (const std::string& line : lines)
        text += " | " + line;
    return text;
}

// The POST runs on its own thread through postJsonTask, with copies of the address, body and
// token. Any earlier pending request is parked by setPendingWebRequest.
void startPost(WebRequestKind kind, const std::string& path, const std::string& body)
{
    sessionState.playerCard.status.clear();
    setPendingWebRequest(kind, std::async(std::launch::async, postJsonTask, getWebBase() + path, body,
                                   std::string(webState.authToken)));
}

} // namespace

std::string fetchProfileTask(std::string address, std::string token)
{
    return httpGet(address, token);
}

std::string postJsonTask(std::string address, std::string body, std::string token)
{
    return httpPostJson(address, body, token);
}

void setPendingWebRequest(WebRequestKind kind, std::future<std::string>&& request)
{
    // A valid earlier future is moved to the parked list rather than assigned over, since
    // releasing a std::async future's state waits for its task.
    if (sessionState.playerCard.pendingRequest.valid())
        sessionState.parkedWebRequests.push_back(std::move(sessionState.playerCard.pendingRequest));
    sessionState.playerCard.pendingKind = kind;
    sessionState.playerCard.pendingRequest = std::move(request);
}

void openPlayerCard(int playerId)
{
    const PlayerListEntry* entry = nullptr;
    for (const PlayerListEntry& candidate : sessionState.connection.playerList) {
        if (candidate.playerId == playerId) {
            entry = &candidate;
            break;
        }
    }
    // An unknown id leaves any open card as it is.
    if (!entry)
        return;
    // Copied before closing: nothing below may touch the list entry after
    // the card's state changes.
    int userId = entry->userId;
    std::string name = playerNameOf(*entry);

    // Closing first parks the previous card's request and resets pendingKind, so a late answer for
    // the previous card can't land on this one.
    closePlayerCard();
    sessionState.playerCard.playerId = playerId;
    sessionState.playerCard.userId = userId;
    sessionState.playerCard.name = name;
    // Opening one's own card sets "self", which applyAnswer never overwrites.
    sessionState.playerCard.relationship = playerId == sessionState.connection.localPlayerId ? "self" : "";
    sessionState.playerCard.friendCount = -1;
    sessionState.playerCard.createdAt.clear();
    sessionState.playerCard.reportReasonsOpen = false;
    sessionState.playerCard.openAnim = 0.0f;

    std::string token = webState.authToken;
    // A guest (user id 0 or less) or a missing token gets no profile fetch. friendCount then stays
    // -1 and createdAt stays empty.
    if (userId > 0 && !token.empty()) {
        std::string address = getWebBase() + "/api/users/" + std::to_string(userId);
        setPendingWebRequest(WebRequestKind::Profile, std::async(std::launch::async, fetchProfileTask, address, token));
    }
}

void closePlayerCard()
{
    // A playerId of -1 marks the card as closed, so pollPlayerCardRequests drops any answer that
    // still arrives.
    sessionState.playerCard.playerId = -1;
    sessionState.playerCard.status.clear();
    if (sessionState.playerCard.pendingRequest.valid())
        sessionState.parkedWebRequests.push_back(std::move(sessionState.playerCard.pendingRequest));
    sessionState.playerCard.pendingKind = WebRequestKind::None;
}

void pollPlayerCardRequests()
{
    // Only ready parked futures are erased, so destroying them never waits on a running task.
    std::erase_if(sessionState.parkedWebRequests,
                  [](const std::future<std::string>& request) { return isReady(request); });

    if (sessionState.playerCard.pendingKind == WebRequestKind::None || !sessionState.playerCard.pendingRequest.valid()
        || !isReady(sessionState.playerCard.pendingRequest))
        return;
    std::string body = sessionState.playerCard.pendingRequest.get();
    WebRequestKind kind = sessionState.playerCard.pendingKind;
    sessionState.playerCard.pendingKind = WebRequestKind::None;
    // On a closed card the answer has already been taken and pendingKind reset, so it is simply
    // discarded.
    if (sessionState.playerCard.playerId < 0)
        return;
    applyAnswer(kind, body);
}

void sendFriendRequest()
{
    // A send needs a website user and no request in flight. A second click while one is running
    // does nothing.
    if (sessionState.playerCard.userId <= 0 || sessionState.playerCard.pendingKind != WebRequestKind::None)
        return;
    startPost(WebRequestKind::FriendRequest, "/api/friends/request",
        "{\"userId\":" + std::to_string(sessionState.playerCard.userId) + "}");
}

void sendPlayerReport(const std::string& reason)
{
    // The reasons list closes even when no report is sent.
    sessionState.playerCard.reportReasonsOpen = false;
    if (sessionState.playerCard.userId <= 0 || sessionState.playerCard.pendingKind != WebRequestKind::None)
        return;
    // For example, user 7 in game 3 with the reason "spam" gives
    // {"userId":7,"gameId":3,"reason":"spam | …"}. The reason and the chat lines are escaped
    // together as one JSON string.
    startPost(WebRequestKind::Report, "/api/reports",
        "{\"userId\":" + std::to_string(sessionState.playerCard.userId)
            + ",\"gameId\":" + std::to_string(webState.gameId)
            + ",\"reason\":\"" + jsonEscape(reportText(reason)) + "\"}");
}
