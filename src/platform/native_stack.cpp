#include "platform/native_stack.h"

#include <pthread.h>

namespace {

// The stack's bounds, read once per thread. For the main thread they come
// from the stack size limit, which is how far its stack may grow.
struct StackBounds {
    const char* low = nullptr;
    size_t size = 0;

    StackBounds()
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return;
        void* address = nullptr;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
            low = static_cast<const char*>(address);
        else
            size = 0;
        pthread_attr_destroy(&attributes);
    }
};

const StackBounds& bounds()
{
    thread_local const StackBounds stack;
    return stack;
}

} // namespace

size_t nativeStackSize()
{
    return bounds().size;
}

size_t nativeStackLeft()
{
    // The real frame: with AddressSanitizer a local's address may lie on its
    // separate fake stack. Stacks grow down on every platform we build for.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    const StackBounds& stack = bounds();
    return here > stack.low ? size_t(here - stack.low) : 0;
}
