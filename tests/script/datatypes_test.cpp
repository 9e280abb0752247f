// Vector3, Vector2, Color3, UDim and UDim2: constructors, members, operators
// and their errors, run through real scripts.
#include "script_fixture.h"

#include "script/datatypes.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"

#include <lua.h>

#include <span>
#include <string>
#include <vector>

namespace {

using Datatypes = ScriptFixture;

// One printing case is a script expression and the exact line print must produce for it. When an
// expression has several results, the expected text joins them with tabs, the way Luau's print
// separates its arguments.
struct ValueCase {
    const char* expression;
    const char* expected;
};

// These rows test the edge rules as well as the plain values.
const ValueCase kValueCases[] = {
    // Constructors and defaults.
    {"Vector3.new()", "0, 0, 0"},
    {"Vector3.new(1)", "1, 0, 0"},
    {"Vector3.new(nil, 2)", "0, 2, 0"},
    {"Vector3.new('3', 1)", "3, 1, 0"},
    {"Vector3.new(0.1).X", "0.10000000149011612"},
    {"Vector3.zero, Vector3.one", "0, 0, 0\t1, 1, 1"},
    {"Vector3.xAxis, Vector3.yAxis, Vector3.zAxis", "1, 0, 0\t0, 1, 0\t0, 0, 1"},
    {"Vector2.new(), Vector2.new(5), Vector2.zero, Vector2.one", "0, 0\t5, 0\t0, 0\t1, 1"},
    {"Color3.new(0.5, 2, -1), Color3.new()", "0.5, 2, -1\t0, 0, 0"},
    {"Color3.fromRGB(255, 128, 0) == Color3.new(1, 128 / 255, 0)", "true"},
    {"Color3.fromRGB(510, 0, 0).R", "2"},
    {"Color3.fromHSV(0, 1, 1), Color3.fromHSV(1.5, 1, 1)", "1, 0, 0\t0, 1, 1"},
    {"Color3.fromHSV(0.3, 0, 0.5), Color3.fromHSV(-1, 1, 2)", "0.5, 0.5, 0.5\t2, 0, 0"},
    {"UDim.new(), UDim.new(0, 8)", "0, 0\t0, 8"},
    {"UDim2.new(0.5, 10, 1, -4)", "{0.5, 10}, {1, -4}"},
    {"UDim2.fromScale(1, 0.5) == UDim2.new(1, 0, 0.5, 0)", "true"},
    {"UDim2.fromOffset(3, 4), UDim2.fromScale()", "{0, 3}, {0, 4}\t{0, 0}, {0, 0}"},
    // Members.
    {"Vector3.new(1, 2, 3).x, Vector3.new(1, 2, 3).Y, Vector3.new(1, 2, 3).z", "1\t2\t3"},
    {"Vector3.new(3, 4, 0).Magnitude, Vector3.new(0, 3, 4).Unit", "5\t0, 0.6, 0.8"},
    {"Vector3.zero.Unit", "0, 0, 0"},
    {"Vector3.new(1, 0, 0):Cross(Vector3.new(0, 1, 0))", "0, 0, 1"},
    {"Vector3.new(1, 2, 3):Dot(Vector3.new(4, 5, 6))", "32"},
    {"Vector3.zero:Lerp(Vector3.new(10, 20, 30), 0.5), Vector3.zero:Lerp(Vector3.one, 2)", "5, 10, 15\t2, 2, 2"},
    {"Vector2.new(3, 4).Magnitude, Vector2.new(3, 4).Unit, Vector2.new(7, 8).y", "5\t0.6, 0.8\t8"},
    {"Vector2.zero:Lerp(Vector2.new(4, 8), 0.25)", "1, 2"},
    {"Color3.new(0.25, 0.5, 1).r, Color3.new(0.25, 0.5, 1).G, Color3.new(0.25, 0.5, 1).b", "0.25\t0.5\t1"},
    {"Color3.new(1, 0, 0):Lerp(Color3.new(0, 0, 1), 0.5)", "0.5, 0, 0.5"},
    {"UDim.new(0.5, 3).Scale, UDim.new(0.5, 3).Offset", "0.5\t3"},
    {"UDim2.new(0, 1, 0, 2).X == UDim.new(0, 1), UDim2.new(0, 1, 0, 2).Height", "true\t0, 2"},
    {"UDim2.new(1, 2, 3, 4).Width, UDim2.new(1, 2, 3, 4).Y", "1, 2\t3, 4"},
    {"UDim2.new():Lerp(UDim2.new(2, 4, 6, 8), 0.5)", "{1, 2}, {3, 4}"},
    // Operators.
    {"2 * Vector3.new(1, 2, 3), Vector3.new(1, 2, 3) * 2", "2, 4, 6\t2, 4, 6"},
    {"Vector3.new(1, 2, 3) * Vector3.new(2, 3, 4)", "2, 6, 12"},
    {"Vector3.new(2, 4, 6) / 2, Vector3.new(2, 4, 6) / Vector3.new(2, 4, 3)", "1, 2, 3\t1, 1, 2"},
    {"Vector3.one / 0, -Vector3.new(1, -2, 3)", "inf, inf, inf\t-1, 2, -3"},
    {"Vector3.new(1, 2, 3) + Vector3.one, Vector3.new(1, 2, 3) - Vector3.one", "2, 3, 4\t0, 1, 2"},
    {"Vector2.new(1, 2) * 3, 3 * Vector2.new(1, 2), Vector2.one - Vector2.new(0.5, 2)", "3, 6\t3, 6\t0.5, -1"},
    {"Vector2.new(4, 6) / Vector2.new(2, 3), -Vector2.one + Vector2.one", "2, 2\t0, 0"},
    {"UDim2.new(1, 2, 3, 4) + UDim2.new(1, 1, 1, 1), UDim2.new(1, 2, 3, 4) - UDim2.new(1, 1, 1, 1)",
     "{2, 3}, {4, 5}\t{0, 1}, {2, 3}"},
    // Equality and identity.
    {"Vector3.new(1, 2, 3) == Vector3.new(1, 2, 3), Vector3.new(0 / 0) == Vector3.new(0 / 0)", "true\tfalse"},
    {"Vector3.zero == Vector2.zero, UDim.new(1, 2) == UDim.new(1, 2), Color3.new(1) == Color3.new(1, 0, 0.1)",
     "false\ttrue\tfalse"},
    {"typeof(Color3.new()), typeof(UDim2.new()), getmetatable(Vector3.new())", "Color3\tUDim2\tThe metatable is locked"},
    {"tostring(Vector3.new(1, 2.5, -3)), tostring(UDim.new(0, 8))", "1, 2.5, -3\t0, 8"},
};

// Each expression is wrapped in print, so the captured output must be exactly one line. Streaming
// the expression names the failing row, since every row runs inside this one test.
TEST_F(Datatypes, ConstructorsMembersAndOperatorsGiveTheirValues)
{
    for (const ValueCase& c : kValueCases) {
        EXPECT_EQ(printed(std::string("print(") + c.expression + ")"), (std::vector<std::string> {c.expected}))
            << c.expression;
    }
}

// Every member row of every type reads the same through a constant key
// (Luau's direct access, by the key's atom) and a computed one (__index).
TEST_F(Datatypes, EveryMemberReadsAlikeByConstantAndComputedKey)
{
    // Each constructor expression is paired with the member table the native side declares for
    // that type. A member added to one of those tables is covered here without a new row.
    const struct {
        const char* value;
        std::span<const DatatypeMember> members;
    } types[] = {
        {"Vector3.new(1, 2, 3)", vector3Members()},
        {"Vector2.new(1, 2)", vector2Members()},
        {"Color3.new(0.1, 0.2, 0.3)", color3Members()},
        {"UDim.new(0.5, 3)", udimMembers()},
        {"UDim2.new(1, 2, 3, 4)", udim2Members()},
        {"CFrame.new(1, 2, 3) * CFrame.Angles(0.1, 0.2, 0.3)", cframeMembers()},
    };
    for (const auto& type : types) {
        for (const DatatypeMember& member : type.members) {
            const std::string name = member.name;
            // v.Name reads through a constant key, while v[key] reads the same name through a
            // local string and so takes the __index route. Comparing tostring forms lets numbers
            // and datatype values alike be compared as text. The second check stops two nil reads
            // from passing as equal.
            const std::string source = std::string("local v = ") + type.value + " local key = '" + name +
                                       "' print(tostring(v." + name + ") == tostring(v[key]), v[key] ~= nil)";
            EXPECT_EQ(printed(source), (std::vector<std::string> {"true\ttrue"})) << type.value << "." << name;
        }
    }
}

// One failing case is a statement and the exact message errorOf must report for it. The expected
// text carries no location prefix.
struct ErrorCase {
    const char* statement;
    const char* message;
};

// Operand checks are positional: number / Vector3 fails on argument #1 of __div, while Vector3 /
// number is accepted. A mismatch names both the expected and the actual type. Member names are
// case-sensitive, so magnitude fails where Magnitude works. A type with no arithmetic at all, such
// as Color3, gives the generic arithmetic message instead of an argument error.
const ErrorCase kErrorCases[] = {
    {"return Vector3.new('a')", "invalid argument #1 to 'new' (number expected, got string)"},
    {"return Vector3.new(1, {})", "invalid argument #2 to 'new' (number expected, got table)"},
    {"return UDim2.fromScale(true)", "invalid argument #1 to 'fromScale' (number expected, got boolean)"},
    {"return Color3.fromRGB(1, 2)", "missing argument #3 to 'fromRGB' (number expected)"},
    {"return Color3.fromHSV()", "missing argument #1 to 'fromHSV' (number expected)"},
    {"return 1 / Vector3.one", "invalid argument #1 to '__div' (Vector3 expected, got number)"},
    {"return Vector3.one + 1", "invalid argument #2 to '__add' (Vector3 expected, got number)"},
    {"return Vector2.one - Vector3.one", "invalid argument #2 to '__sub' (Vector2 expected, got Vector3)"},
    {"return Vector3.one * '2'", "invalid argument #2 to '__mul' (Vector3 expected, got string)"},
    {"return Vector3.one:Dot(Vector2.one)", "invalid argument #2 to 'Dot' (Vector3 expected, got Vector2)"},
    {"return Vector3.one:Lerp(Vector3.one)", "missing argument #3 to 'Lerp' (number expected)"},
    {"return Vector3.one.magnitude", "magnitude is not a valid member of Vector3"},
    {"return Vector3.one[1]", "1 is not a valid member of Vector3"},
    {"return Vector2.one.Z", "Z is not a valid member of Vector2"},
    {"return Color3.new().Red", "Red is not a valid member of Color3"},
    {"return UDim.new().scale", "scale is not a valid member of UDim"},
    {"return UDim2.new().Magnitude", "Magnitude is not a valid member of UDim2"},
    {"return Color3.new() + Color3.new()", "attempt to perform arithmetic (add) on Color3"},
    {"return -UDim2.new()", "attempt to perform arithmetic (unm) on UDim2"},
    {"Vector3.new = nil", "attempt to modify a readonly table"},
};

TEST_F(Datatypes, BadArgumentsAndUnknownMembersRaise)
{
    for (const ErrorCase& c : kErrorCases)
        EXPECT_EQ(errorOf(c.statement), c.message) << c.statement;
}

// A failed member write must leave the value untouched: pcall reports false and the value prints
// as before. This is checked for a flat Vector3 and for a UDim2, whose X is itself a UDim.
TEST_F(Datatypes, ValuesAreImmutable)
{
    EXPECT_EQ(printed(R"(
        local v = Vector3.new(1, 2, 3)
        print(pcall(function() v.X = 5 end), v)
        local u = UDim2.new(1, 2, 3, 4)
        print(pcall(function() u.X = UDim.new() end), u)
    )"),
              (std::vector<std::string> {"false\t1, 2, 3", "false\t{1, 2}, {3, 4}"}));
}

// Pushes one value of each kind from C++ and reads each back with its check function. Negative
// indices count from the top, so -5 is the first push (the Vector3) and -1 the last (the Vector2).
TEST_F(Datatypes, NativeCodeReadsWhatScriptsMade)
{
    lua_State* L = runtime->core().luaState;
    pushVector3(L, {1.5f, -2.0f, 3.0f});
    pushColor3(L, {0.1f, 0.2f, 0.3f});
    pushUDim2(L, {1.0f, 2.0f, 3.0f, 4.0f});
    pushUDim(L, 0.5f, 8.0f);
    pushVector2(L, {7.0f, 9.0f});
    EXPECT_EQ(checkVector3(L, -5), glm::vec3(1.5f, -2.0f, 3.0f));
    EXPECT_EQ(checkColor3(L, -4).g, 0.2f);
    EXPECT_EQ(checkUDim2(L, -3).yOffset, 4.0f);
    EXPECT_EQ(checkUDim(L, -2).offset, 8.0f);
    EXPECT_EQ(checkVector2(L, -1).y, 9.0f);
    // The userdata length is its payload size in bytes: 12 for the three floats of a Vector3, 16
    // for the four floats of a UDim2.
    EXPECT_EQ(lua_objlen(L, -5), 12);
    EXPECT_EQ(lua_objlen(L, -3), 16);
    // isUserdataOf accepts only a userdata of the named type; a Color3 and a plain number both
    // fail it.
    EXPECT_TRUE(isUserdataOf(L, -5, "Vector3"));
    EXPECT_FALSE(isUserdataOf(L, -4, "Vector3"));
    lua_pushnumber(L, 1);
    EXPECT_FALSE(isUserdataOf(L, -1, "Vector3"));
    // Clears the pushed values so nothing is left on the shared stack.
    lua_settop(L, 0);
}

} // namespace
