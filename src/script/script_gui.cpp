// The runtime's side of script GUI objects: where each sits on the screen,
// and the input that reaches them. The interface draws them
// (ui/script_gui_drawing).
//
// [SECTION] Layout
// [SECTION] Input
#include "script/class_predicates.h"
#include "script/runtime_core.h"
#include "script/signal_ids.h"

#include <lua.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// What laying out one parent's children needs: its first child of each
// class that shapes them, and its visible GUI children (sorted by its layout
// once one is asked for), with where each one's run starts in a list.
struct GuiParent {
    int padding = -1;
    int list = -1;
    int grid = -1;
    int corner = -1;
    int stroke = -1;
    std::vector<int> laidOut;
    bool sorted = false;
    bool started = false;
    std::vector<float> runStarts;
};

void noteFirst(int& first, int index)
{
    if (first < 0)
        first = index;
}

// Lays out every object once, each after its parent: a frame's layout costs
// O(n log n) in the objects, however they nest. An object whose parents
// loop is not shown.
class GuiLayout {
public:
    GuiLayout(const std::deque<InstanceRecord>& objects, int localPlayerId, glm::vec2 screenSize)
        : objects_(objects), localPlayerId_(localPlayerId), screen_(screenSize), parents_(objects.size()),
          boxes_(objects.size()), slots_(objects.size(), -1), states_(objects.size(), kTodo)
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            const InstanceRecord& record = objects[i];
            if (!record.alive || record.parent.kind != script::Object || record.parent.id < 0 ||
                size_t(record.parent.id) >= objects.size())
                continue;
            GuiParent& parent = parents_[size_t(record.parent.id)];
            const int index = int(i);
            const std::string& name = record.className;
            if (name == "UIPadding")
                noteFirst(parent.padding, index);
            else if (name == "UIListLayout")
                noteFirst(parent.list, index);
            else if (name == "UIGridLayout")
                noteFirst(parent.grid, index);
            else if (name == "UICorner")
                noteFirst(parent.corner, index);
            else if (name == "UIStroke")
                noteFirst(parent.stroke, index);
            if (record.visible && isGuiObject(name))
                parent.laidOut.push_back(index);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            boxes_[i].corner = parents_[i].corner;
            boxes_[i].stroke = parents_[i].stroke;
        }
        std::vector<int> pending;
        for (size_t i = 0; i < objects.size(); ++i) {
            pending.push_back(int(i));
            while (!pending.empty()) {
                const int index = pending.back();
                const int parent = placedUnder(index);
                if (states_[size_t(index)] == kTodo && parent >= 0 && states_[size_t(parent)] == kTodo) {
                    states_[size_t(index)] = kWaiting;
                    pending.push_back(parent);
                    continue;
                }
                pending.pop_back();
                if (states_[size_t(index)] != kDone)
                    place(index);
            }
        }
    }

    std::vector<GuiBox> take() { return std::move(boxes_); }

private:
    enum State : uint8_t { kTodo, kWaiting, kDone };

    // The parent whose box an object's box is made from, or -1.
    int placedUnder(int index) const
    {
        const InstanceRecord& record = objects_[size_t(index)];
        if (!record.alive || !record.visible || !isGuiObject(record.className) ||
            record.parent.kind != script::Object || record.parent.id < 0 ||
            size_t(record.parent.id) >= objects_.size())
            return -1;
        return record.parent.id;
    }

    void place(int index)
    {
        states_[size_t(index)] = kDone;
        const InstanceRecord& record = objects_[size_t(index)];
        GuiBox& box = boxes_[size_t(index)];
        if (!record.alive || !record.visible)
            return;
        if (record.className == "ScreenGui") {
            box.min = {0.0f, 0.0f};
            box.max = screen_;
            box.shown = record.parent.kind == script::PlayerGui && record.parent.id == localPlayerId_;
            return;
        }
        const int parentIndex = placedUnder(index);
        // A parent still waiting lies on a loop of parents.
        if (parentIndex < 0 || states_[size_t(parentIndex)] != kDone || !boxes_[size_t(parentIndex)].shown)
            return;
        const GuiBox& parentBox = boxes_[size_t(parentIndex)];
        GuiParent& parent = parents_[size_t(parentIndex)];
        glm::vec2 contentMin = parentBox.min;
        glm::vec2 contentMax = parentBox.max;
        if (parent.padding >= 0) {
            const InstanceRecord& padding = objects_[size_t(parent.padding)];
            const glm::vec2 parentSize = contentMax - contentMin;
            contentMin.x += udimLength(padding.paddingLeft, parentSize.x);
            contentMin.y += udimLength(padding.paddingTop, parentSize.y);
            contentMax.x -= udimLength(padding.paddingRight, parentSize.x);
            contentMax.y -= udimLength(padding.paddingBottom, parentSize.y);
        }
        const float width = std::max(0.0f, contentMax.x - contentMin.x);
        const float height = std::max(0.0f, contentMax.y - contentMin.y);

        if (parent.list < 0 && parent.grid < 0) {
            const glm::vec2 extent = udimExtent(record.size, width, height);
            box.min = contentMin + glm::vec2(width * record.position.xScale + record.position.xOffset -
                                                 extent.x * record.anchorPoint.x,
                                             height * record.position.yScale + record.position.yOffset -
                                                 extent.y * record.anchorPoint.y);
            box.max = box.min + extent;
            box.shown = isDrawableRect(box.min, box.max);
            return;
        }

        const InstanceRecord& layout = objects_[size_t(parent.list >= 0 ? parent.list : parent.grid)];
        if (!parent.sorted) {
            std::stable_sort(parent.laidOut.begin(), parent.laidOut.end(), [&](int a, int b) {
                return guiLayoutLess(objects_[size_t(a)], objects_[size_t(b)], layout.sortOrder);
            });
            for (size_t k = 0; k < parent.laidOut.size(); ++k)
                slots_[size_t(parent.laidOut[k])] = int(k);
            parent.sorted = true;
        }
        const int slot = slots_[size_t(index)];
        if (slot < 0)
            return;

        if (parent.list >= 0) {
            const bool horizontal = layout.fillDirection == FillHorizontal;
            const int axis = horizontal ? 0 : 1;
            const float axisLength = horizontal ? width : height;
            const float gap = udimLength(layout.padding, axisLength);
            if (!parent.started) {
                // Every child of one parent has the same room, so the runs
                // are measured once.
                float total = 0.0f;
                for (int sibling : parent.laidOut)
                    total += udimExtent(objects_[size_t(sibling)].size, width, height)[axis];
                total += static_cast<float>(parent.laidOut.size() - 1) * gap;
                float start = alignedStart(horizontal ? layout.horizontalAlignment : layout.verticalAlignment,
                                           axisLength, total);
                for (int sibling : parent.laidOut) {
                    parent.runStarts.push_back(start);
                    start += udimExtent(objects_[size_t(sibling)].size, width, height)[axis] + gap;
                }
                parent.started = true;
            }
            const float start = parent.runStarts[size_t(slot)];
            const glm::vec2 extent = udimExtent(record.size, width, height);
            const float cross = horizontal ? alignedStart(layout.verticalAlignment, height, extent.y)
                                           : alignedStart(layout.horizontalAlignment, width, extent.x);
            box.min = contentMin + (horizontal ? glm::vec2(start, cross) : glm::vec2(cross, start));
            box.max = box.min + extent;
            box.shown = isDrawableRect(box.min, box.max);
            return;
        }

        const glm::vec2 cell = udimExtent(layout.cellSize, width, height);
        const glm::vec2 gap = udimExtent(layout.cellPadding, width, height);
        const int columns = gridColumns(width, cell.x, gap.x);
        const int column = slot % columns;
        const int row = slot / columns;
        box.min = contentMin +
                  glm::vec2(static_cast<float>(column) * (cell.x + gap.x), static_cast<float>(row) * (cell.y + gap.y));
        box.max = box.min + cell;
        box.shown = isDrawableRect(box.min, box.max);
    }

    const std::deque<InstanceRecord>& objects_;
    int localPlayerId_;
    glm::vec2 screen_;
    std::vector<GuiParent> parents_;
    std::vector<GuiBox> boxes_;
    std::vector<int> slots_;
    std::vector<State> states_;
};

} // namespace

std::vector<GuiBox> RuntimeCore::layOutGui(glm::vec2 screenSize) const
{
    return GuiLayout(objects, localPlayerId, screenSize).take();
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
    const std::vector<GuiBox> boxes = layOutGui(screenSize);
    int hit = -1;
    for (size_t i = 0; i < objects.size(); ++i) {
        const InstanceRecord& record = objects[i];
        const GuiBox& box = boxes[i];
        if (!isButton(record.className) || !box.shown)
            continue;
        if (point.x < box.min.x || point.x > box.max.x || point.y < box.min.y || point.y > box.max.y)
            continue;
        if (hit < 0 || record.zIndex >= objects[size_t(hit)].zIndex)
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
