#pragma once

#include <cstddef>
#include <string>

// Names longer than this are cut to it, byte-wise.
constexpr size_t kNameBytes = 63;

// Name and ClassName of the DataModel and the services ("" for other kinds).
std::string serviceName(int kind);
// The PartType item a part shape reads as.
std::string partTypeName(int shape);
