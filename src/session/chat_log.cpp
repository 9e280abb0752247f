#include "session/chat_log.h"

#include "ui/localisation.h"
#include "ui/ui_clock.h"

std::deque<ChatLine> chatLog;
double lastChatTime = 0.0;

void addChatMessage(const std::string& sender, const std::string& text, bool system)
{
    if (text.empty())
        return;
    chatLog.push_back({sender, system ? translate(text) : text, system});
    lastChatTime = uiClockSeconds();
    while (chatLog.size() > kChatLogLines)
        chatLog.pop_front();
}
