// Sound objects playing through the host. A sound inside a held tool follows
// its holder; one inside a part plays at the part.
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "world/part.h"

#include <lualib.h>

namespace {

// On the client this is added to a tracked sound's object index to form the id the host sees, so
// object 5 plays as sound 1000005 there and as 5 on the server.
constexpr int kClientSoundIdBase = 1000000;

// The parent a sound is heard from: a part owned by an object stands for
// that object.
script::Ref audibleParent(const RuntimeCore& runtime, const script::Ref& parent)
{
    // A part listed in partOwners is heard as its owning object, as an Object reference with sub
    // 0.
    if (parent.kind == script::Part) {
        auto owner = runtime.partOwners.find(parent.id);
        if (owner != runtime.partOwners.end())
            return {script::Object, owner->second, 0};
    }
    return parent;
}

// The receiver of Play and Stop: an alive Sound object.
int soundIndexOf(lua_State* L)
{
    const script::Ref self = checkInstanceOf(L, 1, script::Object, "Sound");
    // checkInstanceOf only ensures an Object; the class name check narrows it to a Sound, with a
    // type error otherwise.
    if (recordOf(L, self.id).className != "Sound")
        luaL_typeerror(L, 1, "Sound");
    return self.id;
}

} // namespace

void RuntimeCore::playSoundObject(int index, bool tracked)
{
    const InstanceRecord* sound = aliveObject(index);
    if (!sound)
        return;
    SoundEvent event;
    // Untracked plays get id -1 and leave playing unset, so stopSoundObject never sends a stop for
    // them.
    event.id = tracked ? (isClient ? index + kClientSoundIdBase : index) : -1;
    event.soundId = sound->soundId;
    event.volume = sound->volume;
    event.looped = sound->looped;

    const script::Ref parent = sound->parent;
    const script::Ref heardFrom = audibleParent(*this, parent);
    const InstanceRecord* tool = heardFrom.kind == script::Object ? aliveObject(heardFrom.id) : nullptr;
    // A Tool whose parent kind holds tools is held, and it plays at that player's position if the
    // player exists; otherwise a sound directly in a valid part plays at the part's position, and
    // any other parent leaves the event non-positional.
    bool held = tool && tool->className == "Tool" && kindOf(tool->parent.kind).holdsTools;
    if (held && players.count(tool->parent.id)) {
        event.position = players.at(tool->parent.id).position;
        event.positional = true;
    } else if (parent.kind == script::Part && parent.id >= 0 && parent.id < int(parts->size())) {
        glm::vec3 rotation;
        partCFrame((*parts)[parent.id], event.position, rotation);
        event.positional = true;
    }

    if (tracked) {
        // Replaying a playing sound first sends a stop for the same id, then marks it playing
        // again.
        if (sound->playing)
            stopSoundObject(index);
        objects[index].playing = true;
    }
    if (callbacks.playSound)
        callbacks.playSound(event);
}


int soundPlay(lua_State* L)
{
    runtimeOf(L)->playSoundObject(soundIndexOf(L), true);
    return 0;
}

int soundStop(lua_State* L)
{
    runtimeOf(L)->stopSoundObject(soundIndexOf(L));
    return 0;
}

int playLocalSound(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (!runtime->isClient)
        luaL_error(L, "PlayLocalSound is only available to LocalScripts");
    // Argument 1 is the service itself, so the Sound is argument 2; a missing, dead or non-Sound
    // value raises an error.
    const script::Ref* sound = toRef(L, 2);
    const InstanceRecord* record =
        sound && sound->kind == script::Object ? runtime->aliveObject(sound->id) : nullptr;
    if (!record || record->className != "Sound")
        luaL_error(L, "PlayLocalSound expects a Sound");
    runtime->playSoundObject(sound->id, false);
    return 0;
}

void RuntimeCore::stopSoundObject(int index)
{
    InstanceRecord* sound = aliveObject(index);
    // A dead or stopped sound sends nothing, so stopping twice reaches the host once.
    if (!sound || !sound->playing)
        return;
    sound->playing = false;
    if (callbacks.stopSound)
        callbacks.stopSound(isClient ? index + kClientSoundIdBase : index);
}
