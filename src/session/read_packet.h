#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/vec3.hpp>

// Packed wire records and the values in them sit at any address, so they
// are copied out byte-wise, never read through a typed pointer.

// Copies a packed wire record out of a payload; payload bytes have no
// alignment to rely on.
template <typename Packet>
Packet readPacket(const char* payload)
{
    Packet packet;
    std::memcpy(&packet, payload, sizeof(packet));
    return packet;
}

// A float triple of a packed record.
inline glm::vec3 vec3FromPacked(const void* values)
{
    glm::vec3 vector;
    std::memcpy(&vector, values, sizeof(vector));
    return vector;
}

// Records of one type back to back in a payload, as many as its size rule
// let through; each is copied out when read.
template <typename Record>
struct RecordList {
    const char* bytes = nullptr;
    uint32_t count = 0;

    Record operator[](uint32_t index) const { return readPacket<Record>(bytes + size_t(index) * sizeof(Record)); }
    uint32_t byteCount() const { return count * uint32_t(sizeof(Record)); }
};
