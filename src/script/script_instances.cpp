// The Script kind: the game's scripts as the instances `script` names. A
// script sits in its part, or in the workspace when it has none; its members
// are every instance's.
#include "script/instance_kinds.h"

#include "script/runtime_core.h"

using script::Ref;

namespace {

const ScriptRecord* scriptAt(const RuntimeCore& runtime, const Ref& self)
{
    return self.id >= 0 && self.id < int(runtime.scripts.size()) ? &runtime.scripts[size_t(self.id)] : nullptr;
}

std::string scriptClass(const RuntimeCore& runtime, const Ref& self)
{
    const ScriptRecord* record = scriptAt(runtime, self);
    return record && record->isLocal ? "LocalScript" : "Script";
}

std::string scriptName(const RuntimeCore& runtime, const Ref& self)
{
    const ScriptRecord* record = scriptAt(runtime, self);
    return record ? record->name : "Script";
}

bool scriptParent(const RuntimeCore& runtime, const Ref& self, Ref& parent)
{
    const ScriptRecord* record = scriptAt(runtime, self);
    const int partIndex = record ? record->partIndex : -1;
    if (partIndex >= 0 && partIndex < int(runtime.parts->size()))
        parent = {script::Part, partIndex, 0};
    else
        parent = {script::Workspace, 0, 0};
    return true;
}

bool scriptIsA(const RuntimeCore&, const Ref&, const std::string& className)
{
    return className == "BaseScript" || className == "LuaSourceContainer";
}

} // namespace

const InstanceKind kScriptKind {
    .kind = script::Script,
    .className = "Script",
    .name = scriptName,
    .parent = scriptParent,
    .children = noChildren,
    .isA = scriptIsA,
    .acceptsObject = acceptsNoObject,
    .classOf = scriptClass,
};

const InstanceKind& scriptKind()
{
    return kScriptKind;
}
