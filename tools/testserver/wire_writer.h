#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testserver {

// Builds a payload field by field, little-endian, exactly as the message
// tables list them.
class WireWriter {
public:
    WireWriter& u8(uint8_t value);
    WireWriter& u32(uint32_t value);
    WireWriter& i32(int32_t value);
    WireWriter& f32(float value);
    WireWriter& vec3(float x, float y, float z);
    // A fixed-size text field: at most size - 1 bytes, zero-filled.
    WireWriter& text(const std::string& value, size_t size);
    // A text field filled to its last byte, no terminator.
    WireWriter& fullText(const std::string& value, size_t size);
    WireWriter& bytes(const std::string& value);
    WireWriter& zeros(size_t count);

    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
};

// Type byte, uint32 length, payload.
std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t>& payload);
std::vector<uint8_t> rawFrame(uint8_t type, uint32_t declaredLength, const std::vector<uint8_t>& payload);

}
