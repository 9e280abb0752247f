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

namespace {

// What a parent holds that places its GUI children.
struct GuiParent {
    int padding = -1; // its first UIPadding, UIListLayout and UIGridLayout
    int list = -1;
    int grid = -1;
    std::vector<int> guiChildren; // visible GUI objects, in index order
};

// The box inside a parent's rectangle its children are placed in.
struct Content {
    glm::vec2 min;
    glm::vec2 max;
    float width() const { return std::max(0.0f, max.x - min.x); }
    float height() const { return std::max(0.0f, max.y - min.y); }
};

Content contentOf(const GuiBox& parent, const GuiParent& holds, const std::deque<InstanceRecord>& objects)
{
    Content content {parent.min, parent.max};
    if (holds.padding >= 0) {
        const InstanceRecord& padding = objects[holds.padding];
        const glm::vec2 parentSize = parent.max - parent.min;
        content.min.x += udimLength(padding.paddingLeft, parentSize.x);
        content.min.y += udimLength(padding.paddingTop, parentSize.y);
        content.max.x -= udimLength(padding.paddingRight, parentSize.x);
        content.max.y -= udimLength(padding.paddingBottom, parentSize.y);
    }
    return content;
}

void place(GuiBox& box, glm::vec2 min, glm::vec2 extent)
{
    box.min = min;
    box.max = min + extent;
    box.shown = isDrawableRect(box.min, box.max);
}

// Places every GUI child of a parent with a list or grid layout, in the
// layout's order.
void placeLaidOut(GuiLayout& layout, const GuiParent& holds, const Content& content,
                  const std::deque<InstanceRecord>& objects)
{
    const InstanceRecord& order = objects[holds.list >= 0 ? holds.list : holds.grid];
    std::vector<int> siblings = holds.guiChildren;
    std::stable_sort(siblings.begin(), siblings.end(), [&](int a, int b) {
        return guiLayoutLess(objects[a], objects[b], order.sortOrder);
    });
    const float width = content.width();
    const float height = content.height();
    if (holds.list >= 0) {
        const bool horizontal = order.fillDirection == FillHorizontal;
        const int axis = horizontal ? 0 : 1;
        const float axisLength = horizontal ? width : height;
        const float gap = udimLength(order.padding, axisLength);
        float total = 0.0f;
        for (int sibling : siblings)
            total += udimExtent(objects[sibling].size, width, height)[axis];
        total += static_cast<float>(siblings.size() - 1) * gap;

        float start = alignedStart(horizontal ? order.horizontalAlignment : order.verticalAlignment, axisLength, total);
        for (int sibling : siblings) {
            const glm::vec2 extent = udimExtent(objects[sibling].size, width, height);
            const float cross = horizontal ? alignedStart(order.verticalAlignment, height, extent.y)
                                           : alignedStart(order.horizontalAlignment, width, extent.x);
            place(layout.boxes[sibling], content.min + (horizontal ? glm::vec2(start, cross) : glm::vec2(cross, start)),
                  extent);
            start += extent[axis] + gap;
        }
        return;
    }
    const glm::vec2 cell = udimExtent(order.cellSize, width, height);
    const glm::vec2 gap = udimExtent(order.cellPadding, width, height);
    const int columns = gridColumns(width, cell.x, gap.x);
    for (size_t slot = 0; slot < siblings.size(); ++slot) {
        const int column = static_cast<int>(slot) % columns;
        const int row = static_cast<int>(slot) / columns;
        place(layout.boxes[siblings[slot]],
              content.min + glm::vec2(static_cast<float>(column) * (cell.x + gap.x), static_cast<float>(row) * (cell.y + gap.y)),
              cell);
    }
}

} // namespace

GuiLayout RuntimeCore::layOutGui(glm::vec2 screenSize) const
{
    const int count = static_cast<int>(objects.size());
    GuiLayout layout;
    layout.boxes.resize(objects.size());
    std::vector<GuiParent> parents(objects.size());
    for (int i = 0; i < count; ++i) {
        const InstanceRecord& record = objects[i];
        if (!record.alive || record.parent.kind != script::Object || record.parent.id < 0 || record.parent.id >= count)
            continue;
        const int parent = record.parent.id;
        auto first = [i](int& slot) {
            if (slot < 0)
                slot = i;
        };
        if (record.className == "UIPadding")
            first(parents[parent].padding);
        else if (record.className == "UIListLayout")
            first(parents[parent].list);
        else if (record.className == "UIGridLayout")
            first(parents[parent].grid);
        else if (record.className == "UICorner")
            first(layout.boxes[parent].corner);
        else if (record.className == "UIStroke")
            first(layout.boxes[parent].stroke);
        else if (record.visible && isGuiObject(record.className))
            parents[parent].guiChildren.push_back(i);
    }

    // An object is placed once its parent is: each walk goes up to the first
    // placed (or unplaceable) ancestor, then places back down.
    enum class Placed : char { No, Yes };
    std::vector<Placed> placed(objects.size(), Placed::No);
    std::vector<int> chain;
    for (int start = 0; start < count; ++start) {
        chain.clear();
        for (int i = start; i >= 0 && i < count && placed[i] == Placed::No;) {
            chain.push_back(i);
            const InstanceRecord& record = objects[i];
            bool child = record.alive && record.visible && isGuiObject(record.className) &&
                         record.parent.kind == script::Object;
            // A parent chain that comes back on itself places nothing.
            if (!child || static_cast<int>(chain.size()) > count)
                break;
            i = record.parent.id;
        }
        for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
            const int index = *i;
            if (placed[index] == Placed::Yes)
                continue;
            placed[index] = Placed::Yes;
            const InstanceRecord& record = objects[index];
            GuiBox& box = layout.boxes[index];
            if (!record.alive || !record.visible)
                continue;
            if (record.className == "ScreenGui") {
                box.min = {0.0f, 0.0f};
                box.max = screenSize;
                box.shown = record.parent.kind == script::PlayerGui && record.parent.id == localPlayerId;
                continue;
            }
            const int parent = record.parent.id;
            if (!isGuiObject(record.className) || record.parent.kind != script::Object || parent < 0 ||
                parent >= count || placed[parent] == Placed::No || !layout.boxes[parent].shown)
                continue;
            const GuiParent& holds = parents[parent];
            const Content content = contentOf(layout.boxes[parent], holds, objects);
            if (holds.list >= 0 || holds.grid >= 0) {
                placeLaidOut(layout, holds, content, objects);
                for (int sibling : holds.guiChildren)
                    placed[sibling] = Placed::Yes;
                continue;
            }
            const float width = content.width();
            const float height = content.height();
            const glm::vec2 extent = udimExtent(record.size, width, height);
            place(box,
                  content.min + glm::vec2(width * record.position.xScale + record.position.xOffset -
                                              extent.x * record.anchorPoint.x,
                                          height * record.position.yScale + record.position.yOffset -
                                              extent.y * record.anchorPoint.y),
                  extent);
        }
    }
    return layout;
}

bool RuntimeCore::guiRect(int index, glm::vec2 screenSize, glm::vec2& min, glm::vec2& max) const
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return false;
    const GuiBox box = layOutGui(screenSize).boxes[static_cast<size_t>(index)];
    min = box.min;
    max = box.max;
    return box.shown;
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
    const GuiLayout layout = layOutGui(screenSize);
    for (size_t i = 0; i < objects.size(); ++i) {
        const InstanceRecord& record = objects[i];
        const GuiBox& box = layout.boxes[i];
        if (!isButton(record.className) || !box.shown)
            continue;
        if (point.x < box.min.x || point.x > box.max.x || point.y < box.min.y || point.y > box.max.y)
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
