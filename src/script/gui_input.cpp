/*
 * Routes host GUI input into the runtime. A click fires MouseButton1Click on the topmost button
 * under the point. TextBox text is stored with a byte cap. Losing focus fires FocusLost with
 * whether Enter was pressed.
 */
#include "script/class_predicates.h"
#include "script/runtime_core.h"
#include "script/signal_ids.h"

#include <lua.h>

namespace {

// Counted in bytes, since substr cuts by bytes.
constexpr size_t TextBoxTextBytes = 500;

} // namespace

bool RuntimeCore::guiClick(glm::vec2 point, glm::vec2 screenSize)
{
    // Only buttons compete, across every ScreenGui alike: a frame drawn above
    // a button doesn't swallow its click.
    int hit = -1;
    for (size_t i = 0; i < objects.size(); ++i) {
        const InstanceRecord& record = objects[i];
        glm::vec2 min;
        glm::vec2 max;
        if (!isButton(record.className) || !guiRect(static_cast<int>(i), screenSize, min, max))
            continue;
        if (point.x < min.x || point.x > max.x || point.y < min.y || point.y > max.y)
            continue;
        // The >= gives ties to the later object, so two overlapping buttons at zIndex 1 resolve to
        // the one with the higher index.
        if (hit < 0 || record.zIndex >= objects[hit].zIndex)
            hit = static_cast<int>(i);
    }
    if (hit < 0)
        return false;
    fire(SignalId::MouseButton1Click, hit, [](lua_State*) { return 0; });
    return true;
}

void RuntimeCore::setTextBoxText(int index, const std::string& text)
{
    InstanceRecord* record = aliveObject(index);
    if (record && record->className == "TextBox")
        record->text = text.substr(0, TextBoxTextBytes);
}

void RuntimeCore::textBoxFocusLost(int index, bool enterPressed)
{
    fire(SignalId::FocusLost, index, [enterPressed](lua_State* L) {
        lua_pushboolean(L, enterPressed);
        return 1;
    });
}
