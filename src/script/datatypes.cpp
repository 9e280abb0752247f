#include "script/datatypes.h"

#include "script/cframe_datatype.h"
#include "script/color3_datatype.h"
#include "script/datatype_access.h"
#include "script/enums.h"
#include "script/tween_info.h"
#include "script/udim_datatypes.h"
#include "script/vector_datatypes.h"

#include <lua.h>

namespace {

struct DatatypeRegistration {
    const char* name;
    void (*add)(lua_State* L);
};

// Metatables first (in this order, so a constructor table's constants find
// theirs), then the global constructor tables.
const DatatypeRegistration kMetatables[] = {
    {"Vector3", addVector3Metamethods},
    {"Vector2", addVector2Metamethods},
    {"Color3", addColor3Metamethods},
    {"CFrame", addCFrameMetamethods},
    {"UDim2", addUDim2Metamethods},
    {"UDim", addUDimMetamethods},
    {"TweenInfo", addTweenInfoMetamethods},
};

const DatatypeRegistration kConstructorTables[] = {
    {"UDim", addUDimConstructors},
    {"Vector3", addVector3Constructors},
    {"Vector2", addVector2Constructors},
    {"Color3", addColor3Constructors},
    {"CFrame", addCFrameConstructors},
    {"UDim2", addUDim2Constructors},
    {"TweenInfo", addTweenInfoConstructors},
};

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
    for (const DatatypeRegistration& type : kMetatables) {
        newDatatypeMetatable(L, type.name);
        type.add(L);
        lua_pop(L, 1);
    }
    for (const DatatypeRegistration& type : kConstructorTables) {
        lua_newtable(L);
        type.add(L);
        lua_setglobal(L, type.name);
    }
    registerEnumTable(L);
}
