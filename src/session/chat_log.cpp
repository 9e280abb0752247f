/*
 * Appends a line to the session's chat log with system text translated, stamps the last chat time
 * and drops the oldest lines beyond kChatLogLines.
 */
#include "session/chat_log.h"

#include "session/session_state.h"
#include "ui/localisation.h"
#include "ui/ui_clock.h"

void addChatMessage(const std::string& sender, const std::string& text, bool system)
{
    if (text.empty())
        return;
    sessionState.chatLog.push_back({sender, system ? translate(text) : text, system});
    sessionState.lastChatTime = uiClockSeconds();
    while (sessionState.chatLog.size() > kChatLogLines)
        sessionState.chatLog.pop_front();
}
