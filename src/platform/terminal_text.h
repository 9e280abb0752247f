#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A line of text others may have written (a server's reason, what a game's
// script logged), as the client puts it on a terminal, so that it can
// neither flood nor drive it: at most kTerminalLineBytes of it, then "..."
// (a character cut in two there is left out), each byte that begins no
// UTF-8 character as U+FFFD, and controls as '?': C0 and DEL, U+0080 to
// U+009F (terminals take U+009B as ESC [), and the marks that turn the
// direction of text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), which would show the line in another order than it was
// written. scripts/play shows the client's error log by the same rule.
constexpr size_t kTerminalLineBytes = 1000;
std::string terminalLine(std::string_view line);
