/*
 * Checks a message's payload length against its row's size rule and gives type names for logging.
 * Both functions read the same table as dispatch.
 */
#include "session/packet_rules.h"

#include "session/message_table.h"
#include "session/packet_type.h"

#include <cstring>

namespace {

uint32_t readUint32(const void* payload, uint32_t offset)
{
    uint32_t value = 0;
    // The count is copied byte by byte because packed payloads may be unaligned. It is read in
    // host byte order.
    std::memcpy(&value, static_cast<const char*>(payload) + offset, sizeof(value));
    return value;
}

}

bool validatePacket(uint8_t type, const void* payload, uint32_t length)
{
    const MessageRow* row = messageRow(type);
    if (length > kMaxPayloadLength || row == nullptr)
        return false;
    switch (row->rule) {
    case SizeRule::Exact:
        if (length != row->size)
            return false;
        if (row->limit == 0)
            return true;
        // With a limit set, only the single byte at fieldOffset is compared.
        return payload != nullptr && static_cast<const uint8_t*>(payload)[row->fieldOffset] <= row->limit;
    case SizeRule::MultipleOf:
        return length % row->size == 0;
    case SizeRule::CountedRecords: {
        if (payload == nullptr || length < row->fieldOffset + 4)
            return false;
        uint32_t count = readUint32(payload, row->fieldOffset);
        // The product is computed in 64 bits so that a large count cannot wrap around and match
        // the length.
        return count <= row->limit && uint64_t(length) == 4 + uint64_t(row->size) * count;
    }
    case SizeRule::TrailingBytes: {
        if (payload == nullptr || length < row->size)
            return false;
        uint32_t carried = readUint32(payload, row->fieldOffset);
        if (row->limit != 0 && carried > row->limit)
            return false;
        // For example, with a 12-byte header and a length of 20, the carried value must be exactly
        // 8.
        return carried == length - row->size;
    }
    }
    // This line is reached only by a rule value outside the four known cases.
    return false;
}

const char* packetTypeName(uint8_t type)
{
    const MessageRow* row = messageRow(type);
    return row != nullptr ? row->name : "UNKNOWN";
}
