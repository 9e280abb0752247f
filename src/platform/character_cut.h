#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts are UTF-8. Wherever the client shortens one to a number of bytes (a
// fixed-size buffer, a stored name, a line kept from a longer one) it keeps
// whole characters: a character the cut would split is left out, so the
// text never ends in half a character that draws as a replacement glyph.
// A character is a lead byte (read as the interface's decoder reads it) and
// the continuation bytes it calls for; any other byte stands alone.

// Bytes in the character `lead` starts: 2 to 4 for a lead byte, 1 for any
// other byte.
size_t characterBytes(unsigned char lead);
bool isContinuationByte(unsigned char byte);

// The length of the longest start of `text` that holds at most `maxBytes`
// bytes and ends between two characters.
size_t wholeCharactersLength(std::string_view text, size_t maxBytes);
// That start of `text`.
std::string cutToWholeCharacters(std::string_view text, size_t maxBytes);
// The length of `text` without a character its end cuts short: what is left
// of a text that someone else cut by bytes.
size_t completeCharactersLength(std::string_view text);
