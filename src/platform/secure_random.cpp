/*
 * Fills the buffer through getrandom, retrying after signal interruptions and resuming after short
 * reads; any other failure returns false.
 */
#include "platform/secure_random.h"

#include <cerrno>
#include <sys/random.h>

bool fillSecureRandom(unsigned char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::getrandom(buffer + done, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
