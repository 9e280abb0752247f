/*
 * Tests sendChatMessage on top of the session fixture. Text is typed into
 * sessionState.chatInputBuffer and sent. The outcome is then read from the chat log, the input
 * buffer and the CHAT frames the test server records. Blank input stays untouched, and outside a
 * connected game the filter is checked before the join hint. In a game, trimmed text travels in a
 * fixed-size frame and is not shown locally, while a failed send only adds a line.
 */
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/local_player_name.h"
#include "session/session_state.h"
#include "session_fixture.h"
#include "web/web_state.h"

#include <chrono>
#include <cstring>
#include <string>

using namespace std::chrono_literals;

namespace {

class ChatSendTest : public SessionTest {
protected:
    // Writes through writeTextField, bounded by kChatInputBytes as the real input field is.
    void type(const std::string& text) { writeTextField(sessionState.chatInputBuffer, kChatInputBytes, text); }
    std::string lastLine() const
    {
        return sessionState.chatLog.empty() ? std::string() : sessionState.chatLog.back().text;
    }
};

}

TEST_F(ChatSendTest, BlankInputIsNeitherSentNorCleared)
{
    type(" \t  ");
    sendChatMessage();
    EXPECT_TRUE(sessionState.chatLog.empty());
    // Whitespace-only input is left in place, unlike sent or refused messages, which clear the
    // field.
    EXPECT_STREQ(sessionState.chatInputBuffer, " \t  ");
}

TEST_F(ChatSendTest, OutsideAConnectedGameTheFilterRunsFirstThenTheHint)
{
    type("fuck");
    sendChatMessage();
    EXPECT_EQ(lastLine(), "Message blocked by chat filter.");
    EXPECT_EQ(sessionState.chatInputBuffer[0], '\0');

    type("hello");
    sendChatMessage();
    EXPECT_EQ(lastLine(), "Chat is available after joining an online game.");
    EXPECT_EQ(sessionState.chatInputBuffer[0], '\0');
}

TEST_F(ChatSendTest, SendsTrimmedTextCutToTheFieldAndShowsNothingLocally)
{
    connectClient();
    joinDemoWorld();
    sessionState.chatLog.clear();

    type("  hi there \n");
    sendChatMessage();
    ASSERT_TRUE(server.waitForFrame(testserver::type::CHAT, 2000ms));

    std::vector<testserver::ReceivedFrame> chats;
    for (const auto& frame : server.frames()) {
        if (frame.type == testserver::type::CHAT)
            chats.push_back(frame);
    }
    ASSERT_EQ(chats.size(), 1u);
    // The frame has a fixed size of 292 bytes: a 4-byte player id at offset 0, a 32-byte name at 4
    // and a 256-byte text at 36 (4 + 32 + 256 = 292).
    ASSERT_EQ(chats[0].payload.size(), 292u);
    EXPECT_EQ(static_cast<int32_t>(testserver::u32At(chats[0].payload, 0)), sessionState.connection.localPlayerId);
    EXPECT_EQ(testserver::textAt(chats[0].payload, 4, 32), "Guest");
    // Leading spaces and the trailing space and newline are trimmed before sending.
    EXPECT_EQ(testserver::textAt(chats[0].payload, 36, 256), "hi there");
    EXPECT_TRUE(sessionState.chatLog.empty()); // own lines come back from the server
    EXPECT_EQ(sessionState.chatInputBuffer[0], '\0');
}

TEST_F(ChatSendTest, AFullInputTravelsAsItsFirst255Bytes)
{
    connectClient();
    // The input holds at most 255 bytes; they all travel.
    std::string longText(300, 'b');
    // Fills every byte but the last with 'b' and terminates the string there, giving the longest
    // text the buffer holds. longText only supplies the expected first 255 'b's.
    std::memset(sessionState.chatInputBuffer, 'b', sizeof(sessionState.chatInputBuffer) - 1);
    sessionState.chatInputBuffer[sizeof(sessionState.chatInputBuffer) - 1] = '\0';
    sendChatMessage();
    ASSERT_TRUE(server.waitForFrame(testserver::type::CHAT, 2000ms));
    for (const auto& frame : server.frames()) {
        if (frame.type == testserver::type::CHAT) {
            EXPECT_EQ(testserver::textAt(frame.payload, 36, 256), longText.substr(0, 255));
        }
    }
}

TEST_F(ChatSendTest, FailedSendAddsALineAndKeepsTheConnection)
{
    // A socket that was never connected refuses every send.
    sessionState.appState = AppState::InGame;
    // Marked connected so that sendChatMessage tries the socket. The refused send must add a line
    // without dropping the connection.
    sessionState.connection.connected = true;
    sessionState.connection.gameSocket.reset(createTcpSocket());
    ASSERT_NE(sessionState.connection.gameSocket, kInvalidSocket);
    type("hello");
    sendChatMessage();
    EXPECT_EQ(lastLine(), "Could not send chat message.");
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.chatInputBuffer[0], '\0');
}

TEST_F(ChatSendTest, LocalPlayerNameComesFromThePlayerListElseTheUserName)
{
    copyToBuffer(webState.username, "Signed");
    // No player list has been received yet, so the signed-in user name is used.
    EXPECT_EQ(localPlayerName(), "Signed");
    connectClient();
    joinDemoWorld(); // we are player 1, "Me"
    EXPECT_EQ(localPlayerName(), "Me");
    for (PlayerListEntry& entry : sessionState.connection.playerList)
        entry.name[0] = '\0'; // an empty name counts as none
    EXPECT_EQ(localPlayerName(), "Signed");
}
