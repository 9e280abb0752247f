// Name, Parent, Clone and Destroy work for every class, each class offers its
// events and remotes their methods; the classes' other properties are not
// offered yet.
#include "script/object_properties.h"

#include "script/event_members.h"
#include "script/instance_methods.h"
#include "script/object_names.h"
#include "script/object_resolvers.h"
#include "script/parent_access.h"
#include "script/remote_calls.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"

#include <lualib.h>

bool getObjectProperty(lua_State* L, ScriptRuntime*, const script::Ref& ref, const std::string& key)
{
    const InstanceRecord& record = recordOf(L, ref.id);
    if (key == "Clone")
        return pushMethod(L, m_clone, "Clone");
    if (key == "Destroy")
        return pushMethod(L, m_destroy, "Destroy");
    return pushObjectEvent(L, record, ref.id, key) || pushRemoteMember(L, record, key);
}

void setObjectProperty(lua_State* L, ScriptRuntime* runtime, int objectIndex, const std::string& key)
{
    InstanceRecord& record = recordOf(L, objectIndex);
    if (key == "Name") {
        size_t length = 0;
        const char* name = luaL_checklstring(L, 3, &length);
        record.name.assign(name, std::min(length, kNameBytes));
        if (runtime->callbacks.objectsChanged)
            runtime->callbacks.objectsChanged();
        return;
    }
    if (key == "Parent") {
        setObjectParent(L, runtime, objectIndex, 3);
        return;
    }
    if (setRemoteMember(L, runtime, record, key))
        return;
    luaL_error(L, "%s is not a settable property of %s", key.c_str(), record.className.c_str());
}
