#pragma once

#include "wire_writer.h"
#include "world/part_spec.h"

#include <cstdint>
#include <vector>

// Part records written field by field from the record table, so the tests
// don't lean on the client's own layouts.
inline void writeRecord(testserver::WireWriter& w, const RecordSpec& r)
{
    w.i32(int32_t(r.shape)).text(r.name, 64).i32(r.parentId).u8(r.flags)
        .vec3(r.position.x, r.position.y, r.position.z)
        .vec3(r.size.x, r.size.y, r.size.z)
        .vec3(0.5f, 0.5f, 0.5f)
        .vec3(r.rotation.x, r.rotation.y, r.rotation.z)
        .f32(0.0f).f32(0.0f)
        .u8(uint8_t((r.anchored ? 1 : 0) | (r.canCollide ? 2 : 0)))
        .f32(1.0f);
}

// The records of a WORLD_STATE, without the count in front.
inline std::vector<char> stateRecords(const std::vector<RecordSpec>& records)
{
    testserver::WireWriter w;
    for (const RecordSpec& r : records)
        writeRecord(w, r);
    return {w.data().begin(), w.data().end()};
}

inline std::vector<char> partAddPayload(int32_t id, const RecordSpec& record)
{
    testserver::WireWriter w;
    w.i32(id);
    writeRecord(w, record);
    return {w.data().begin(), w.data().end()};
}

inline std::vector<char> worldUpdatePayload(const std::vector<UpdateSpec>& updates)
{
    testserver::WireWriter w;
    for (const UpdateSpec& u : updates)
        w.i32(u.id).vec3(u.position.x, u.position.y, u.position.z).vec3(u.rotation.x, u.rotation.y, u.rotation.z);
    return {w.data().begin(), w.data().end()};
}
