#pragma once

#include <string>

// Compiles script source to bytecode. The object globals are marked mutable:
// otherwise the compiler resolves chains like workspace.Part.Position once,
// when the chunk loads, and the script would read that early value forever.
// The result stays valid until the next call (it is the one kept in
// scriptState).
const std::string& compileScript(const std::string& source);
