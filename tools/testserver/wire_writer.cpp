/*
 * Appends fields to a byte vector in little-endian order, each method returning the writer so
 * calls can chain. frame and rawFrame put a type byte and a 32-bit length in front of a finished
 * payload; rawFrame lets the declared length differ from the payload's real size.
 */
#include "wire_writer.h"

#include <cstring>

namespace testserver {

WireWriter& WireWriter::u8(uint8_t value)
{
    data_.push_back(value);
    return *this;
}

WireWriter& WireWriter::u32(uint32_t value)
{
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        data_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
}

WireWriter& WireWriter::i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }

WireWriter& WireWriter::f32(float value)
{
    uint32_t bits = 0;
    // memcpy copies the float's bit pattern unchanged; 1.0f becomes 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
}

WireWriter& WireWriter::vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }

WireWriter& WireWriter::text(const std::string& value, size_t size)
{
    // At most size - 1 bytes are copied, so at least one zero ends the field: "hello" with size 4
    // gives "hel" and one zero byte.
    size_t length = value.size() < size - 1 ? value.size() : size - 1;
    data_.insert(data_.end(), value.begin(), value.begin() + static_cast<long>(length));
    return zeros(size - length);
}

WireWriter& WireWriter::fullText(const std::string& value, size_t size)
{
    // Pads with 'x' rather than zeros, and longer input is cut to size.
    for (size_t i = 0; i < size; ++i)
        data_.push_back(i < value.size() ? static_cast<uint8_t>(value[i]) : 'x');
    return *this;
}

WireWriter& WireWriter::bytes(const std::string& value)
{
    data_.insert(data_.end(), value.begin(), value.end());
    return *this;
}

WireWriter& WireWriter::zeros(size_t count)
{
    data_.insert(data_.end(), count, 0);
    return *this;
}

std::vector<uint8_t> rawFrame(uint8_t type, uint32_t declaredLength, const std::vector<uint8_t>& payload)
{
    WireWriter header;
    header.u8(type).u32(declaredLength);
    std::vector<uint8_t> out = header.data();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t>& payload)
{
    // The declared length always equals the payload size here.
    return rawFrame(type, static_cast<uint32_t>(payload.size()), payload);
}

}
