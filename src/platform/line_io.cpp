#include "platform/line_io.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

// After a hang-up the BBS soon kills the door: the exit must not wait on output.
constexpr int kStallAfterHangupMs = 500;
constexpr int kPollSliceMs = 100;
// Small pieces: after POLLOUT a blocking descriptor takes this much without waiting.
constexpr size_t kPiece = 256;

// Writes without blocking for the length of one call: a descriptor that blocks
// is switched to non-blocking around the writes and put back after.
struct NonBlockingWrites {
    explicit NonBlockingWrites(int fd) : fd(fd), flags(fcntl(fd, F_GETFL)) {
        if (flags >= 0 && !(flags & O_NONBLOCK)) switched = fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    }
    ~NonBlockingWrites() {
        if (switched) fcntl(fd, F_SETFL, flags);
    }
    int fd;
    int flags;
    bool switched = false;
};

}  // namespace

IoResult writeAllBounded(int fd, std::string_view bytes, bool (*stillThere)(void*), void* context,
                         bool finishAfterHangup, int stallLimitMs) {
    const NonBlockingWrites nonBlocking(fd);
    // Where the descriptor cannot be made non-blocking, small pieces after POLLOUT.
    const bool mayBlock = nonBlocking.flags < 0 || (!(nonBlocking.flags & O_NONBLOCK) && !nonBlocking.switched);
    int stalledMs = 0;
    bool wait = mayBlock;  // a line with room takes the bytes at once, without a poll first
    while (!bytes.empty()) {
        const bool hungUp = hangupSignalReceived();
        if (hungUp && !finishAfterHangup) return IoResult::Gone;
        if (wait) {
            // A long send on a slow line is waiting most of the time: the carrier is
            // looked at on every wait, so a hang-up ends it within a slice.
            if (stillThere && !mayBlock && !stillThere(context)) return IoResult::Gone;
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, kPollSliceMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return IoResult::Gone;
            }
            if (ready == 0) {
                stalledMs += kPollSliceMs;
                if (stalledMs >= (hungUp ? kStallAfterHangupMs : stallLimitMs)) return IoResult::Gone;
                if (stillThere && !stillThere(context)) return IoResult::Gone;
                continue;
            }
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return IoResult::Gone;
        }
        const size_t piece = mayBlock && bytes.size() > kPiece ? kPiece : bytes.size();
        const ssize_t n = write(fd, bytes.data(), piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait = true;
                continue;
            }
            return IoResult::Gone;  // EPIPE, EIO, ECONNRESET, ...
        }
        if (n > 0) stalledMs = 0;
        bytes.remove_prefix(static_cast<size_t>(n));
        // What did not fit waits for room.
        wait = mayBlock || !bytes.empty();
    }
    return IoResult::Ok;
}

int ReceiveBuffer::take() {
    if (empty()) return 0;
    const unsigned char byte = static_cast<unsigned char>(bytes[position++]);
    if (empty()) clear();
    return byte;
}

void ReceiveBuffer::clear() {
    bytes.clear();
    position = 0;
}

IoResult ReceiveBuffer::fill(int fd, bool endOfFileIsGone) {
    if (position >= kLimit) {  // drop what was taken, so a steady stream stays bounded
        bytes.erase(0, position);
        position = 0;
    }
    while (bytes.size() - position < kLimit) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoResult::Gone;
        }
        if (ready == 0) return IoResult::Ok;
        if (p.revents & POLLNVAL) return IoResult::Gone;
        char chunk[kLimit];
        const size_t room = kLimit - (bytes.size() - position);
        const ssize_t n = read(fd, chunk, room);
        if (n > 0) {
            bytes.append(chunk, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < room) return IoResult::Ok;
            continue;
        }
        if (n == 0) {
            if (endOfFileIsGone || (p.revents & (POLLHUP | POLLERR))) return IoResult::Gone;
            return IoResult::Ok;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (p.revents & (POLLHUP | POLLERR)) return IoResult::Gone;
            return IoResult::Ok;
        }
        return IoResult::Gone;
    }
    return IoResult::Ok;
}

}  // namespace kestron::platform
