/*
 * Runs a loopback TCP server on its own thread that serves one client at a time and splits the
 * client's byte stream into frames of a type byte, a little-endian 32-bit length and a payload.
 * start binds the socket and launches run(), which polls the listening socket and, while reading
 * is on, the client socket. acceptClient and readClient update frames_, counts_ and the connection
 * flags under mutex_ and wake changed_, which the wait methods block on. send, closeClient and
 * resetClient run on test threads and share clientSocket_ with the server thread under sendMutex_.
 * stop joins the thread before it drops the client and closes the listener.
 */
#include "test_game_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testserver {

namespace {
// Consecutive frames of this type collapse into one entry of frames_.
constexpr uint8_t kPlayerState = 2;
// A type above this, or a length above kMaxLength, makes readClient treat the stream as unreadable
// and drop the client.
constexpr uint8_t kMaxType = 24;
constexpr uint32_t kMaxLength = 65536;
}

TestGameServer::~TestGameServer() { stop(); }

bool TestGameServer::start(uint16_t port)
{
    {
        // Clearing clientsSeen_ keeps waitForClientGone from reporting a client from an earlier
        // run; this happens before the thread exists, so the lock sees no contention.
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.clear();
        counts_.clear();
        clientsSeen_ = 0;
    }
    listenSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket_ < 0)
        return false;
    // SO_REUSEADDR lets a quick restart rebind a port whose old connections are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listenSocket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listenSocket_, 4) != 0) {
        ::close(listenSocket_);
        listenSocket_ = -1;
        return false;
    }
    // With port 0 the kernel picks the port, so it is read back here for port().
    socklen_t size = sizeof(address);
    ::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Set before the thread starts, or run() would see false and return at once.
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void TestGameServer::stop()
{
    // exchange makes stop a no-op when the server never started or was already stopped, as when
    // the destructor follows an explicit stop.
    if (!running_.exchange(false))
        return;
    // After the join the server thread no longer touches clientSocket_ or pending_, so dropping
    // the client cannot race with a read.
    thread_.join();
    dropClient();
    ::close(listenSocket_);
    listenSocket_ = -1;
}

void TestGameServer::run()
{
    while (running_) {
        // Rebuilt on every pass because clientSocket_ changes inside the loop; the 5 ms timeout
        // bounds how long the thread takes to notice that running_ was cleared.
        pollfd entries[2] = {{listenSocket_, POLLIN, 0}, {clientSocket_, POLLIN, 0}};
        // With reading off the client socket is left out of the poll, so its bytes pile up in the
        // kernel and the client's sends eventually block.
        int count = clientSocket_ >= 0 && reading_ ? 2 : 1;
        if (::poll(entries, static_cast<nfds_t>(count), 5) <= 0)
            continue;
        if (entries[0].revents & POLLIN)
            acceptClient();
        // POLLHUP and POLLERR also go to readClient, where recv returns 0 or an error and the
        // client is dropped.
        if (count == 2 && (entries[1].revents & (POLLIN | POLLHUP | POLLERR)))
            readClient();
    }
}

void TestGameServer::acceptClient()
{
    // The connection is accepted before the check so that a second one is taken off the backlog
    // and closed rather than left waiting.
    int socket = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    if (clientSocket_ >= 0) {
        // One player at a time; a second connection is refused by closing it.
        ::close(socket);
        return;
    }
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    {
        // clientSocket_ is written under sendMutex_ because send, closeClient and resetClient read
        // it from other threads.
        std::lock_guard<std::mutex> lock(sendMutex_);
        clientSocket_ = socket;
    }
    // Bytes of a partial frame left by the previous client must not prefix the new client's
    // stream.
    pending_.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clientConnected_ = true;
        ++clientsSeen_;
    }
    changed_.notify_all();
    // Runs on the server thread with no lock held, so the callback may call send.
    if (onConnect)
        onConnect();
}

void TestGameServer::readClient()
{
    uint8_t buffer[65536];
    ssize_t got = ::recv(clientSocket_, buffer, sizeof(buffer), 0);
    if (got <= 0) {
        // EAGAIN and EINTR leave the client connected; a return of 0 (orderly close) or any other
        // error drops it.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        dropClient();
        return;
    }
    pending_.insert(pending_.end(), buffer, buffer + got);

    size_t offset = 0;
    // Example: pending bytes 02 0C 00 00 00 announce a type-2 frame with a 12-byte payload, which
    // is taken only once 17 bytes are pending.
    while (pending_.size() - offset >= 5) {
        uint8_t type = pending_[offset];
        uint32_t length = uint32_t(pending_[offset + 1]) | uint32_t(pending_[offset + 2]) << 8
            | uint32_t(pending_[offset + 3]) << 16 | uint32_t(pending_[offset + 4]) << 24;
        // Checked as soon as the header is in, so a huge declared length is rejected without
        // waiting for its payload.
        if (type > kMaxType || length > kMaxLength) {
            dropClient();
            return;
        }
        // An incomplete frame stays in pending_ until later recv calls complete it.
        if (pending_.size() - offset < 5 + length)
            break;
        ReceivedFrame frame;
        frame.type = type;
        frame.payload.assign(pending_.begin() + static_cast<long>(offset + 5),
                             pending_.begin() + static_cast<long>(offset + 5 + length));
        offset += 5 + length;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[type];
            // counts_ counts every PLAYER_STATE, while frames_ keeps only the newest of a run; a
            // state frame after another type is appended, so several can remain.
            if (type == kPlayerState && !frames_.empty() && frames_.back().type == kPlayerState)
                frames_.back() = frame;
            else
                frames_.push_back(frame);
        }
        changed_.notify_all();
        // Called after the lock is released, so the callback may call frames() or frameCount().
        if (onFrame)
            onFrame(frame);
    }
    // Consumed bytes are erased once after the loop rather than once per frame.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(offset));
}

// Leaves clientsSeen_ unchanged, so waitForClientGone can tell a client that left from one that
// never came.
void TestGameServer::dropClient()
{
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        if (clientSocket_ >= 0)
            ::close(clientSocket_);
        clientSocket_ = -1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clientConnected_ = false;
    }
    changed_.notify_all();
}

bool TestGameServer::waitForClient(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before waiting, so this returns true at once when a client is
    // already connected.
    return changed_.wait_for(lock, limit, [this] { return clientConnected_; });
}

bool TestGameServer::hasClient() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clientConnected_;
}

bool TestGameServer::send(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (clientSocket_ < 0)
        return false;
    size_t offset = 0;
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t sent = ::send(clientSocket_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // On failure part of the bytes may already have gone out.
        if (sent <= 0)
            return false;
        offset += static_cast<size_t>(sent);
    }
    return true;
}

void TestGameServer::closeClient()
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    // shutdown keeps the descriptor open; when reading is on, the server thread's recv then sees
    // end of stream and dropClient does the close.
    if (clientSocket_ >= 0)
        ::shutdown(clientSocket_, SHUT_RDWR);
}

void TestGameServer::resetClient()
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (clientSocket_ < 0)
        return;
    // With a zero linger time the close that follows sends a reset; the
    // server thread closes once it sees its side shut.
    linger abort {1, 0};
    ::setsockopt(clientSocket_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    ::shutdown(clientSocket_, SHUT_RD);
}

// Atomic; the server thread applies it on its next poll pass, within about 5 ms.
void TestGameServer::setReading(bool reading) { reading_ = reading; }

std::vector<ReceivedFrame> TestGameServer::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

size_t TestGameServer::frameCount(uint8_t type) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = counts_.find(type);
    // A type never received counts as 0.
    return found == counts_.end() ? 0 : found->second;
}

bool TestGameServer::waitForFrame(uint8_t type, std::chrono::milliseconds limit, size_t atLeast) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // atLeast lets a test wait for the nth frame of a type, collapsed PLAYER_STATE frames
    // included.
    return changed_.wait_for(lock, limit, [&] {
        auto found = counts_.find(type);
        return found != counts_.end() && found->second >= atLeast;
    });
}

bool TestGameServer::waitForClientGone(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // clientsSeen_ > 0 keeps this from returning true before any client has connected.
    return changed_.wait_for(lock, limit, [this] { return clientsSeen_ > 0 && !clientConnected_; });
}

}
