#include "script/tools.h"

#include "script/script_runtime.h"

void moveTool(ScriptRuntime* runtime, int toolIndex, const script::Ref& newParent)
{
    // Only the move itself for now: equipping, its events and the holder
    // callbacks come with the tools.
    runtime->objects[toolIndex].parent = {newParent.kind, newParent.id, 0};
}
