/*
 * Turns one packed part record into a Part. The bytes are first copied into a PartRecord, then
 * each field is converted: the shape is clamped into the enum's range, the flag bytes are split
 * into booleans, the float triples are copied out, and the parent's network id is mapped to a part
 * index.
 */
#include "session/part_record.h"

#include "platform/text_fields.h"
#include "session/protocol_records.h"
#include "session/read_packet.h"
#include "world/server_parts.h"

#include <algorithm>
#include <cstring>

Part decodePartRecord(const void* recordBytes)
{
    PartRecord record;
    std::memcpy(&record, recordBytes, sizeof(record));

    Part part;
    // An out-of-range shape takes the nearest end of the range. A value above Cylinder's decodes
    // as Cylinder, and a value below Block's decodes as Block.
    part.shape = PartShape(std::clamp<int32_t>(record.shape, int32_t(PartShape::Block), int32_t(PartShape::Cylinder)));
    part.name = stringFromField(record.name, sizeof(record.name));
    part.parent = partIndexFromNetworkId(record.parentId);
    part.isFolder = record.flags & 0x01;
    part.hasFace = record.flags & 0x02;
    part.isSpawnLocation = record.flags & 0x04;
    part.destroyed = record.flags & 0x08;
    part.position = vec3FromPacked(record.position);
    part.size = vec3FromPacked(record.size);
    part.color = vec3FromPacked(record.color);
    part.rotation = vec3FromPacked(record.rotation);
    part.transparency = record.transparency;
    part.reflectance = record.reflectance;
    part.anchored = record.physicsFlags & 0x01;
    part.canCollide = record.physicsFlags & 0x02;
    part.auxValue = record.auxValue;
    return part;
}
