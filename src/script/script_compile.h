#pragma once

#include <cstddef>
#include <string>

// Compiles script source to bytecode (free the result with std::free). The
// object globals are marked mutable: otherwise the compiler resolves chains
// like workspace.Part.Position once, when the chunk loads, and the script
// would read that early value forever.
char* compileScript(const std::string& source, size_t* bytecodeSize);
