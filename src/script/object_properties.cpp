// The members of script-created objects: the stored fields of the table in
// object_fields, and here the properties with rules of their own, the
// methods and the notifications that follow a set.
#include "script/object_properties.h"

#include "script/class_predicates.h"
#include "script/event_members.h"
#include "script/instance_methods.h"
#include "script/object_fields.h"
#include "script/object_names.h"
#include "script/object_resolvers.h"
#include "script/parent_access.h"
#include "script/remote_calls.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "script/service_methods.h"
#include "script/signal_ids.h"
#include "script/sound_methods.h"

#include <cmath>
#include <lualib.h>

namespace {

// Byte caps for StringValue.Value and for Text; longer input is cut, so a 700-byte Text keeps its
// first 500 bytes.
constexpr size_t kStringValueBytes = 200;
constexpr size_t kTextBytes = 500;

struct ObjectMethod {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    lua_CFunction function;
};

// The group predicate that gives Destroy and Clone to every class.
bool everyClass(const std::string&)
{
    return true;
}

const ObjectMethod kObjectMethods[] = {
    {nullptr, everyClass, "Destroy", m_destroy},
    {nullptr, everyClass, "Clone", m_clone},
    {"Sound", nullptr, "Play", m_soundPlay},
    {"Sound", nullptr, "Stop", m_soundStop},
    {"Team", nullptr, "GetPlayers", m_getPlayers},
};

bool pushObjectMethod(lua_State* L, const std::string& className, const std::string& key)
{
    for (const ObjectMethod& method : kObjectMethods) {
        bool ofClass = method.inGroup ? method.inGroup(className) : className == method.className;
        if (ofClass && key == method.key)
            return pushMethod(L, method.function, method.key);
    }
    return false;
}

void pushObjectValue(lua_State* L, const InstanceRecord& record)
{
    // The class name picks the storage: StringValue reads text, BoolValue reads boolValue, and any
    // other class reads numberValue.
    if (record.className == "StringValue")
        pushText(L, record.text);
    else if (record.className == "BoolValue")
        lua_pushboolean(L, record.boolValue);
    else
        lua_pushnumber(L, record.numberValue);
}

void setObjectValue(lua_State* L, InstanceRecord& record)
{
    if (record.className == "IntValue") {
        // IntValue rounds halves away from zero: 2.5 is stored as 3 and -2.5 as -3.
        record.numberValue = std::round(luaL_checknumber(L, 3));
    } else if (record.className == "NumberValue") {
        record.numberValue = luaL_checknumber(L, 3);
    } else if (record.className == "StringValue") {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 3, &length);
        record.text.assign(text, std::min(length, kStringValueBytes));
    } else {
        // Every class not named above stores a boolean, and lua_toboolean takes any value, so this
        // branch never raises.
        record.boolValue = lua_toboolean(L, 3);
    }
}

// The members whose reads don't come straight from one field.
bool pushSpecialMember(lua_State* L, const InstanceRecord& record, const std::string& key)
{
    const std::string& className = record.className;
    if (key == "Value" && isValueObject(className))
        pushObjectValue(L, record);
    else if (key == "Text" && isTextObject(className))
        pushText(L, record.text);
    else if ((key == "Playing" || key == "IsPlaying") && className == "Sound")
        lua_pushboolean(L, record.playing);
    else if (key == "RequiresHandle" && className == "Tool")
        lua_pushboolean(L, true);
    else
        return false;
    return true;
}

// The writes with rules of their own. Returns false for keys it doesn't
// handle; `notify` tells whether the objects-changed slot should hear of it.
bool setSpecialMember(lua_State* L, ScriptRuntime* runtime, int objectIndex, const std::string& key, bool& notify)
{
    InstanceRecord& record = runtime->objects[objectIndex];
    const std::string& className = record.className;
    if (key == "Value" && isValueObject(className)) {
        // setObjectValue raises on a bad argument before the notifications below run.
        setObjectValue(L, record);
        if (runtime->callbacks.objectsChanged)
            runtime->callbacks.objectsChanged();
        // Value calls objectsChanged here and then fires Changed, then clears notify so that the
        // caller doesn't call objectsChanged a second time.
        runtime->fire(SignalId::Changed, objectIndex, [objectIndex, runtime](lua_State* T) {
            // The handler looks the record up by index when it pushes, so it reads what is stored
            // at that time.
            pushObjectValue(T, runtime->objects[objectIndex]);
            return 1;
        });
        notify = false;
    } else if (key == "Text" && isTextObject(className)) {
        // A table's __tostring runs script code, which may create objects
        // and move the records, so the record is looked up again after it.
        size_t length = 0;
        // luaL_tolstring takes any value, so a number 5 becomes the text "5" and a table goes
        // through its __tostring.
        const char* text = luaL_tolstring(L, 3, &length);
        runtime->objects[objectIndex].text.assign(text, std::min(length, kTextBytes));
    } else if (key == "Playing" && className == "Sound") {
        // True starts the sound and false stops it; clearing notify keeps the caller from calling
        // objectsChanged for this write.
        if (lua_toboolean(L, 3))
            runtime->playSoundObject(objectIndex, true);
        else
            runtime->stopSoundObject(objectIndex);
        notify = false;
    } else if ((key == "RequiresHandle" && className == "Tool") ||
               (key == "ClearTextOnFocus" && className == "TextBox")) {
        // Accepted for the scripts that set them; nothing here depends on them.
    } else if (setRemoteMember(L, runtime, record, key)) {
        // A remote member handled by setRemoteMember also skips the caller's objectsChanged call.
        notify = false;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool getObjectProperty(lua_State* L, ScriptRuntime*, const script::Ref& ref, const std::string& key)
{
    // recordOf raises for a destroyed object before any key is looked up.
    const InstanceRecord& record = recordOf(L, ref.id);
    // The order settles keys that several sources could answer: methods, special members, stored
    // fields, events, then remote members, and the first true ends the chain.
    return pushObjectMethod(L, record.className, key) || pushSpecialMember(L, record, key) ||
           pushObjectField(L, record, key) || pushObjectEvent(L, record, ref.id, key) ||
           pushRemoteMember(L, record, key);
}

void setObjectProperty(lua_State* L, ScriptRuntime* runtime, int objectIndex, const std::string& key)
{
    InstanceRecord& record = recordOf(L, objectIndex);
    if (key == "Parent") {
        // setObjectParent does its own checks and calls objectsChanged itself, so this branch
        // returns before the notify logic below.
        setObjectParent(L, runtime, objectIndex, 3);
        return;
    }
    bool notify = true;
    if (key == "Name") {
        size_t length = 0;
        const char* name = luaL_checklstring(L, 3, &length);
        // The name is cut to kNameBytes, 63 bytes; a number given here is turned into its string
        // by luaL_checklstring.
        record.name.assign(name, std::min(length, kNameBytes));
    } else if (!setSpecialMember(L, runtime, objectIndex, key, notify) && !setObjectField(L, record, key)) {
        // luaL_error does not return, so an unknown key never reaches the notification below.
        luaL_error(L, "%s is not a settable property of %s", key.c_str(), record.className.c_str());
    }
    if (notify && runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}
