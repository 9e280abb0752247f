#pragma once

#include <string>

// Name and ClassName of the DataModel and the services ("" for other kinds).
std::string serviceName(int kind);
// The PartType item a part shape reads as.
std::string partTypeName(int shape);
