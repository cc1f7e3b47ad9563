#include "platform/line_io.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

// A peer that takes nothing for this long is treated as gone, so a dead
// connection can never hold the node.
constexpr int kStallLimitMs = 30000;
constexpr int kPollSliceMs = 100;
// Small pieces: after POLLOUT a blocking descriptor takes this much without waiting.
constexpr size_t kPiece = 256;

}  // namespace

IoResult writeAllBounded(int fd, std::string_view bytes, bool (*stillThere)(void*), void* context) {
    int stalledMs = 0;
    while (!bytes.empty()) {
        if (hangupSignalReceived()) return IoResult::Gone;
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, kPollSliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoResult::Gone;
        }
        if (ready == 0) {
            stalledMs += kPollSliceMs;
            if (stalledMs >= kStallLimitMs) return IoResult::Gone;
            if (stillThere && !stillThere(context)) return IoResult::Gone;
            continue;
        }
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return IoResult::Gone;
        const size_t piece = bytes.size() < kPiece ? bytes.size() : kPiece;
        const ssize_t n = write(fd, bytes.data(), piece);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return IoResult::Gone;  // EPIPE, EIO, ECONNRESET, ...
        }
        if (n > 0) stalledMs = 0;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return IoResult::Ok;
}

IoResult readAvailable(int fd, std::string& buffer, bool endOfFileIsGone) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoResult::Gone;
        }
        if (ready == 0) return IoResult::Ok;
        if (p.revents & POLLNVAL) return IoResult::Gone;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < sizeof chunk) return IoResult::Ok;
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
}

}  // namespace kestron::platform
