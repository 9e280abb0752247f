#include "script/script_heap.h"

#include "script/script_state.h"

#include <cstdlib>


void* scriptAlloc(void* counter, void* block, size_t oldSize, size_t newSize)
{
    uint64_t& bytes = *static_cast<uint64_t*>(counter);
    if (newSize == 0) {
        if (block) {
            std::free(block);
            bytes -= oldSize;
        }
        return nullptr;
    }
    // Unsigned arithmetic: a shrink wraps the delta, and the sum still comes
    // out as the smaller total.
    uint64_t delta = uint64_t(newSize) - (block ? uint64_t(oldSize) : 0);
    if (newSize > kScriptHeapLimit || bytes + delta > kScriptHeapLimit) {
        scriptState.scriptHeapRefused = true;
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (!resized)
        return nullptr;
    bytes += delta;
    return resized;
}
