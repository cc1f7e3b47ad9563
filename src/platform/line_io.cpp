#include "platform/line_io.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

// After a hang-up the BBS soon kills the door: the exit must not wait on output.
constexpr int kStallAfterHangupMs = 500;
constexpr int kPollSliceMs = 100;
// Small pieces: after POLLOUT a blocking descriptor takes this much without waiting.
constexpr size_t kPiece = 256;

// The flags of a descriptor the door was given live on a description it shares
// with the BBS (or the sysop's shell): switching O_NONBLOCK there, even for one
// call, would leave it set for them if the door were killed meanwhile. So a
// socket is written with MSG_DONTWAIT, and a terminal or pipe through a second
// description of its own, opened non-blocking; only where neither can be had are
// the bytes written in small pieces after POLLOUT.
struct Twin {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    int twin = -1;
};
std::array<Twin, 4> twins;

int twinOf(int fd, const struct stat& st) {
    for (Twin& t : twins) {
        if (t.fd != fd) continue;
        if (t.device == st.st_dev && t.inode == st.st_ino) return t.twin;
        if (t.twin >= 0) close(t.twin);  // the number now names something else
        t = Twin{};
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    int twin = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (twin >= 0 && (fstat(twin, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
        close(twin);
        twin = -1;
    }
    for (Twin& t : twins) {
        if (t.fd < 0) {
            t = Twin{fd, st.st_dev, st.st_ino, twin};
            return twin;
        }
    }
    if (twin >= 0) close(twin);  // no room to keep it: pieces instead
    return -1;
}

enum class Way { AsItIs, Send, Pieces };

struct Writer {
    explicit Writer(int fd) : fd(fd) {
        const int flags = fcntl(fd, F_GETFL);
        struct stat st {};
        if (flags < 0 || fstat(fd, &st) != 0) way = Way::Pieces;
        else if (S_ISSOCK(st.st_mode)) way = Way::Send;
        else if ((flags & O_NONBLOCK) || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) way = Way::AsItIs;
        else if (const int twin = twinOf(fd, st); twin >= 0) this->fd = twin;
        else way = Way::Pieces;
    }
    ssize_t operator()(const char* data, size_t size) const {
        if (way == Way::Send) return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        return write(fd, data, size);
    }
    int fd;
    Way way = Way::AsItIs;
};

}  // namespace

IoResult writeAllBounded(int fd, std::string_view bytes, bool (*stillThere)(void*), void* context,
                         bool finishAfterHangup, int stallLimitMs) {
    const Writer writer(fd);
    // Where no write can be made non-blocking, small pieces after POLLOUT.
    const bool mayBlock = writer.way == Way::Pieces;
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
        const ssize_t n = writer(bytes.data(), piece);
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
