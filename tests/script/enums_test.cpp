// The enum types, the enum-typed argument rule and the interpolation of
// script values.
#include "script_fixture.h"

#include "script/datatypes.h"
#include "script/enums.h"

#include <lua.h>
#include <lualib.h>

namespace {

// KeyCode names are looked up by value starting at 1 (A to Z, then Zero), name lookups are
// case-sensitive, and an out-of-range value gives an empty name. An id with no type name, such as
// 11 or -1, is named Enum, yet enumItems(11) returns the same list object as KeyCode.
TEST(EnumLookups, ItemsNamesAndValues)
{
    EXPECT_EQ(enumItems(KeyCode).size(), 52u);
    EXPECT_EQ(enumItemName(KeyCode, 1), "A");
    EXPECT_EQ(enumItemName(KeyCode, 26), "Z");
    EXPECT_EQ(enumItemName(KeyCode, 27), "Zero");
    EXPECT_EQ(enumItemName(KeyCode, 51), "Right");
    EXPECT_EQ(enumItemIndex(EasingDirection, "InOut"), 2);
    EXPECT_EQ(enumItemIndex(EasingDirection, "inout"), -1);
    EXPECT_EQ(enumItemIndex(TextXAlignment, "Center"), 1);
    // Components are stored as single floats, so Vector3.new(0.1).X reads back as
    // 0.10000000149011612. Color3 clamps in neither new nor fromRGB (510 / 255 gives R = 2), and
    // fromHSV treats hue 1.5 like 0.5, giving 0, 1, 1. A missing or nil argument becomes 0 and a
    // numeric string converts. Lerp past alpha 1 extrapolates, division by zero gives inf, and NaN
    // components make two vectors unequal.
    EXPECT_EQ(enumItemName(PlaybackState, 7), "");
    EXPECT_EQ(enumItemName(PlaybackState, -1), "");
    EXPECT_EQ(enumTypeName(SortOrder), "SortOrder");
    EXPECT_EQ(enumTypeName(11), "Enum");
    EXPECT_EQ(enumTypeName(-1), "Enum");
    EXPECT_EQ(&enumItems(11), &enumItems(KeyCode));
    EXPECT_EQ(enumItems(UserInputType).size(), 7u);
    EXPECT_EQ(keyCodeFromName("Space"), 37);
    EXPECT_EQ(userInputTypeFromName("MouseButton1"), 1);
    EXPECT_EQ(userInputTypeFromName("Keyboard"), 4);
}

// Script-callable probe: argument 2 is the enum type id and argument 1 the value checkEnumArg
// checks against it. It returns the matched item's value, and any error checkEnumArg raises
// reaches the calling script.
int enumArg(lua_State* L)
{
    int type = int(luaL_checkinteger(L, 2));
    lua_pushinteger(L, checkEnumArg(L, 1, type));
    return 1;
}

class Enums : public ScriptFixture {
protected:
    Enums() { installGlobal("enumArg", enumArg); }
};

// The expected lines show that items of different types are unequal even under one name, that
// iterating a type visits all 7 items, that a lowercase key reads nil instead of raising, and that
// writes are refused. Test:8 and Test:9 count lines of the raw string, whose first line is the
// empty one after the delimiter.
TEST_F(Enums, TheEnumTableHoldsEveryItemInValueOrder)
{
    EXPECT_EQ(printed(R"(
        print(Enum.KeyCode.A.Value, Enum.KeyCode.Zero.Value, Enum.KeyCode.Right.Value, Enum.EasingStyle.Quad.Value)
        print(Enum.PartType.Block.Value, Enum.FillDirection.Vertical.Name, Enum.VerticalAlignment.Bottom.EnumType)
        print(Enum.HorizontalAlignment.Left == Enum.TextXAlignment.Left, Enum.SortOrder.Name == Enum.SortOrder.Name)
        local count = 0
        for name, item in Enum.UserInputType do count += 1 end
        print(count, Enum.KeyCode.a, tostring(Enum.PlaybackState.Cancelled))
        print(pcall(function() Enum.KeyCode.Extra = 1 end))
        print(pcall(function() Enum.Extra = {} end))
    )"),
              (std::vector<std::string> {
                  "1\t27\t51\t2",
                  "1\tVertical\tVerticalAlignment",
                  "false\ttrue",
                  "7\tnil\tEnum.PlaybackState.Cancelled",
                  "false\tTest:8: attempt to modify a readonly table",
                  "false\tTest:9: attempt to modify a readonly table",
              }));
}

struct EnumArgCase {
    const char* argument;
    int type;
    const char* result;
};

// An item of the requested type or its exact name is accepted. Wrong case, an empty name, non-enum
// values and an item of another enum type all fail.
const EnumArgCase kEnumArgCases[] = {
    {"'Vertical'", FillDirection, "1"},
    {"Enum.FillDirection.Vertical", FillDirection, "1"},
    {"'Cancelled'", PlaybackState, "4"},
    {"Enum.KeyCode.Space", KeyCode, "37"},
    {"'vertical'", FillDirection, "'vertical' is not a valid FillDirection"},
    {"''", SortOrder, "'' is not a valid SortOrder"},
    {"1", FillDirection, "expected Enum.FillDirection"},
    {"nil", FillDirection, "expected Enum.FillDirection"},
    {"{}", EasingStyle, "expected Enum.EasingStyle"},
    {"workspace", EasingStyle, "expected Enum.EasingStyle"},
    {"Vector3.zero", EasingStyle, "expected Enum.EasingStyle"},
    {"Enum.HorizontalAlignment.Center", VerticalAlignment, "expected Enum.VerticalAlignment"},
};

TEST_F(Enums, AnEnumArgumentIsAnItemOfItsTypeOrAnItemName)
{
    for (const EnumArgCase& c : kEnumArgCases) {
        std::string call = std::string("return enumArg(") + c.argument + ", " + std::to_string(c.type) + ")";
        // select(2, ...) drops pcall's status, so the one printed line is either the returned
        // value or the error message.
        std::vector<std::string> lines = printed("print(select(2, pcall(function() " + call + " end)))");
        ASSERT_EQ(lines.size(), 1u) << call;
        // Errors raised in the chunk carry the 8-character Test:1: prefix, which is cut so rows
        // can hold the bare message. rfind at position 0 only tests for a prefix.
        std::string result = lines[0].rfind("Test:1: ", 0) == 0 ? lines[0].substr(8) : lines[0];
        EXPECT_EQ(result, c.result) << call;
    }
}

class LerpValues : public ScriptFixture {
protected:
    lua_State* L = runtime->luaState;

    // Interpolates the two values `setup` pushes and returns the result's
    // text, or "none" when the pair isn't interpolable.
    std::string lerp(void (*setup)(lua_State*), float alpha)
    {
        // Clearing first puts the setup's two values at indices 1 and 2, the indices passed to
        // lerpValues.
        lua_settop(L, 0);
        setup(L);
        // A refusal must leave exactly the two inputs on the stack; anything else returns a text
        // no case expects. On success the result sits at index 3.
        if (!lerpValues(L, 1, 2, alpha))
            return lua_gettop(L) == 2 ? "none" : "stack changed";
        // The text is copied into the std::string before the stack is cleared, since the pointer
        // luaL_tolstring returns belongs to the string it pushed.
        std::string text = luaL_tolstring(L, 3, nullptr);
        lua_settop(L, 0);
        return text;
    }
};

// Alpha 2 extrapolates: 10 + (20 - 10) * 2 = 30. The CFrame row moves the position halfway to 2,
// 0, 0, keeping the identity rotation. The last group shows mixed types, strings, booleans, enum
// items and a UDim with a UDim2 are refused.
TEST_F(LerpValues, InterpolatesPairsOfOneTypeOnly)
{
    EXPECT_EQ(lerp([](lua_State* L) { lua_pushnumber(L, 10), lua_pushnumber(L, 20); }, 0.25f), "12.5");
    EXPECT_EQ(lerp([](lua_State* L) { lua_pushnumber(L, 10), lua_pushnumber(L, 20); }, 2.0f), "30");
    EXPECT_EQ(lerp([](lua_State* L) { pushVector3(L, {0, 0, 0}), pushVector3(L, {2, 4, 8}); }, 0.5f), "1, 2, 4");
    EXPECT_EQ(lerp([](lua_State* L) { pushColor3(L, {1, 0, 0}), pushColor3(L, {0, 1, 0}); }, 0.25f),
              "0.75, 0.25, 0");
    EXPECT_EQ(lerp([](lua_State* L) { pushVector2(L, {0, 10}), pushVector2(L, {10, 0}); }, 0.1f), "1, 9");
    EXPECT_EQ(lerp([](lua_State* L) { pushUDim2(L, {0, 0, 1, 5}), pushUDim2(L, {1, 10, 0, 7}); }, 1.0f),
              "{1, 10}, {0, 7}");
    EXPECT_EQ(lerp([](lua_State* L) { pushUDim(L, 0, 0), pushUDim(L, 1, -8); }, 0.5f), "0.5, -4");
    EXPECT_EQ(lerp([](lua_State* L) { pushCFrame(L, {}), pushCFrame(L, {{4, 0, 0}, glm::mat3(1.0f)}); }, 0.5f),
              "2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1");

    EXPECT_EQ(lerp([](lua_State* L) { lua_pushnumber(L, 1), pushVector3(L, {}); }, 0.5f), "none");
    EXPECT_EQ(lerp([](lua_State* L) { lua_pushstring(L, "1"), lua_pushstring(L, "2"); }, 0.5f), "none");
    EXPECT_EQ(lerp([](lua_State* L) { lua_pushboolean(L, 0), lua_pushboolean(L, 1); }, 0.5f), "none");
    EXPECT_EQ(lerp([](lua_State* L) { pushEnumItem(L, 0, 1), pushEnumItem(L, 0, 2); }, 0.5f), "none");
    EXPECT_EQ(lerp([](lua_State* L) { pushUDim(L, 0, 0), pushUDim2(L, {}); }, 0.5f), "none");
}

} // namespace
