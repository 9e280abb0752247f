#include "platform/text_fields.h"

#include "platform/character_cut.h"

#include <cmath>
#include <cstring>

std::string stringFromField(const char* field, size_t size)
{
    if (field == nullptr || size == 0)
        return {};
    const void* zero = std::memchr(field, 0, size);
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size;
    // A text that fills its field was cut there by its sender, maybe inside
    // a character: that part of one would draw as a replacement glyph and
    // differ from the same text cut here, so it is left out.
    if (length + 1 >= size)
        length = completeCharactersLength({field, length});
    return std::string(field, length);
}

void writeTextField(char* field, size_t size, const std::string& text)
{
    if (field == nullptr || size == 0)
        return;
    size_t length = wholeCharactersLength(text, size - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}
