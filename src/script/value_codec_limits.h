#pragma once

#include <cstddef>

// The bounds of an encoded value list, the same on both sides.
constexpr size_t kMaxPayloadBytes = 16384;
constexpr int kMaxValueCount = 32;
constexpr size_t kMaxStringBytes = 4096;
constexpr int kMaxTablePairs = 256;
constexpr int kMaxValueDepth = 6;
// Every value read from one payload, keys and nested values included.
constexpr int kMaxValuesRead = 4096;

// The tag byte in front of each encoded value.
enum ValueTag : unsigned char {
    NilTag = 0,
    FalseTag = 1,
    TrueTag = 2,
    NumberTag = 3,
    StringTag = 4,
    Vector3Tag = 5,
    Color3Tag = 6,
    Vector2Tag = 7,
    CFrameTag = 8,
    UDim2Tag = 9,
    PartTag = 10,
    PlayerTag = 11,
    TableTag = 12,
    EnumItemTag = 13,
};
