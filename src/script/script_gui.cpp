// The runtime's side of script GUI objects: where each sits on the screen,
// and the input that reaches them. The interface draws them
// (ui/script_gui_drawing).
//
// [SECTION] Layout
// [SECTION] Input
#include "platform/character_cut.h"
#include "script/class_predicates.h"
#include "script/runtime_core.h"
#include "script/signal_ids.h"

#include <lua.h>

#include <algorithm>
#include <cmath>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Layout
//-----------------------------------------------------------------------------

namespace {

constexpr int SortByName = 0;
constexpr int FillHorizontal = 0;
constexpr int AlignCenter = 1;
constexpr int AlignFar = 2; // Right or Bottom

glm::vec2 udimExtent(const UDim2& value, float width, float height)
{
    return {width * value.xScale + value.xOffset, height * value.yScale + value.yOffset};
}

float udimLength(const UDim& value, float length)
{
    return length * value.scale + value.offset;
}

// Where a run of `used` units starts inside `length` units.
float alignedStart(int alignment, float length, float used)
{
    if (alignment == AlignCenter)
        return (length - used) / 2.0f;
    if (alignment == AlignFar)
        return length - used;
    return 0.0f;
}

bool guiLayoutLess(const InstanceRecord& a, const InstanceRecord& b, int sortOrder)
{
    if (sortOrder == SortByName)
        return a.name < b.name; // byte order, a prefix first
    return a.layoutOrder < b.layoutOrder;
}

// Grid columns as an int; scripts can make the sizes absurd (huge, infinite,
// not a number), and no parent has more than the object limit of children.
int gridColumns(float width, float cellWidth, float cellPadding)
{
    const float columns = (width + cellPadding) / std::max(cellWidth + cellPadding, 1.0f);
    if (!(columns >= 1.0f))
        return 1;
    if (columns >= 4096.0f)
        return 4096;
    return static_cast<int>(columns);
}

// Sizes and positions are stored as scripts give them, NaN and infinities
// included. A rectangle that isn't finite, or lies further out than any
// screen, is never laid out or drawn: the interface library's geometry and
// clip rectangles break down on such numbers.
constexpr float kFarthestGuiCoordinate = 1.0e6f;

bool isDrawableCoordinate(float value)
{
    return std::fabs(value) <= kFarthestGuiCoordinate; // false for NaN too
}

bool isDrawableRect(glm::vec2 min, glm::vec2 max)
{
    return isDrawableCoordinate(min.x) && isDrawableCoordinate(min.y) && isDrawableCoordinate(max.x) &&
           isDrawableCoordinate(max.y);
}

} // namespace

int RuntimeCore::findChildOfClass(const script::Ref& parent, const std::string& className) const
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const InstanceRecord& record = objects[i];
        if (record.alive && record.parent.kind == parent.kind && record.parent.id == parent.id &&
            record.className == className)
            return static_cast<int>(i);
    }
    return -1;
}

bool RuntimeCore::guiRect(int index, glm::vec2 screenSize, glm::vec2& min, glm::vec2& max) const
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return false;
    const InstanceRecord& record = objects[index];
    if (!record.alive || !record.visible)
        return false;
    if (record.className == "ScreenGui") {
        min = {0.0f, 0.0f};
        max = screenSize;
        return record.parent.kind == script::PlayerGui && record.parent.id == localPlayerId;
    }
    if (!isGuiObject(record.className) || record.parent.kind != script::Object)
        return false;

    const int parentIndex = record.parent.id;
    glm::vec2 contentMin;
    glm::vec2 contentMax;
    if (!guiRect(parentIndex, screenSize, contentMin, contentMax))
        return false;
    const script::Ref parentRef {script::Object, parentIndex, 0};

    const int paddingIndex = findChildOfClass(parentRef, "UIPadding");
    if (paddingIndex >= 0) {
        const InstanceRecord& padding = objects[paddingIndex];
        const glm::vec2 parentSize = contentMax - contentMin;
        contentMin.x += udimLength(padding.paddingLeft, parentSize.x);
        contentMin.y += udimLength(padding.paddingTop, parentSize.y);
        contentMax.x -= udimLength(padding.paddingRight, parentSize.x);
        contentMax.y -= udimLength(padding.paddingBottom, parentSize.y);
    }
    const float width = std::max(0.0f, contentMax.x - contentMin.x);
    const float height = std::max(0.0f, contentMax.y - contentMin.y);

    const int listIndex = findChildOfClass(parentRef, "UIListLayout");
    const int gridIndex = findChildOfClass(parentRef, "UIGridLayout");
    if (listIndex < 0 && gridIndex < 0) {
        const glm::vec2 extent = udimExtent(record.size, width, height);
        min = contentMin + glm::vec2(width * record.position.xScale + record.position.xOffset -
                                         extent.x * record.anchorPoint.x,
                                     height * record.position.yScale + record.position.yOffset -
                                         extent.y * record.anchorPoint.y);
        max = min + extent;
        return isDrawableRect(min, max);
    }

    const InstanceRecord& layout = objects[listIndex >= 0 ? listIndex : gridIndex];
    std::vector<int> siblings;
    for (size_t i = 0; i < objects.size(); ++i) {
        const InstanceRecord& sibling = objects[i];
        if (sibling.alive && sibling.visible && isGuiObject(sibling.className) &&
            sibling.parent.kind == record.parent.kind && sibling.parent.id == record.parent.id)
            siblings.push_back(static_cast<int>(i));
    }
    std::stable_sort(siblings.begin(), siblings.end(), [&](int a, int b) {
        return guiLayoutLess(objects[a], objects[b], layout.sortOrder);
    });
    const auto found = std::find(siblings.begin(), siblings.end(), index);
    if (found == siblings.end())
        return false;
    const int slot = static_cast<int>(found - siblings.begin());

    if (listIndex >= 0) {
        const bool horizontal = layout.fillDirection == FillHorizontal;
        const int axis = horizontal ? 0 : 1;
        const float axisLength = horizontal ? width : height;
        const float gap = udimLength(layout.padding, axisLength);
        float total = 0.0f;
        for (int sibling : siblings)
            total += udimExtent(objects[sibling].size, width, height)[axis];
        total += static_cast<float>(siblings.size() - 1) * gap;

        float start = alignedStart(horizontal ? layout.horizontalAlignment : layout.verticalAlignment,
                                   axisLength, total);
        for (int k = 0; k < slot; ++k)
            start += udimExtent(objects[siblings[k]].size, width, height)[axis] + gap;
        const glm::vec2 extent = udimExtent(record.size, width, height);
        const float cross = horizontal ? alignedStart(layout.verticalAlignment, height, extent.y)
                                       : alignedStart(layout.horizontalAlignment, width, extent.x);
        min = contentMin + (horizontal ? glm::vec2(start, cross) : glm::vec2(cross, start));
        max = min + extent;
        return isDrawableRect(min, max);
    }

    const glm::vec2 cell = udimExtent(layout.cellSize, width, height);
    const glm::vec2 gap = udimExtent(layout.cellPadding, width, height);
    const int columns = gridColumns(width, cell.x, gap.x);
    const int column = slot % columns;
    const int row = slot / columns;
    min = contentMin + glm::vec2(static_cast<float>(column) * (cell.x + gap.x), static_cast<float>(row) * (cell.y + gap.y));
    max = min + cell;
    return isDrawableRect(min, max);
}

//-----------------------------------------------------------------------------
// [SECTION] Input
//-----------------------------------------------------------------------------

namespace {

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
        record->text = cutToWholeCharacters(text, TextBoxTextBytes);
}

void RuntimeCore::textBoxFocusLost(int index, bool enterPressed)
{
    fire(SignalId::FocusLost, index, [enterPressed](lua_State* L) {
        lua_pushboolean(L, enterPressed);
        return 1;
    });
}
