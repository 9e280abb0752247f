#include "platform/terminal_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kReplaced = "\xef\xbf\xbd";

// Text a server or a game's script wrote, as a terminal gets it: nothing in
// it moves the cursor, recolours, retitles, turns the text's direction or
// floods the terminal; scripts/play shows the same lines the same way.
TEST(TerminalLine, ShowsOthersTextSafely)
{
    // 999 bytes before the last character.
    const std::string nearlyTheLimit(999, 'x');
    struct Case {
        const char* what;
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"nothing", "", ""},
        {"letters of other languages", "caf\xc3\xa9 \xc2\xa0 \xe2\x80\x8b \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xc2\xa0 \xe2\x80\x8b \xf0\x9f\x98\x80"},
        {"controls", std::string("a\x1b]0;t\x07 b\xc2\x9b" "2J\xc2\x85\nc\x7f") + '\0' + "d",
         "a?]0;t? b?2J??c??d"},
        {"direction marks",
         "\xe2\x80\xae" "exe.txt \xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7"
         "\xe2\x81\xa8\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c \xe2\x81\xaaok",
         "?exe.txt ??????????? \xe2\x81\xaaok"},
        {"bytes that aren't UTF-8", "a\xff" "b\xc0\xaf" "c\xed\xa0\x80" "d\xe2\x80" "e\xf4\x90\x80\x80" "f\xf0\x9f",
         "a" + kReplaced + "b" + kReplaced + kReplaced + "c" + kReplaced + kReplaced + kReplaced + "d" + kReplaced
             + kReplaced + "e" + kReplaced + kReplaced + kReplaced + kReplaced + "f" + kReplaced + kReplaced},
        {"the limit exactly", std::string(1000, 'x'), std::string(1000, 'x')},
        {"a huge line", std::string(3000000, 'x'), std::string(1000, 'x') + "..."},
        {"a character cut at the limit", nearlyTheLimit + "\xe2\x80\xae\xc3\xa9", nearlyTheLimit + "..."},
        {"a character that ends at the limit", nearlyTheLimit.substr(2) + "\xe2\x80\xae" "x",
         nearlyTheLimit.substr(2) + "?..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminalLine(c.written), c.shown);
    }
}

}
