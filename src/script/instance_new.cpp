// Instance.new and the defaults of new objects and parts.
#include "script/instance_new.h"

#include "script/parent_access.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "world/part.h"

#include <lualib.h>

#include <algorithm>
#include <array>

namespace {

// The classes Instance.new makes as objects; "Part" makes a world part.
constexpr std::array<const char*, 23> kCreatableClasses {
    "Folder",    "IntValue",   "NumberValue", "StringValue",  "BoolValue",    "RemoteEvent",
    "RemoteFunction", "ClickDetector", "Sound", "Tool",       "Team",         "ScreenGui",
    "Frame",     "TextLabel",  "TextButton",  "TextBox",      "ImageLabel",   "ImageButton",
    "UIListLayout", "UIGridLayout", "UIPadding", "UICorner",  "UIStroke",
};

// Exact, case-sensitive match by a linear scan over the 23 names; "Part" is not listed because
// l_instanceNew handles it before this check.
bool isCreatable(const std::string& className)
{
    return std::any_of(kCreatableClasses.begin(), kCreatableClasses.end(),
                       [&](const char* name) { return className == name; });
}

// A script's new part stays out of the world until it is parented.
Part newScriptPart()
{
    // A 4 by 1 by 2 grey block, five units up, unanchored and colliding.
    Part part;
    part.name = "Part";
    part.parent = -1;
    part.destroyed = true;
    part.position = {0.0f, 5.0f, 0.0f};
    part.size = {4.0f, 1.0f, 2.0f};
    part.color = {0.64f, 0.64f, 0.64f};
    part.anchored = false;
    part.canCollide = true;
    part.shape = PartShape::Block;
    return part;
}

// Only the classes named here change anything; every other class keeps the initializers of
// InstanceRecord.
void applyClassDefaults(InstanceRecord& record)
{
    const std::string& name = record.className;
    if (name == "Frame") {
        record.size = {0.0f, 100.0f, 0.0f, 100.0f};
    } else if (name == "TextLabel" || name == "TextButton" || name == "TextBox") {
        record.size = {0.0f, 200.0f, 0.0f, 50.0f};
        // TextLabel gets "Label", TextButton "Button" and TextBox an empty string.
        record.text = name == "TextLabel" ? "Label" : name == "TextButton" ? "Button" : "";
        if (name == "TextButton")
            record.backgroundColor3 = {0.88f, 0.88f, 0.88f};
    } else if (name == "ImageLabel" || name == "ImageButton") {
        record.size = {0.0f, 100.0f, 0.0f, 100.0f};
        record.backgroundTransparency = 1.0f;
    } else if (name == "Sound") {
        // Sound sets 0.5, which is also the default in InstanceRecord.
        record.volume = 0.5f;
    }
}

bool hasParentArgument(lua_State* L)
{
    // The parent is the second argument; a missing or nil one means no parent, so
    // Instance.new("Folder", nil) acts like Instance.new("Folder").
    return lua_gettop(L) > 1 && !lua_isnil(L, 2);
}

} // namespace

// Returns the new record's index, or -1 once objects holds kObjectLimit records, in which case
// nothing is added.
int ScriptRuntime::createObject(const std::string& className, const std::string& name)
{
    if (int(objects.size()) >= kObjectLimit)
        return -1;
    InstanceRecord record;
    record.className = className;
    record.name = name;
    applyClassDefaults(record);
    objects.push_back(std::move(record));
    return int(objects.size()) - 1;
}

int l_instanceNew(lua_State* L)
{
    const std::string className = checkText(L, 1);
    ScriptRuntime* runtime = runtimeOf(L);

    // "Part" is tested before the creatable list and takes the part list and kScriptPartLimit, not
    // the object list.
    if (className == "Part") {
        if (int(runtime->parts->size()) >= kScriptPartLimit)
            luaL_error(L, "part limit reached (%d)", kScriptPartLimit);
        // The part is pushed before parenting so setPartParent gets an index that already exists.
        runtime->parts->push_back(newScriptPart());
        int index = int(runtime->parts->size()) - 1;
        if (hasParentArgument(L))
            setPartParent(L, runtime, index, 2);
        pushRef(L, script::Part, index, 0);
        return 1;
    }

    if (!isCreatable(className))
        luaL_error(L, "Instance.new(\"%s\") is not supported", className.c_str());
    // The class name doubles as the initial Name, so Instance.new("Folder") is named "Folder".
    int index = runtime->createObject(className, className);
    if (index < 0)
        luaL_error(L, "instance limit reached");
    // Parenting runs only after createObject succeeded, when the index is known to be valid.
    if (hasParentArgument(L))
        setObjectParent(L, runtime, index, 2);
    pushRef(L, script::Object, index, 0);
    return 1;
}
