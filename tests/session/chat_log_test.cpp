/*
 * Checks the chat log kept in sessionState. addChatMessage drops empty text, keeps only the newest
 * eighty lines, and translates system lines into the interface language while leaving player lines
 * as received.
 */
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "session/chat.h"
#include "session/session_reset.h"
#include "session/session_state.h"

#include <gtest/gtest.h>

namespace {
class ChatLogTest : public ::testing::Test {
protected:
    void SetUp() override { resetSessionState(); }
    void TearDown() override
    {
        resetSessionState();
        // Localisation is reset too, because one test switches the interface away from English and
        // that setting would otherwise carry into later tests.
        resetLocalisationState();
    }
};
}

TEST_F(ChatLogTest, KeepsTheNewestEightyLinesInOrder)
{
    addChatMessage("Ann", "", false);
    EXPECT_TRUE(sessionState.chatLog.empty());
    for (int i = 1; i <= 81; ++i)
        addChatMessage("Ann", std::to_string(i), false);
    ASSERT_EQ(sessionState.chatLog.size(), 80u);
    EXPECT_EQ(sessionState.chatLog.front().text, "2");
    EXPECT_EQ(sessionState.chatLog.back().text, "81");
}

TEST_F(ChatLogTest, SystemLinesAreStoredTranslatedPlayerLinesAsReceived)
{
    localisationState.englishUi = false;
    addChatMessage("System", "Could not send chat message.", true);
    addChatMessage("Bob", "Could not send chat message.", false);
    EXPECT_EQ(sessionState.chatLog[0].text, "Không gửi được tin nhắn.");
    EXPECT_EQ(sessionState.chatLog[0].sender, "System");
    EXPECT_TRUE(sessionState.chatLog[0].system);
    EXPECT_EQ(sessionState.chatLog[1].text, "Could not send chat message.");
}
