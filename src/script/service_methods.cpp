#include "script/service_methods.h"

#include "script/object_names.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <lualib.h>

int m_getService(lua_State* L)
{
    checkInstance(L, 1);
    const std::string name = checkText(L, 2);
    for (int kind = script::Workspace; kind <= script::SoundService; ++kind) {
        if (serviceName(kind) == name) {
            pushRef(L, kind, 0, 0);
            return 1;
        }
    }
    luaL_error(L, "'%s' is not a supported service", name.c_str());
    return 0;
}
