// CFrame maths against glm, and the CFrame datatype as scripts use it.
#include "script_fixture.h"

#include "script/cframe_math.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace {

// Default for float comparisons; round trips through Euler angles pass a looser tolerance.
constexpr float kTolerance = 1e-5f;

// glm matrices are indexed as [column][row], so the message names both to locate a mismatch.
void expectNear(const glm::mat3& actual, const glm::mat3& expected, float tolerance = kTolerance)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << "row " << row << " column " << column;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// glm::rotate(m, a, axis) is m * R(a about axis).
glm::mat3 rotateAbout(const glm::mat3& m, float angle, const glm::vec3& axis)
{
    // glm::rotate works on mat4, so m is widened with no translation and cut back, leaving only
    // the rotated 3×3 part.
    return glm::mat3(glm::rotate(glm::mat4(m), angle, axis));
}

const glm::vec3 kX {1, 0, 0}, kY {0, 1, 0}, kZ {0, 0, 1};

// The triples include zero, mixed signs and a y just under pi/2. The Euler round trip checks only
// |y| < 1.5, so it covers the first three triples.
const glm::vec3 kAngleTriples[] = {
    {0.0f, 0.0f, 0.0f}, {0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 0.4f}, {3.0f, -1.5f, -3.0f}, {0.0f, 1.5707f, 0.0f},
};

TEST(CFrameMath, AnglesComposeTheAxisRotationsInTheirOrder)
{
    for (const glm::vec3& a : kAngleTriples) {
        // Built as I·Rx·Ry·Rz, so AnglesXYZ must equal Rx·Ry·Rz, and YXZ likewise Ry·Rx·Rz.
        glm::mat3 xyz = rotateAbout(rotateAbout(rotateAbout(glm::mat3(1.0f), a.x, kX), a.y, kY), a.z, kZ);
        glm::mat3 yxz = rotateAbout(rotateAbout(rotateAbout(glm::mat3(1.0f), a.y, kY), a.x, kX), a.z, kZ);
        expectNear(cframeAnglesXYZ(a.x, a.y, a.z).rotation, xyz);
        expectNear(cframeAnglesYXZ(a.x, a.y, a.z).rotation, yxz);
        EXPECT_EQ(cframeAnglesXYZ(a.x, a.y, a.z).position, glm::vec3(0.0f));
        if (std::fabs(a.y) < 1.5f)
            expectNear(cframeEulerAnglesXYZ(cframeAnglesXYZ(a.x, a.y, a.z)), a, 1e-4f);
    }
    // Angles(0, pi/2, 0) turns +X onto -Z.
    expectNear(cframePointToWorld(cframeAnglesXYZ(0.0f, 1.5707964f, 0.0f), kX), -kZ);
}

TEST(CFrameMath, AxisAngleMatchesGlmAndAZeroAxisTurnsNothing)
{
    glm::vec3 axis {1.0f, 2.0f, -2.0f};
    // The axis (1, 2, -2) has length 3, so axis/3 is its unit form. Scaling it by 10 gives the
    // same rotation, because only the axis's direction counts.
    expectNear(cframeFromAxisAngle(axis, 0.8f).rotation, glm::mat3_cast(glm::angleAxis(0.8f, axis / 3.0f)));
    expectNear(cframeFromAxisAngle(axis * 10.0f, 0.8f).rotation, cframeFromAxisAngle(axis, 0.8f).rotation);
    // A zero or NaN axis gives the identity rather than a broken matrix.
    EXPECT_EQ(cframeFromAxisAngle(glm::vec3(0.0f), 1.0f).rotation, glm::mat3(1.0f));
    EXPECT_EQ(cframeFromAxisAngle(glm::vec3(NAN, 0.0f, 0.0f), 1.0f).rotation, glm::mat3(1.0f));
}

TEST(CFrameMath, LookAtFacesTheTargetAndFallsBackWhenLookingUp)
{
    // Facing -Z is the identity, because the look direction is the negated third column.
    CFrame ahead = cframeLookAt({0, 0, 0}, {0, 0, -1}, kY);
    expectNear(ahead.rotation, glm::mat3(1.0f));

    CFrame cf = cframeLookAt({1, 2, 3}, {4, 6, 3}, kY);
    EXPECT_EQ(cf.position, glm::vec3(1, 2, 3));
    expectNear(-cf.rotation[2], glm::vec3(0.6f, 0.8f, 0.0f));
    expectNear(glm::transpose(cf.rotation) * cf.rotation, glm::mat3(1.0f));

    // Looking straight along the up vector falls back to right X, up Z and look Y instead of
    // dividing by a zero cross product.
    CFrame up = cframeLookAt({0, 0, 0}, {0, 1, 0}, kY);
    expectNear(up.rotation[0], kX);
    expectNear(up.rotation[1], kZ);
    expectNear(-up.rotation[2], kY);

    // With the eye on the target there is no direction, so the rotation stays identity and the
    // position is kept.
    CFrame same = cframeLookAt({5, 5, 5}, {5, 5, 5}, kY);
    EXPECT_EQ(same.rotation, glm::mat3(1.0f));
    EXPECT_EQ(same.position, glm::vec3(5, 5, 5));
}

TEST(CFrameMath, InverseProductAndLerp)
{
    CFrame cf = cframeMultiply({{1, -2, 3}, glm::mat3(1.0f)}, cframeAnglesXYZ(0.4f, -1.0f, 2.0f));
    // inverse·cf must be the identity, and the frame's origin maps to its translation (1, -2, 3).
    CFrame back = cframeMultiply(cframeInverse(cf), cf);
    expectNear(back.rotation, glm::mat3(1.0f));
    expectNear(back.position, glm::vec3(0.0f));
    expectNear(cframePointToWorld(cf, {0, 0, 0}), {1, -2, 3});

    CFrame to = {{10, 0, -4}, cframeAnglesYXZ(1.0f, 2.0f, -0.5f).rotation};
    expectNear(cframeLerp(cf, to, 0.0f).rotation, cf.rotation);
    expectNear(cframeLerp(cf, to, 1.0f).rotation, to.rotation);
    CFrame half = cframeLerp(cf, to, 0.5f);
    // The positions interpolate linearly: ((1+10)/2, (-2+0)/2, (3-4)/2) = (5.5, -1, -0.5). The
    // rotation must match a quaternion slerp at 0.5.
    expectNear(half.position, {5.5f, -1.0f, -0.5f});
    glm::quat expected = glm::slerp(glm::quat_cast(cf.rotation), glm::quat_cast(to.rotation), 0.5f);
    expectNear(half.rotation, glm::mat3_cast(expected));
}

TEST(CFrameMath, PartOrientationRoundTripsThroughDegrees)
{
    // Besides ordinary turns, these include y at exactly ±90, where X and Z mix, and 89.9 just
    // short of it.
    const glm::vec3 orientations[] = {
        {0, 0, 0}, {10, 20, 30}, {-45, 60, 170}, {30, 90, 0}, {30, -90, 0}, {10, 90, 40}, {-20, -90, -70}, {0, 89.9f, 5},
    };
    for (const glm::vec3& degrees : orientations) {
        CFrame cf = cframeFromPositionEuler({1, 2, 3}, degrees);
        EXPECT_EQ(cf.position, glm::vec3(1, 2, 3));
        // The rotation is glm's Euler quaternion: Z * Y * X.
        glm::vec3 radians = glm::radians(degrees);
        glm::mat3 zyx = rotateAbout(rotateAbout(rotateAbout(glm::mat3(1.0f), radians.z, kZ), radians.y, kY),
                                    radians.x, kX);
        expectNear(cf.rotation, zyx);

        glm::vec3 back = cframeToEulerDegrees(cf);
        EXPECT_LE(std::fabs(back.y), 90.0f + 1e-3f);
        // Y comes back within ±90, and rebuilding from the returned degrees gives the same
        // rotation even when, at ±90, the degrees themselves differ; the degrees are compared only
        // for |y| < 89.
        expectNear(cframeFromPositionEuler({1, 2, 3}, back).rotation, cf.rotation, 1e-3f);
        if (std::fabs(degrees.y) < 89.0f)
            expectNear(back, degrees, 1e-3f);
    }
    // A part turned 90 degrees about Y has its right side towards -Z.
    expectNear(cframeFromPositionEuler({0, 0, 0}, {0, 90, 0}).rotation[0], -kZ);
}

class CFrameScripts : public ScriptFixture {};

// Components rounded to three decimals, so float noise doesn't show.
const char* const kRounding = R"(
    local function r(...)
        local t = table.pack(...)
        for i = 1, t.n do
            local v = t[i]
            if typeof(v) == "Vector3" then
                v = r(v.X, v.Y, v.Z)
            elseif typeof(v) == "CFrame" then
                v = r(v:GetComponents())
            elseif type(v) == "number" then
                v = math.floor(v * 1000 + 0.5) / 1000
            end
            t[i] = tostring(v)
        end
        return table.concat(t, " ")
    end
)";

// A script expression, and what r() prints for it after rounding to three decimals and joining
// with spaces.
struct CFrameCase {
    const char* expression;
    const char* expected;
};

// The 12-argument form reads rotation entries row by row, so XVector, the first column, is 1 4 7.
// Traced: Angles(0, pi/2, 0) turns local (0, 0, -2) into (-2, 0, 0), and adding (1, 0, 0) gives
// position -1 0 0.
const CFrameCase kCFrameCases[] = {
    {"CFrame.new()", "0 0 0 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(1, 2, 3)", "1 2 3 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(Vector3.new(4, 5, 6))", "4 5 6 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(Vector3.zero, Vector3.new(0, 0, -1))", "0 0 0 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(1, 2, 3, 2, 0, 0, 0, 1, 0, 0, 0, 1)", "1 2 3 2 0 0 0 1 0 0 0 1"},
    {"CFrame.new(0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9).XVector", "1 4 7"},
    {"CFrame.lookAt(Vector3.zero, Vector3.new(0, 1, 0)).RightVector", "1 0 0"},
    {"CFrame.lookAt(Vector3.zero, Vector3.new(0, 1, 0)).UpVector", "0 0 1"},
    {"CFrame.lookAt(Vector3.zero, Vector3.new(0, 1, 0)).LookVector", "0 1 0"},
    {"CFrame.lookAt(Vector3.zero, Vector3.new(5, 0, 0), Vector3.new(0, 0, 1)).UpVector", "0 0 1"},
    {"CFrame.new(Vector3.one, Vector3.one)", "1 1 1 1 0 0 0 1 0 0 0 1"},
    {"CFrame.Angles(0, math.pi / 2, 0) * Vector3.new(1, 0, 0)", "0 0 -1"},
    {"CFrame.fromEulerAnglesXYZ(0, math.pi / 2, 0) == CFrame.Angles(0, math.pi / 2, 0)", "true"},
    {"CFrame.fromOrientation(0.5, 1, 0) == CFrame.fromEulerAnglesYXZ(0.5, 1, 0)", "true"},
    {"CFrame.fromOrientation(0.5, 1, 0) == CFrame.Angles(0.5, 1, 0)", "false"},
    {"CFrame.Angles(0.1, -0.2, 0.3):ToEulerAnglesXYZ()", "0.1 -0.2 0.3"},
    {"CFrame.fromAxisAngle(Vector3.zero, 1) == CFrame.identity", "true"},
    {"CFrame.fromAxisAngle(Vector3.new(0, 2, 0), math.pi).LookVector", "0 0 1"},
    {"CFrame.new(1, 2, 3).Position, CFrame.new(1, 2, 3).p, CFrame.new(1, 2, 3).Z", "1 2 3 1 2 3 3"},
    {"(CFrame.new(1, 2, 3) * CFrame.Angles(0, 1, 0)).Rotation == CFrame.Angles(0, 1, 0)", "true"},
    {"CFrame.new(1, 2, 3).ZVector, CFrame.new(1, 2, 3).YVector", "0 0 1 0 1 0"},
    {"CFrame.new(1, 0, 0) * CFrame.Angles(0, math.pi / 2, 0) * CFrame.new(0, 0, -2)", "-1 0 0 0 0 1 0 1 0 -1 0 0"},
    {"(CFrame.new(1, 2, 3) * CFrame.Angles(1, 2, 3)):Inverse() * (CFrame.new(1, 2, 3) * CFrame.Angles(1, 2, 3))",
     "0 0 0 1 0 0 0 1 0 0 0 1"},
    {"(CFrame.new(4, 5, 6) * CFrame.Angles(1, 0, 2)):ToObjectSpace(CFrame.new(4, 5, 6) * CFrame.Angles(1, 0, 2))",
     "0 0 0 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(1, 0, 0):ToWorldSpace(CFrame.new(0, 2, 0))", "1 2 0 1 0 0 0 1 0 0 0 1"},
    {"CFrame.new(1, 0, 0):PointToObjectSpace(Vector3.new(3, 0, 0))", "2 0 0"},
    {"CFrame.new(5, 0, 0):VectorToWorldSpace(Vector3.new(0, 0, 1))", "0 0 1"},
    {"(CFrame.new(5, 0, 0) * CFrame.Angles(0, math.pi, 0)):VectorToObjectSpace(Vector3.new(1, 0, 0))", "-1 0 0"},
    {"(CFrame.new(2, 0, 0) * CFrame.Angles(0, math.pi / 2, 0)):PointToWorldSpace(Vector3.new(0, 0, 1))", "3 0 0"},
    {"CFrame.new(0, 0, 0):Lerp(CFrame.new(10, 0, 0) * CFrame.Angles(0, math.pi / 2, 0), 0.5).X", "5"},
    {"(CFrame.Angles(0, 1, 0) + Vector3.new(1, 2, 3)).Rotation == CFrame.Angles(0, 1, 0)", "true"},
    {"CFrame.new(1, 2, 3) - Vector3.one", "0 1 2 1 0 0 0 1 0 0 0 1"},
    {"typeof(CFrame.identity), getmetatable(CFrame.new())", "CFrame The metatable is locked"},
    {"tostring(CFrame.new(1, 2.5, -3))", "1, 2.5, -3, 1, 0, 0, 0, 1, 0, 0, 0, 1"},
};

TEST_F(CFrameScripts, ConstructorsMembersAndOperators)
{
    for (const CFrameCase& c : kCFrameCases) {
        // The rounding helper is prepended to each expression, which runs as its own script and
        // must print exactly one line.
        EXPECT_EQ(printed(std::string(kRounding) + "print(r(" + c.expression + "))"),
                  (std::vector<std::string> {c.expected}))
            << c.expression;
    }
}

// Each entry pairs a bad call or member access with the exact message errorOf must return,
// covering argument counts, missing or wrong types, unsupported operators and writes to read-only
// members.
const CFrameCase kCFrameErrors[] = {
    {"return CFrame.new(1, 2)", "invalid argument #1 to 'new' (Vector3 expected, got number)"},
    {"return CFrame.new(1, 2, 3, 4)", "CFrame.new expects 0, 1, 2, 3 or 12 arguments"},
    {"return CFrame.new(1, 2, nil)", "invalid argument #3 to 'new' (number expected, got nil)"},
    {"return CFrame.new(nil)", "invalid argument #1 to 'new' (Vector3 expected, got nil)"},
    {"return CFrame.lookAt(Vector3.zero)", "missing argument #2 to 'lookAt' (Vector3 expected)"},
    {"return CFrame.fromAxisAngle(Vector3.one)", "missing argument #2 to 'fromAxisAngle' (number expected)"},
    {"return CFrame.Angles('x')", "invalid argument #1 to 'Angles' (number expected, got string)"},
    {"return Vector3.one + CFrame.new()", "invalid argument #2 to '__add' (Vector3 expected, got CFrame)"},
    {"return CFrame.new() * 2", "invalid argument #2 to '__mul' (CFrame expected, got number)"},
    {"return CFrame.new() + CFrame.new()", "invalid argument #2 to '__add' (Vector3 expected, got CFrame)"},
    {"return CFrame.new().x", "x is not a valid member of CFrame"},
    {"return CFrame.new():Inverse(5).Nope", "Nope is not a valid member of CFrame"},
    {"return -CFrame.new()", "attempt to perform arithmetic (unm) on CFrame"},
    {"return CFrame.new() / 2", "attempt to perform arithmetic (div) on CFrame and number"},
    {"local c = CFrame.new() c.X = 1", "attempt to index CFrame with 'X'"},
};

TEST_F(CFrameScripts, BadArgumentsAndMembersRaise)
{
    // Each bad statement runs on its own, so one raise cannot hide another.
    for (const CFrameCase& c : kCFrameErrors)
        EXPECT_EQ(errorOf(c.expression), c.expected) << c.expression;
}

} // namespace
