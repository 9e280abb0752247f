#pragma once

// The protocol's message types as rows: one row per type, indexed by type.
// The size rules (validatePacket), the dispatch and the send path all read
// these rows, and the sizes in them come from the records in
// protocol_records.h, so a layout and its rule can't drift apart.

#include "session/packet_type.h"

#include <cstdint>
#include <span>

// How a type's payload length is checked; `size` is the record's sizeof.
enum class SizeRule : uint8_t {
    Exact,          // length == size; with a limit, the byte at fieldOffset <= limit too
    MultipleOf,     // length % size == 0, zero included
    CountedRecords, // uint32 count at fieldOffset <= limit; length == 4 + size * count
    TrailingBytes,  // length >= size; uint32 at fieldOffset == length - size (and <= limit, when set)
};

enum class Direction : uint8_t {
    ToServer,
    ToClient,
    Both,
};

// Reads a payload that already passed its row's size rule.
using MessageHandler = void (*)(const char* payload, uint32_t length);

struct MessageRow {
    PacketType type;
    const char* name; // as the protocol tables write it
    Direction direction;
    SizeRule rule;
    uint32_t size;        // the record, the fixed header or the repeated entry
    uint32_t fieldOffset; // where the count or carried length sits, for the rules that read one
    uint32_t limit;       // 0: none
    MessageHandler handle; // null for the types only this client sends
};

// Every row, in type order: row i is type i.
std::span<const MessageRow> messageRows();

// The row of a type; null above kMaxPacketType.
const MessageRow* messageRow(uint8_t type);
