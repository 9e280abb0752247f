/*
 * Holds each script enum type's name and item names in one table built on first use and indexed by
 * EnumTypeId, and converts between item names, item positions and type names. KeyCode's items are
 * the names of kScriptKeys in its row order, so a key's Value is its row's position there.
 * checkEnumArg accepts either an EnumItem reference of the right type or an exact item name and
 * returns the item's position.
 */
#include "script/enums.h"

#include "script/script_keys.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>

namespace {

std::vector<std::string> buildKeyCodeItems()
{
    std::vector<std::string> items;
    for (const ScriptKeyRow& row : kScriptKeys)
        items.emplace_back(row.name);
    return items;
}

struct EnumType {
    const char* name;
    std::vector<std::string> items;
};

const std::vector<EnumType>& enumTypes()
{
    // Built on the first call. The order of entries must match EnumTypeId, since the type number
    // indexes this vector directly, and each list's order fixes its items' Values: EasingStyle
    // Quad is 2, as in easing.cpp's Style.
    static const std::vector<EnumType> types {
        {"KeyCode", buildKeyCodeItems()},
        {"UserInputType",
         {"None", "MouseButton1", "MouseButton2", "MouseButton3", "Keyboard", "MouseWheel", "MouseMovement"}},
        {"EasingStyle", {"Linear", "Sine", "Quad", "Cubic", "Quart", "Back", "Bounce", "Elastic"}},
        {"EasingDirection", {"In", "Out", "InOut"}},
        {"PartType", {"Ball", "Block", "Cylinder", "Wedge"}},
        {"PlaybackState", {"Begin", "Playing", "Paused", "Completed", "Cancelled"}},
        {"FillDirection", {"Horizontal", "Vertical"}},
        {"HorizontalAlignment", {"Left", "Center", "Right"}},
        {"VerticalAlignment", {"Top", "Center", "Bottom"}},
        {"SortOrder", {"Name", "LayoutOrder"}},
        {"TextXAlignment", {"Left", "Center", "Right"}},
    };
    return types;
}

bool isEnumType(int type)
{
    return type >= 0 && type < kEnumTypeCount;
}

} // namespace

const std::vector<std::string>& enumItems(int type)
{
    // A type number out of range falls back to KeyCode's list instead of indexing past the vector.
    return enumTypes()[isEnumType(type) ? type : KeyCode].items;
}

std::string enumItemName(int type, int index)
{
    const std::vector<std::string>& items = enumItems(type);
    // Covers negative and past-the-end positions: index 3 of EasingDirection's three items gives
    // "".
    if (index < 0 || index >= int(items.size()))
        return "";
    return items[index];
}

std::string enumTypeName(int type)
{
    return isEnumType(type) ? enumTypes()[type].name : "Enum";
}

int enumItemIndex(int type, const std::string& name)
{
    const std::vector<std::string>& items = enumItems(type);
    // The compare is exact and case-sensitive, and the first match wins.
    auto found = std::find(items.begin(), items.end(), name);
    return found == items.end() ? -1 : int(found - items.begin());
}

void pushEnumItem(lua_State* L, int type, int item)
{
    pushRef(L, script::EnumItem, item, type);
}

int checkEnumArg(lua_State* L, int index, int type)
{
    // A string is looked up by name in this type's list, and a miss raises naming both the text
    // and the type.
    if (lua_type(L, index) == LUA_TSTRING) {
        std::string name = checkText(L, index);
        int item = enumItemIndex(type, name);
        if (item < 0)
            luaL_error(L, "'%s' is not a valid %s", name.c_str(), enumTypeName(type).c_str());
        return item;
    }
    // Otherwise the value must be an EnumItem reference of exactly this type, and its id is
    // returned unchecked.
    const script::Ref* ref = toRef(L, index);
    if (!ref || ref->kind != script::EnumItem || ref->sub != type)
        luaL_error(L, "expected Enum.%s", enumTypeName(type).c_str());
    return ref->id;
}

int keyCodeFromName(const std::string& name)
{
    return enumItemIndex(KeyCode, name);
}

int userInputTypeFromName(const std::string& name)
{
    return enumItemIndex(UserInputType, name);
}
