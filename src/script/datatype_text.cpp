/*
 * Builds the text a datatype's __tostring returns: each '%' in the pattern takes the next
 * component printed with %g. Once the components run out, any further '%' stays literal; pattern
 * "%, %" with {1, 0.5} gives "1, 0.5".
 */
#include "script/datatype_text.h"

#include "script/script_text.h"

#include <cstdio>
#include <string>

void pushComponentText(lua_State* L, const char* pattern, std::initializer_list<float> components)
{
    std::string text;
    auto next = components.begin();
    for (const char* c = pattern; *c; ++c) {
        if (*c != '%' || next == components.end()) {
            text += *c;
            continue;
        }
        char number[32];
        // %g keeps six significant digits, so 0.1f prints as "0.1" after widening, and 1e-5 prints
        // as "1e-05".
        std::snprintf(number, sizeof(number), "%g", double(*next++));
        text += number;
    }
    pushText(L, text);
}
