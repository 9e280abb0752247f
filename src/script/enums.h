#pragma once

#include <string>
#include <vector>

struct lua_State;

// The enum types scripts name through the global Enum table. An item's Value
// is its position in its type's list.
enum EnumTypeId : int {
    KeyCode = 0,
    UserInputType = 1,
    EasingStyle = 2,
    EasingDirection = 3,
    PartType = 4,
    PlaybackState = 5,
    FillDirection = 6,
    HorizontalAlignment = 7,
    VerticalAlignment = 8,
    SortOrder = 9,
    TextXAlignment = 10,
};

constexpr int kEnumTypeCount = 11;

// The item names of a type; a number outside the types gives KeyCode's.
const std::vector<std::string>& enumItems(int type);
// "" for an index outside the list.
std::string enumItemName(int type, int index);
// "Enum" for a number outside the types.
std::string enumTypeName(int type);
// -1 when the type has no item of exactly that name.
int enumItemIndex(int type, const std::string& name);

// An EnumItem reference; the item is not range-checked.
void pushEnumItem(lua_State* L, int type, int item);
// The item Value that an enum-typed argument names: an item of that type, or
// the exact name of one. Anything else raises; a number is never a Value.
int checkEnumArg(lua_State* L, int index, int type);

// The item numbers the input code reports keys and clicks with.
int keyCodeFromName(const std::string& name);
int userInputTypeFromName(const std::string& name);
