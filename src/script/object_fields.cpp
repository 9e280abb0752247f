/*
 * Maps a class and a key to a row of a fixed table that binds the key to an InstanceRecord field
 * through a member pointer, so that one read path and one write path serve every plain property.
 * findField returns the first row in table order whose class and key match. std::visit then picks
 * the lambda for that member pointer's type, which either pushes the field or stores the value.
 * Writes pass floats through the row's clamp, ints through the enum check or truncation, colors
 * through clampedColor and strings through the row's byte cap.
 */
#include "script/object_fields.h"

#include "platform/finite.h"
#include "script/class_predicates.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/script_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <lualib.h>
#include <variant>

namespace {

using Field = std::variant<bool InstanceRecord::*, float InstanceRecord::*, int InstanceRecord::*,
    Color3 InstanceRecord::*, UDim InstanceRecord::*, UDim2 InstanceRecord::*, Vector2 InstanceRecord::*,
    std::string InstanceRecord::*>;

// The high end of rows that are bounded only from below, such as MaxActivationDistance with a low
// end of 0.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct ObjectField {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    Field field;
    float low = 0.0f; // floats: the clamp; low == high leaves the value as given
    float high = 0.0f;
    // -1 marks a plain int, so reads push a number and writes truncate; any other value makes
    // reads push an item of that enum and writes check for one.
    int enumType = -1;   // int fields that hold an item of this enum type
    size_t maxBytes = 0; // strings: the cut
    // Limits writes to one exact class, while reads stay open to the whole group: a UIGridLayout
    // can read Padding, but setting it returns false because only UIListLayout may.
    const char* onlySettableBy = nullptr;
};

using R = InstanceRecord;

// The initializers are positional after the field, so "0, 0, -1, 47" sets low, high, enumType and
// maxBytes in that order. Team's TeamColor and Color are two keys for one field, and both Tool and
// ScreenGui store Enabled in visible.
const ObjectField kObjectFields[] = {
    {"ClickDetector", nullptr, "MaxActivationDistance", &R::maxActivationDistance, 0.0f, kUnbounded},
    {"Sound", nullptr, "SoundId", &R::soundId, 0, 0, -1, 47},
    {"Sound", nullptr, "Volume", &R::volume, 0.0f, 10.0f},
    {"Sound", nullptr, "Looped", &R::looped},
    {"Tool", nullptr, "Enabled", &R::visible},
    {"Tool", nullptr, "ToolTip", &R::text, 0, 0, -1, 100},
    {"Team", nullptr, "TeamColor", &R::teamColor},
    {"Team", nullptr, "Color", &R::teamColor},
    {"Team", nullptr, "AutoAssignable", &R::autoAssignable},
    {"ScreenGui", nullptr, "Enabled", &R::visible},
    {nullptr, isLayout, "FillDirection", &R::fillDirection, 0, 0, FillDirection},
    {nullptr, isLayout, "HorizontalAlignment", &R::horizontalAlignment, 0, 0, HorizontalAlignment},
    {nullptr, isLayout, "VerticalAlignment", &R::verticalAlignment, 0, 0, VerticalAlignment},
    {nullptr, isLayout, "SortOrder", &R::sortOrder, 0, 0, SortOrder},
    {nullptr, isLayout, "Padding", &R::padding, 0, 0, -1, 0, "UIListLayout"},
    {nullptr, isLayout, "CellSize", &R::cellSize, 0, 0, -1, 0, "UIGridLayout"},
    {nullptr, isLayout, "CellPadding", &R::cellPadding, 0, 0, -1, 0, "UIGridLayout"},
    {"UIPadding", nullptr, "PaddingTop", &R::paddingTop},
    {"UIPadding", nullptr, "PaddingBottom", &R::paddingBottom},
    {"UIPadding", nullptr, "PaddingLeft", &R::paddingLeft},
    {"UIPadding", nullptr, "PaddingRight", &R::paddingRight},
    {"UICorner", nullptr, "CornerRadius", &R::cornerRadius},
    {"UIStroke", nullptr, "Color", &R::strokeColor},
    {"UIStroke", nullptr, "Thickness", &R::strokeThickness, 0.0f, 20.0f},
    {"UIStroke", nullptr, "Transparency", &R::strokeTransparency, 0.0f, 1.0f},
    {nullptr, isGuiObject, "Position", &R::position},
    {nullptr, isGuiObject, "Size", &R::size},
    {nullptr, isGuiObject, "AnchorPoint", &R::anchorPoint},
    {nullptr, isGuiObject, "BackgroundColor3", &R::backgroundColor3},
    {nullptr, isGuiObject, "BackgroundTransparency", &R::backgroundTransparency, 0.0f, 1.0f},
    {nullptr, isGuiObject, "Visible", &R::visible},
    {nullptr, isGuiObject, "ZIndex", &R::zIndex},
    {nullptr, isGuiObject, "LayoutOrder", &R::layoutOrder},
    {nullptr, isTextObject, "TextColor3", &R::textColor3},
    {nullptr, isTextObject, "TextSize", &R::textSize, 6.0f, 100.0f},
    {nullptr, isTextObject, "TextXAlignment", &R::textXAlignment, 0, 0, TextXAlignment},
    {nullptr, isTextObject, "TextWrapped", &R::textWrapped},
    {"TextBox", nullptr, "PlaceholderText", &R::placeholderText, 0, 0, -1, 200},
    {nullptr, isImageObject, "Image", &R::image, 0, 0, -1, 63},
    {nullptr, isImageObject, "ImageColor3", &R::imageColor3},
    {nullptr, isImageObject, "ImageTransparency", &R::imageTransparency, 0.0f, 1.0f},
};

// Combines the lambdas below into one callable whose overloads std::visit picks by the active
// member-pointer type.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without C++20's aggregate deduction (clang 14).
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

const ObjectField* findField(const std::string& className, const std::string& key)
{
    for (const ObjectField& row : kObjectFields) {
        // A row with a group predicate ignores its className; a row without one matches only that
        // exact class name.
        bool ofClass = row.inGroup ? row.inGroup(className) : className == row.className;
        if (ofClass && key == row.key)
            return &row;
    }
    return nullptr;
}

// A row whose bounds are equal has no range; any other takes NaN to its low
// end, so no bad number reaches drawing or sound.
float clampedNumber(float value, float low, float high)
{
    if (low == high)
        return value;
    // A bounded row clamps, so a Volume of 15 on its [0, 10] row is stored as 10.
    return clampedOrLow(value, low, high);
}

int checkTruncatedInt(lua_State* L, int index)
{
    // luaL_checknumber raises on a non-number before truncatedToInt runs; this serves int fields
    // without an enum, such as ZIndex and LayoutOrder.
    return truncatedToInt(luaL_checknumber(L, index));
}

} // namespace

bool pushObjectField(lua_State* L, const InstanceRecord& record, const std::string& key)
{
    // Reads ignore onlySettableBy, so every class in a row's group can read the row's field.
    const ObjectField* row = findField(record.className, key);
    if (!row)
        return false;
    std::visit(Overloaded {
                   [&](bool R::*f) { lua_pushboolean(L, record.*f); },
                   [&](float R::*f) { lua_pushnumber(L, record.*f); },
                   [&](int R::*f) {
                       // Enum-typed ints such as FillDirection come back as enum items, not bare
                       // numbers.
                       if (row->enumType >= 0)
                           pushEnumItem(L, row->enumType, record.*f);
                       else
                           lua_pushnumber(L, record.*f);
                   },
                   [&](Color3 R::*f) { pushColor3(L, record.*f); },
                   [&](UDim R::*f) { pushUDim(L, record.*f); },
                   [&](UDim2 R::*f) { pushUDim2(L, record.*f); },
                   [&](Vector2 R::*f) { pushVector2(L, record.*f); },
                   [&](std::string R::*f) { pushText(L, record.*f); },
               },
        row->field);
    return true;
}

bool setObjectField(lua_State* L, InstanceRecord& record, const std::string& key)
{
    const ObjectField* row = findField(record.className, key);
    // On false the caller tries nothing further here and reports the key as not settable.
    if (!row || (row->onlySettableBy && record.className != row->onlySettableBy))
        return false;
    // Each lambda reads stack slot 3 and converts or checks it before assigning, so a bad argument
    // raises while the field is still unchanged.
    std::visit(Overloaded {
                   [&](bool R::*f) { record.*f = lua_toboolean(L, 3); },
                   [&](float R::*f) { record.*f = clampedNumber(float(luaL_checknumber(L, 3)), row->low, row->high); },
                   [&](int R::*f) {
                       record.*f = row->enumType >= 0 ? checkEnumArg(L, 3, row->enumType) : checkTruncatedInt(L, 3);
                   },
                   [&](Color3 R::*f) { record.*f = clampedColor(checkColor3(L, 3)); },
                   [&](UDim R::*f) { record.*f = checkUDim(L, 3); },
                   [&](UDim2 R::*f) { record.*f = checkUDim2(L, 3); },
                   [&](Vector2 R::*f) { record.*f = checkVector2(L, 3); },
                   [&](std::string R::*f) {
                       // luaL_checklstring also accepts a number and turns it into a string in
                       // place; the stored text is then cut to maxBytes, so a 60-byte SoundId
                       // keeps its first 47 bytes.
                       size_t length = 0;
                       const char* text = luaL_checklstring(L, 3, &length);
                       (record.*f).assign(text, std::min(length, row->maxBytes));
                   },
               },
        row->field);
    return true;
}
