// The CFrame datatype as scripts see it. Components are listed row by row
// (GetComponents, tostring, the twelve-number constructor) although the
// matrix is stored column by column.
#include "script/datatypes.h"

#include "script/cframe_math.h"
#include "script/function_fields.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <glm/matrix.hpp>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

// x, y, z, then R00, R01, R02, R10, ... (Rij: row i, column j).
void rowComponents(const CFrame& cf, float out[12])
{
    out[0] = cf.position.x;
    out[1] = cf.position.y;
    out[2] = cf.position.z;
    // glm indexes column first, so Rij is rotation[j][i]; R01 (row 0, column 1) lands in out[4]
    // from rotation[1][0].
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out[3 + row * 3 + column] = cf.rotation[column][row];
}

// Any Lua number, narrowed to float; a non-number raises through luaL_checknumber. The
// three-number form of CFrame.new also reads plain coordinates with it.
float checkAngle(lua_State* L, int index)
{
    return float(luaL_checknumber(L, index));
}

int cframeNew(lua_State* L)
{
    CFrame cf;
    // The argument count picks the form: CFrame.new(1, 2, 3) takes case 3 and sets only the
    // position, while four arguments fall to the default and raise.
    switch (lua_gettop(L)) {
    case 0:
        break;
    case 1:
        cf.position = checkVector3(L, 1);
        break;
    case 2: {
        glm::vec3 at = checkVector3(L, 1);
        // Two vectors: positioned at the first, looking towards the second, with world +Y as up.
        cf = cframeLookAt(at, checkVector3(L, 2), {0.0f, 1.0f, 0.0f});
        break;
    }
    case 3:
        cf.position = {checkAngle(L, 1), checkAngle(L, 2), checkAngle(L, 3)};
        break;
    case 12: {
        float c[12];
        for (int i = 0; i < 12; ++i)
            c[i] = float(luaL_checknumber(L, i + 1));
        cf.position = {c[0], c[1], c[2]};
        // Reads the rotation row by row, the order rowComponents writes, so the twelve values
        // GetComponents returns rebuild the same frame.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                cf.rotation[column][row] = c[3 + row * 3 + column];
        break;
    }
    default:
        // luaL_error does not return, so a wrong count never reaches pushCFrame.
        luaL_error(L, "CFrame.new expects 0, 1, 2, 3 or 12 arguments");
    }
    pushCFrame(L, cf);
    return 1;
}

int cframeLookAtFunction(lua_State* L)
{
    glm::vec3 at = checkVector3(L, 1);
    glm::vec3 target = checkVector3(L, 2);
    // Up falls back to +Y when the third argument is absent or nil.
    glm::vec3 up = lua_isnoneornil(L, 3) ? glm::vec3(0.0f, 1.0f, 0.0f) : checkVector3(L, 3);
    pushCFrame(L, cframeLookAt(at, target, up));
    return 1;
}

int cframeAnglesFunction(lua_State* L)
{
    pushCFrame(L, cframeAnglesXYZ(optComponent(L, 1), optComponent(L, 2), optComponent(L, 3)));
    return 1;
}

int cframeOrientationFunction(lua_State* L)
{
    // Shared by fromEulerAnglesYXZ and fromOrientation: the angles still arrive as x, y, z, but
    // are applied in Y, X, Z order.
    pushCFrame(L, cframeAnglesYXZ(optComponent(L, 1), optComponent(L, 2), optComponent(L, 3)));
    return 1;
}

int cframeFromAxisAngleFunction(lua_State* L)
{
    glm::vec3 axis = checkVector3(L, 1);
    // An axis of zero length makes cframeFromAxisAngle return its empty frame.
    pushCFrame(L, cframeFromAxisAngle(axis, checkAngle(L, 2)));
    return 1;
}

int cframeInverseMethod(lua_State* L)
{
    pushCFrame(L, cframeInverse(checkCFrame(L, 1)));
    return 1;
}

int cframeLerpMethod(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    CFrame goal = checkCFrame(L, 2);
    // Alpha is passed on unclamped.
    pushCFrame(L, cframeLerp(self, goal, float(luaL_checknumber(L, 3))));
    return 1;
}

int toWorldSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    pushCFrame(L, cframeMultiply(self, checkCFrame(L, 2)));
    return 1;
}

int toObjectSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    // inverse(self) * other gives other relative to self; with no rotations, self at (10, 0, 0)
    // and other at (12, 0, 0) give a position of (2, 0, 0).
    pushCFrame(L, cframeMultiply(cframeInverse(self), checkCFrame(L, 2)));
    return 1;
}

int pointToWorldSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    pushVector3(L, cframePointToWorld(self, checkVector3(L, 2)));
    return 1;
}

int pointToObjectSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    // The transpose undoes the rotation, so this reverses pointToWorldSpace: subtract the position
    // first, then rotate back. With no rotation, self at (5, 0, 0) and the point (7, 1, 0) give
    // (2, 1, 0).
    pushVector3(L, glm::transpose(self.rotation) * (checkVector3(L, 2) - self.position));
    return 1;
}

int vectorToWorldSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    // Directions ignore the position; only the rotation applies.
    pushVector3(L, self.rotation * checkVector3(L, 2));
    return 1;
}

int vectorToObjectSpace(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    pushVector3(L, glm::transpose(self.rotation) * checkVector3(L, 2));
    return 1;
}

int toEulerAnglesXYZ(lua_State* L)
{
    glm::vec3 angles = cframeEulerAnglesXYZ(checkCFrame(L, 1));
    lua_pushnumber(L, angles.x);
    lua_pushnumber(L, angles.y);
    lua_pushnumber(L, angles.z);
    return 3;
}

int getComponents(lua_State* L)
{
    float c[12];
    rowComponents(checkCFrame(L, 1), c);
    for (float component : c)
        lua_pushnumber(L, component);
    // Twelve return values in the order tostring prints and the twelve-number constructor reads.
    return 12;
}

template <int I>
void pushCoordinate(lua_State* L, const void* self)
{
    lua_pushnumber(L, datatypeValue<CFrame>(self).position[I]);
}

// The rotation's column I, negated for the look vector.
template <int I, bool Negated = false>
void pushColumn(lua_State* L, const void* self)
{
    const glm::vec3 column = datatypeValue<CFrame>(self).rotation[I];
    pushVector3(L, Negated ? -column : column);
}

void pushPosition(lua_State* L, const void* self)
{
    pushVector3(L, datatypeValue<CFrame>(self).position);
}

void pushRotation(lua_State* L, const void* self)
{
    // Keeps the rotation and zeroes the position.
    pushCFrame(L, {glm::vec3(0.0f), datatypeValue<CFrame>(self).rotation});
}

// Rows give either a getter or, after nullptr, a function; aliases share one entry (p and
// Position, RightVector and XVector, UpVector and YVector).
const DatatypeMember kMembers[] = {
    {"X", pushCoordinate<0>},
    {"Y", pushCoordinate<1>},
    {"Z", pushCoordinate<2>},
    {"Position", pushPosition},
    {"p", pushPosition},
    {"LookVector", pushColumn<2, true>},
    {"RightVector", pushColumn<0>},
    {"XVector", pushColumn<0>},
    {"UpVector", pushColumn<1>},
    {"YVector", pushColumn<1>},
    {"ZVector", pushColumn<2>},
    {"Rotation", pushRotation},
    {"Inverse", nullptr, cframeInverseMethod},
    {"Lerp", nullptr, cframeLerpMethod},
    {"ToWorldSpace", nullptr, toWorldSpace},
    {"ToObjectSpace", nullptr, toObjectSpace},
    {"PointToWorldSpace", nullptr, pointToWorldSpace},
    {"PointToObjectSpace", nullptr, pointToObjectSpace},
    {"VectorToWorldSpace", nullptr, vectorToWorldSpace},
    {"VectorToObjectSpace", nullptr, vectorToObjectSpace},
    {"ToEulerAnglesXYZ", nullptr, toEulerAnglesXYZ},
    {"GetComponents", nullptr, getComponents},
};

int cframeMul(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    // CFrame * Vector3 transforms a point (rotation, then position); any other right operand must
    // be a CFrame, else checkCFrame raises.
    if (isDatatype(L, 2, kVector3Tag))
        pushVector3(L, cframePointToWorld(self, checkVector3(L, 2)));
    else
        pushCFrame(L, cframeMultiply(self, checkCFrame(L, 2)));
    return 1;
}

int cframeAdd(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    // Moves along world axes, not rotated ones, and keeps the rotation.
    self.position += checkVector3(L, 2);
    pushCFrame(L, self);
    return 1;
}

int cframeSub(lua_State* L)
{
    CFrame self = checkCFrame(L, 1);
    self.position -= checkVector3(L, 2);
    pushCFrame(L, self);
    return 1;
}

int cframeEq(lua_State* L)
{
    CFrame a = checkCFrame(L, 1);
    CFrame b = checkCFrame(L, 2);
    // Exact float comparison with no tolerance, so frames that differ only by rounding compare
    // unequal.
    lua_pushboolean(L, a.position == b.position && a.rotation == b.rotation);
    return 1;
}

int cframeToString(lua_State* L)
{
    float c[12];
    rowComponents(checkCFrame(L, 1), c);
    std::string text;
    for (int i = 0; i < 12; ++i) {
        char number[32];
        // A comma and space before every number but the first; a frame at (1, 2, 3) with no
        // rotation prints "1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1".
        std::snprintf(number, sizeof(number), i ? ", %g" : "%g", double(c[i]));
        text += number;
    }
    pushText(L, text);
    return 1;
}

} // namespace

std::span<const DatatypeMember> cframeMembers()
{
    return kMembers;
}

void addCFrameMetamethods(lua_State* L)
{
    setFunctionFields(L, {
                             {"__index", datatypeIndex},
                             {"__mul", cframeMul},
                             {"__add", cframeAdd},
                             {"__sub", cframeSub},
                             {"__eq", cframeEq},
                             {"__tostring", cframeToString},
                         });
}

void addCFrameConstructors(lua_State* L)
{
    setFunctionFields(L, {
                             {"new", cframeNew},
                             {"lookAt", cframeLookAtFunction},
                             {"Angles", cframeAnglesFunction},
                             {"fromEulerAnglesXYZ", cframeAnglesFunction},
                             {"fromEulerAnglesYXZ", cframeOrientationFunction},
                             {"fromOrientation", cframeOrientationFunction},
                             {"fromAxisAngle", cframeFromAxisAngleFunction},
                         });
    // identity is a value field of the constructor table, not a function.
    pushCFrame(L, CFrame {});
    lua_setfield(L, -2, "identity");
}
