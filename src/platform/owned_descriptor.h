#pragma once

#include <unistd.h>
#include <utility>

// The one owner of a file descriptor (a socket, a pipe end, a locked
// folder): closes it once, when it goes or is replaced. It moves (the source
// is left empty) but never copies, so no two owners can close the same
// number, which the system may have handed out again.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : fd_(fd) { }
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.release()) { }
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    // Reads as the number it holds, so the calls that take a descriptor take
    // it as they are; that lends the number, ownership stays here.
    operator int() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held (if any) and holds `fd` instead.
    void reset(int fd = -1)
    {
        int old = std::exchange(fd_, fd);
        if (old >= 0)
            ::close(old);
    }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};
