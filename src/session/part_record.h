#pragma once

#include "world/part.h"

// Decodes the 134-byte wire form of a part. The parent's network id is mapped
// to a part index with the id tables in force right now.
Part decodePartRecord(const void* recordBytes);
