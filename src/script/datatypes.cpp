#include "script/datatypes.h"

#include "script/enums.h"

#include <lua.h>

namespace {

// Enum.<Type>.<Item>: read-only tables of EnumItem references.
void registerEnumTable(lua_State* L)
{
    lua_newtable(L);
    for (int type = 0; type < kEnumTypeCount; ++type) {
        const std::vector<std::string>& items = enumItems(type);
        lua_createtable(L, 0, int(items.size()));
        for (int item = 0; item < int(items.size()); ++item) {
            pushEnumItem(L, type, item);
            lua_setfield(L, -2, items[item].c_str());
        }
        lua_setreadonly(L, -1, true);
        lua_setfield(L, -2, enumTypeName(type).c_str());
    }
    lua_setglobal(L, "Enum");
}

} // namespace

void registerDatatypes(lua_State* L)
{
    registerEnumTable(L);
}
