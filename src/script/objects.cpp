// Script-created objects: their members by class. Stored fields are one row
// each (a key of a class, or group of classes, bound to a record field with
// the clamp, byte cap or enum type its writes go through); the members with
// rules of their own are rows with a getter and setter side by side.
//
// [SECTION] Stored fields
// [SECTION] Members with rules of their own
// [SECTION] Methods and events
// [SECTION] Rows by class
// [SECTION] Lookup
// [SECTION] Place in the tree
#include "platform/character_cut.h"
#include "platform/finite.h"
#include "script/class_predicates.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/instance_kinds.h"
#include "script/kind_dispatch.h"
#include "script/remote_calls.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/signal_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <lualib.h>
#include <variant>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Stored fields
//-----------------------------------------------------------------------------

namespace {

using Field = std::variant<bool InstanceRecord::*, float InstanceRecord::*, int InstanceRecord::*,
    Color3 InstanceRecord::*, UDim InstanceRecord::*, UDim2 InstanceRecord::*, Vector2 InstanceRecord::*,
    std::string InstanceRecord::*>;

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct ObjectField {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    Field field;
    float low = 0.0f; // floats: the clamp; low == high leaves the value as given
    float high = 0.0f;
    int enumType = -1;   // int fields that hold an item of this enum type
    size_t maxBytes = 0; // strings: the cut
    const char* onlySettableBy = nullptr;
};

using R = InstanceRecord;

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

template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without C++20's aggregate deduction (clang 14).
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Whether a row (of any of the tables here) is one of the class's.
template <class Row>
bool ofClass(const Row& row, const std::string& className)
{
    return row.inGroup ? row.inGroup(className) : className == row.className;
}

const ObjectField* findField(const std::string& className, const std::string& key)
{
    for (const ObjectField& row : kObjectFields) {
        if (ofClass(row, className) && key == row.key)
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
    return clampedOrLow(value, low, high);
}

int checkTruncatedInt(lua_State* L, int index)
{
    return truncatedToInt(luaL_checknumber(L, index));
}

bool pushObjectField(lua_State* L, const InstanceRecord& record, const std::string& key)
{
    const ObjectField* row = findField(record.className, key);
    if (!row)
        return false;
    std::visit(Overloaded {
                   [&](bool R::*f) { lua_pushboolean(L, record.*f); },
                   [&](float R::*f) { lua_pushnumber(L, record.*f); },
                   [&](int R::*f) {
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

bool setObjectField(lua_State* L, InstanceRecord& record, const ObjectField* row)
{
    if (!row || (row->onlySettableBy && record.className != row->onlySettableBy))
        return false;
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
                       size_t length = 0;
                       const char* text = luaL_checklstring(L, 3, &length);
                       (record.*f) = cutToWholeCharacters({text, length}, row->maxBytes);
                   },
               },
        row->field);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Members with rules of their own
//-----------------------------------------------------------------------------

constexpr size_t kStringValueBytes = 200;
constexpr size_t kTextBytes = 500;

bool everyClass(const std::string&)
{
    return true;
}

// A member of one class, or of a group of classes. The getter pushes the
// value; the setter takes the value at stack slot 3. Rows marked kAnnounced
// tell the objectsChanged slot after the write.
struct ObjectMember {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    void (*get)(lua_State* L, const InstanceRecord& record);
    void (*set)(lua_State* L, RuntimeCore* runtime, int objectIndex);
    unsigned flags = 0;
};

void setParent(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    setObjectParent(L, runtime, objectIndex, 3);
}

void setName(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 3, &length);
    runtime->forgetRemoteName(objectIndex);
    runtime->objects[objectIndex].name = cutToWholeCharacters({name, length}, kNameBytes);
    runtime->noteRemoteName(objectIndex);
    runtime->objectListingChanged(objectIndex);
}

enum class ValueKind { Int, Number, String, Bool, None };

// What the record's class holds as Value (see Rows by class).
ValueKind valueKindOf(const InstanceRecord& record);

void pushValue(lua_State* L, ValueKind kind, double number, bool flag, const std::string& text)
{
    switch (kind) {
    case ValueKind::String:
        pushText(L, text);
        break;
    case ValueKind::Bool:
        lua_pushboolean(L, flag);
        break;
    case ValueKind::Int:
    case ValueKind::Number:
    case ValueKind::None:
        lua_pushnumber(L, number);
        break;
    }
}

void getValue(lua_State* L, const InstanceRecord& record)
{
    pushValue(L, valueKindOf(record), record.numberValue, record.boolValue, record.text);
}

void storeValue(lua_State* L, InstanceRecord& record)
{
    switch (valueKindOf(record)) {
    case ValueKind::Int:
        record.numberValue = std::round(luaL_checknumber(L, 3));
        break;
    case ValueKind::Number:
        record.numberValue = luaL_checknumber(L, 3);
        break;
    case ValueKind::String: {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 3, &length);
        record.text = cutToWholeCharacters({text, length}, kStringValueBytes);
        break;
    }
    default:
        record.boolValue = lua_toboolean(L, 3);
    }
}

// The host hears of the change before the Changed handlers run.
void setValue(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    storeValue(L, runtime->objects[objectIndex]);
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
    // Each handler reads the object as it starts, so that each sees what an
    // earlier one set. A change is made by script code (an assignment, a
    // tween's write on its script's thread), whose fire shares its time and
    // is never put off.
    runtime->fire(SignalId::Changed, objectIndex, [objectIndex, runtime](lua_State* T) {
        getValue(T, runtime->objects[objectIndex]);
        return 1;
    });
}

void getText(lua_State* L, const InstanceRecord& record)
{
    pushText(L, record.text);
}

// A table's __tostring runs script code, which may create objects and move
// the records, so the record is looked up again after it.
void setText(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    size_t length = 0;
    const char* text = luaL_tolstring(L, 3, &length);
    runtime->objects[objectIndex].text = cutToWholeCharacters({text, length}, kTextBytes);
}

void getPlaying(lua_State* L, const InstanceRecord& record)
{
    lua_pushboolean(L, record.playing);
}

void setPlaying(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    if (lua_toboolean(L, 3))
        runtime->playSoundObject(objectIndex, true);
    else
        runtime->stopSoundObject(objectIndex);
}

void getTrue(lua_State* L, const InstanceRecord&)
{
    lua_pushboolean(L, true);
}

// Accepted for the scripts that set them; nothing here depends on them.
void ignoreValue(lua_State*, RuntimeCore*, int) {}

void setOnServerInvoke(lua_State* L, RuntimeCore* runtime, int objectIndex)
{
    setRemoteMember(L, runtime, runtime->objects[objectIndex], "OnServerInvoke");
}

// OnServerInvoke and the remotes' methods are read in remote_calls.
const ObjectMember kObjectMembers[] = {
    {nullptr, everyClass, "Parent", nullptr, setParent},
    {nullptr, everyClass, "Name", nullptr, setName, kAnnounced},
    {nullptr, isValueObject, "Value", getValue, setValue},
    {nullptr, isTextObject, "Text", getText, setText, kAnnounced},
    {"Sound", nullptr, "Playing", getPlaying, setPlaying},
    {"Sound", nullptr, "IsPlaying", getPlaying, nullptr},
    {"Tool", nullptr, "RequiresHandle", getTrue, ignoreValue, kAnnounced},
    {"TextBox", nullptr, "ClearTextOnFocus", nullptr, ignoreValue, kAnnounced},
    {nullptr, isRemote, "OnServerInvoke", nullptr, setOnServerInvoke},
};

//-----------------------------------------------------------------------------
// [SECTION] Methods and events
//-----------------------------------------------------------------------------

struct ObjectMethod {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    lua_CFunction function;
};

// Found before the record is (pushObjectMember); one name, so that the
// closure made up front is the one every read finds.
constexpr NativeMethod kDestroyMethod {destroyInstance, "Destroy"};

const ObjectMethod kObjectMethods[] = {
    {nullptr, everyClass, "Destroy", destroyInstance},
    {nullptr, everyClass, "Clone", cloneInstance},
    {"Sound", nullptr, "Play", soundPlay},
    {"Sound", nullptr, "Stop", soundStop},
    {"Team", nullptr, "GetPlayers", getPlayers},
};

struct ObjectEvent {
    const char* className; // or null: the group decides
    bool (*inGroup)(const std::string& className);
    const char* key;
    int signal;
};

const ObjectEvent kObjectEvents[] = {
    {nullptr, isValueObject, "Changed", SignalId::Changed},
    {nullptr, isRemote, "OnServerEvent", SignalId::OnServerEvent},
    {nullptr, isRemote, "OnClientEvent", SignalId::OnClientEvent},
    {"ClickDetector", nullptr, "MouseClick", SignalId::MouseClick},
    {nullptr, isButton, "MouseButton1Click", SignalId::MouseButton1Click},
    {"Tool", nullptr, "Activated", SignalId::Activated},
    {"Tool", nullptr, "Equipped", SignalId::Equipped},
    {"Tool", nullptr, "Unequipped", SignalId::Unequipped},
    {"TextBox", nullptr, "FocusLost", SignalId::FocusLost},
};

//-----------------------------------------------------------------------------
// [SECTION] Rows by class
//-----------------------------------------------------------------------------

} // namespace

// What a write to one class finds, by member atom: the first member row of
// the class with a setter and the first stored field, as a walk of the tables
// in order finds them; and what the class holds as Value. Built once per
// class, so a write compares no names.
struct ObjectClassRows {
    std::vector<const ObjectMember*> setters;
    std::vector<const ObjectField*> fields;
    ValueKind value = ValueKind::None;
};

namespace {

size_t atomOf(const char* name)
{
    return size_t(memberAtom(nullptr, name, std::strlen(name)));
}

template <class Row>
void keepFirst(std::vector<const Row*>& slots, const Row& row)
{
    const size_t atom = atomOf(row.key);
    if (slots.size() <= atom)
        slots.resize(atom + 1);
    if (!slots[atom])
        slots[atom] = &row;
}

template <class Row>
const Row* rowAt(const std::vector<const Row*>& slots, int atom)
{
    return atom >= 0 && size_t(atom) < slots.size() ? slots[size_t(atom)] : nullptr;
}

ObjectClassRows rowsFor(const std::string& className)
{
    ObjectClassRows rows;
    for (const ObjectMember& row : kObjectMembers)
        if (row.set && ofClass(row, className))
            keepFirst(rows.setters, row);
    for (const ObjectField& row : kObjectFields)
        if (ofClass(row, className))
            keepFirst(rows.fields, row);
    const std::pair<const char*, ValueKind> values[] = {
        {"IntValue", ValueKind::Int},
        {"NumberValue", ValueKind::Number},
        {"StringValue", ValueKind::String},
        {"BoolValue", ValueKind::Bool},
    };
    for (const auto& [name, kind] : values)
        if (className == name)
            rows.value = kind;
    return rows;
}

// Every class Instance.new makes, and one table for any other name: every
// class a row names can be made, so only the rows of every class fit it.
struct ClassRowsTable {
    std::vector<ObjectClassRows> creatable;
    ObjectClassRows other = rowsFor("");

    ClassRowsTable()
    {
        for (const char* name : creatableObjectClasses())
            creatable.push_back(rowsFor(name));
    }
};

const ObjectClassRows& classRowsOf(const std::string& className)
{
    static const ClassRowsTable table;
    const std::span<const char* const> names = creatableObjectClasses();
    for (size_t i = 0; i < names.size(); ++i)
        if (className == names[i])
            return table.creatable[i];
    return table.other;
}

const ObjectClassRows& rowsOf(const InstanceRecord& record)
{
    if (!record.classRows)
        record.classRows = &classRowsOf(record.className);
    return *record.classRows;
}

ValueKind valueKindOf(const InstanceRecord& record)
{
    return rowsOf(record).value;
}

//-----------------------------------------------------------------------------
// [SECTION] Lookup
//-----------------------------------------------------------------------------

// The first row of the class with the key (that `usable` accepts), or null.
template <class Row, size_t N>
const Row* findClassRow(const Row (&rows)[N], const std::string& className, const std::string& key,
    bool (*usable)(const Row&) = nullptr)
{
    for (const Row& row : rows) {
        if (ofClass(row, className) && key == row.key && (!usable || usable(row)))
            return &row;
    }
    return nullptr;
}

} // namespace

bool pushObjectMember(lua_State* L, RuntimeCore*, const script::Ref& ref, const std::string& key)
{
    // Every class has Destroy, and destroying what is gone does nothing, so
    // it is found before the record must exist: calling it twice is harmless.
    if (key == kDestroyMethod.name)
        return pushMethod(L, kDestroyMethod.function, kDestroyMethod.name);
    const InstanceRecord& record = recordOf(L, ref.id);
    const std::string& className = record.className;
    if (const ObjectMethod* method = findClassRow(kObjectMethods, className, key))
        return pushMethod(L, method->function, method->key);
    auto readable = [](const ObjectMember& row) { return row.get != nullptr; };
    if (const ObjectMember* member = findClassRow(kObjectMembers, className, key, +readable)) {
        member->get(L, record);
        return true;
    }
    if (pushObjectField(L, record, key))
        return true;
    if (const ObjectEvent* event = findClassRow(kObjectEvents, className, key)) {
        pushRef(L, script::Signal, ref.id, event->signal);
        return true;
    }
    return pushRemoteMember(L, record, key);
}

void setObjectMember(lua_State* L, RuntimeCore* runtime, int objectIndex, const MemberKey& key)
{
    InstanceRecord& record = recordOf(L, objectIndex);
    const ObjectClassRows& rows = rowsOf(record);
    bool announce = true;
    if (const ObjectMember* member = rowAt(rows.setters, key.atom)) {
        member->set(L, runtime, objectIndex);
        announce = member->flags & kAnnounced;
    } else if (!setObjectField(L, record, rowAt(rows.fields, key.atom))) {
        luaL_error(L, "%s is not a settable property of %s", key.text, record.className.c_str());
    }
    if (announce && runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}

std::vector<const char*> objectMemberNames()
{
    std::vector<const char*> names;
    for (const ObjectField& row : kObjectFields)
        names.push_back(row.key);
    for (const ObjectMember& row : kObjectMembers)
        names.push_back(row.key);
    for (const ObjectMethod& row : kObjectMethods)
        names.push_back(row.key);
    for (const ObjectEvent& row : kObjectEvents)
        names.push_back(row.key);
    return names;
}

std::vector<NativeMethod> objectMethods()
{
    // As pushObjectMember and pushRemoteMember push them.
    std::vector<NativeMethod> methods {kDestroyMethod};
    for (const ObjectMethod& row : kObjectMethods)
        methods.push_back({row.function, row.key});
    for (const NativeMethod& remote : remoteMethods())
        methods.push_back(remote);
    return methods;
}

//-----------------------------------------------------------------------------
// [SECTION] Place in the tree
//-----------------------------------------------------------------------------

namespace {

std::string objectClass(const RuntimeCore& runtime, const script::Ref& self)
{
    const InstanceRecord* record = runtime.aliveObject(self.id);
    return record ? record->className : "Instance";
}

std::string objectName(const RuntimeCore& runtime, const script::Ref& self)
{
    const InstanceRecord* record = runtime.aliveObject(self.id);
    return record ? record->name : "";
}

// A gone object has no parent; a record without one holds a reference of
// kind Instance.
bool objectParent(const RuntimeCore& runtime, const script::Ref& self, script::Ref& parent)
{
    const InstanceRecord* record = runtime.aliveObject(self.id);
    if (record && record->parent.kind != script::Instance) {
        parent = {record->parent.kind, record->parent.id, 0};
        return true;
    }
    return false;
}

void objectChildren(const RuntimeCore& runtime, const script::Ref& self, std::vector<script::Ref>& out)
{
    runtime.collectChildObjects(self, out);
    const InstanceRecord* record = runtime.aliveObject(self.id);
    // A tool's parts are out of the world while it exists, yet still its
    // children.
    const bool aliveTool = record && record->className == "Tool";
    auto owned = runtime.ownedParts.find(self.id);
    if (owned == runtime.ownedParts.end())
        return;
    for (int partIndex : owned->second) {
        if (partIndex < 0 || partIndex >= int(runtime.parts->size()))
            continue;
        if (aliveTool || !(*runtime.parts)[size_t(partIndex)].destroyed)
            out.push_back({script::Part, partIndex, 0});
    }
}

bool objectIsA(const RuntimeCore& runtime, const script::Ref& self, const std::string& className)
{
    const InstanceRecord* record = runtime.aliveObject(self.id);
    if (!record)
        return false;
    const std::string& objectClass = record->className;
    if (isGuiObject(objectClass))
        return className == "GuiObject" || className == "GuiBase2d" ||
               (isButton(objectClass) && className == "GuiButton");
    if (isValueObject(objectClass))
        return className == "ValueBase";
    if (objectClass == "Tool")
        return className == "BackpackItem";
    if (objectClass == "ScreenGui")
        return className == "LayerCollector";
    return false;
}

void destroyObjectRef(RuntimeCore* runtime, const script::Ref& self, SubtreeIndex& tree)
{
    runtime->destroyObject(self.id, tree);
}

} // namespace

const InstanceKind kObjectKind {
    .kind = script::Object,
    .className = "Instance",
    .name = objectName,
    .parent = objectParent,
    .children = objectChildren,
    .isA = objectIsA,
    .acceptsObject = acceptsAnyObject,
    .classOf = objectClass,
    .moveParent = objectParent,
    .readByClass = pushObjectMember,
    .writeByClass = setObjectMember,
    .clone = pushObjectClone,
    .destroy = destroyObjectRef,
    .tweenable = true,
};

const InstanceKind& objectKind()
{
    return kObjectKind;
}
