#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

// Hand-written encoded payloads: bytes as listed, and the little-endian
// bytes of numbers (the test machines are little-endian, like the format).
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out += char(uint8_t(value));
    return out;
}

template <typename T>
std::string rawBytes(T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    return std::string(raw, sizeof(T));
}

inline std::string floatBytes(float value)
{
    return rawBytes(value);
}

inline std::string doubleBytes(double value)
{
    return rawBytes(value);
}

inline std::string int32Bytes(int32_t value)
{
    return rawBytes(value);
}

inline std::string floatsBytes(std::initializer_list<float> values)
{
    std::string out;
    for (float value : values)
        out += floatBytes(value);
    return out;
}
