// Arbitrary bytes through the receive path: frame cutting, the size rules and
// the part record decoder. Built as a libFuzzer target with clang, and
// replayed over random inputs by the ordinary test suite.
#include "session/frame_cutter.h"
#include "session/packet_type.h"
#include "session/part_record.h"
#include "session/protocol_records.h"
#include "session/text_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> received(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    std::vector<char> batch;
    cutFrames(received, batch);
    forEachFrame(batch, [](const FrameView& frame) {
        if (frame.type == static_cast<uint8_t>(PacketType::WORLD_STATE)) {
            uint32_t count = 0;
            std::memcpy(&count, frame.payload, sizeof(count));
            for (uint32_t i = 0; i < count; ++i)
                decodePartRecord(frame.payload + 4 + i * sizeof(PartRecord));
        } else if (frame.type == static_cast<uint8_t>(PacketType::PART_ADD)) {
            decodePartRecord(frame.payload + 4);
        } else if (frame.type == static_cast<uint8_t>(PacketType::CHAT)) {
            ChatPacket chat;
            std::memcpy(&chat, frame.payload, sizeof(chat));
            stringFromField(chat.text, sizeof(chat.text));
        }
        return true;
    });
    return 0;
}
