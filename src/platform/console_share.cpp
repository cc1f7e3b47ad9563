// The node's socket for watchers. Nothing is drawn for a console nobody watches:
// the listening socket only sits in the waits' poll sets. Watchers get the cells
// that changed, at the door's waits; the first one attached holds the keyboard.
#include "platform/console_share.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/keyboard.h"
#include "platform/platform_internal.h"
#include "platform/watch_protocol.h"

namespace kestron::platform {

namespace {

constexpr size_t kMaxWatchers = 16;
// A watcher this far behind is dropped rather than held in memory.
constexpr size_t kMaxBacklog = 4u << 20;
constexpr size_t kMaxQueuedKeys = 64;
constexpr int kCells = kConsoleRows * kConsoleColumns;

struct Watcher {
    int fd = -1;
    bool attached = false;      // said hello to watch (a lister only reads the description)
    bool closeWhenSent = false;
    bool holdsKeyboard = false;
    std::string in;
    std::string out;
    bool sentValid = false;
    std::array<uint16_t, kCells> sent{};
    int cursorRow = -1, cursorColumn = -1, cursorVisible = -1;
};

struct Share {
    ~Share();
    int listenFd = -1;
    int directoryFd = -1;
    int node = 0;
    std::string socketName;
    std::string description;
    std::vector<Watcher> watchers;
};

Share share;

void closeShare(bool flushFirst);

Share::~Share() { closeShare(true); }

int attachedCount() {
    int n = 0;
    for (const Watcher& w : share.watchers) n += w.attached ? 1 : 0;
    return n;
}

std::string infoFor(const Watcher& w) {
    return "node=" + std::to_string(share.node) + "\n" + share.description +
           "watchers=" + std::to_string(attachedCount()) + "\n" +
           "keyboard=" + (w.holdsKeyboard ? "yes" : "no") + "\n";
}

void queue(Watcher& w, const std::string& bytes) { w.out += bytes; }

// Writes what the socket takes now; false when the watcher is to be dropped.
bool pushOut(Watcher& w) {
    while (!w.out.empty()) {
        const ssize_t n = send(w.fd, w.out.data(), w.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            w.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return w.out.size() <= kMaxBacklog;
        return false;
    }
    return !w.closeWhenSent;
}

void sendInfoToAll() {
    for (Watcher& w : share.watchers)
        if (w.attached) queue(w, watchFrame(WatchMessage::Info, infoFor(w)));
}

void giveKeyboardOnward() {
    for (Watcher& w : share.watchers) {
        if (w.holdsKeyboard) return;
    }
    for (Watcher& w : share.watchers) {
        if (w.attached) {
            w.holdsKeyboard = true;
            break;
        }
    }
    sendInfoToAll();
}

void dropWatcher(size_t index) {
    close(share.watchers[index].fd);
    const bool held = share.watchers[index].holdsKeyboard;
    share.watchers.erase(share.watchers.begin() + static_cast<long>(index));
    if (held) giveKeyboardOnward();
    else sendInfoToAll();
}

// The cells and cursor that changed since this watcher's last drawing.
void queueChanges(Watcher& w, const std::array<uint16_t, kCells>& cells, int row, int column,
                  bool visible) {
    std::string runs;
    int i = 0;
    while (i < kCells) {
        if (w.sentValid && cells[i] == w.sent[i]) {
            ++i;
            continue;
        }
        int end = i;
        // A run goes on over short stretches of equal cells: fewer headers.
        int equal = 0;
        while (end < kCells && equal < 4) {
            if (w.sentValid && cells[end] == w.sent[end]) ++equal;
            else equal = 0;
            ++end;
        }
        end -= equal;
        putU16(runs, static_cast<unsigned>(i));
        putU16(runs, static_cast<unsigned>(end - i));
        for (int k = i; k < end; ++k) {
            putU16(runs, cells[k]);
            w.sent[k] = cells[k];
        }
        i = end;
    }
    w.sentValid = true;
    if (!runs.empty()) queue(w, watchFrame(WatchMessage::Cells, runs));
    if (row != w.cursorRow || column != w.cursorColumn || (visible ? 1 : 0) != w.cursorVisible) {
        std::string cursor;
        cursor += static_cast<char>(row);
        cursor += static_cast<char>(column);
        cursor += static_cast<char>(visible ? 1 : 0);
        queue(w, watchFrame(WatchMessage::Cursor, cursor));
        w.cursorRow = row;
        w.cursorColumn = column;
        w.cursorVisible = visible ? 1 : 0;
    }
}

void handleFrame(Watcher& w, const WatchFrame& frame) {
    switch (frame.type) {
        case WatchMessage::Hello:
            if (frame.payload == "watch" && !w.attached) {
                w.attached = true;
                if (!consoleShareKeyboardHeld()) w.holdsKeyboard = true;
                sendInfoToAll();  // the screen follows at the door's next wait
            } else if (frame.payload == "list") {
                queue(w, watchFrame(WatchMessage::Info, infoFor(w)));
                w.closeWhenSent = true;
            }
            break;
        case WatchMessage::Key:
            // One PC key a frame; a keyboard buffer that is full takes no more, as a
            // PC's did, so a watcher typing faster than the door reads grows nothing.
            if (w.holdsKeyboard && !frame.payload.empty() && frame.payload.size() <= 2 &&
                keyboardQueued() < kMaxQueuedKeys)
                keyboardInject(frame.payload);
            break;
        default:
            break;  // a shell's end outside a shell, or nothing we know: ignored
    }
}

// Reads what the watcher sent; false when it is gone.
bool readFrom(Watcher& w) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = recv(w.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            w.in.append(chunk, static_cast<size_t>(n));
            if (w.in.size() > kWatchMaxPayload + 5) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;  // end of file or an error
    }
}

// Acts on the whole messages read; false when they make no sense.
bool handleMessages(Watcher& w) {
    bool broken = false;
    while (auto frame = takeWatchFrame(w.in, broken)) handleFrame(w, *frame);
    return !broken;
}

bool peerAllowed(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == 0 || peer.uid == geteuid();
}

void refuse(int fd, const std::string& why) {
    const std::string frame = watchFrame(WatchMessage::Refused, why);
    [[maybe_unused]] ssize_t n = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

void acceptWatchers() {
    for (;;) {
        const int fd = accept4(share.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!peerAllowed(fd)) {
            refuse(fd, "only the door's own user and root may watch this node");
        } else if (share.watchers.size() >= kMaxWatchers) {
            refuse(fd, "this node has as many watchers as it takes");
        } else {
            Watcher w;
            w.fd = fd;
            share.watchers.push_back(std::move(w));
        }
    }
}

void closeShare(bool flushFirst) {
    if (share.listenFd < 0) return;
    if (flushFirst) consoleShareFlush();
    for (Watcher& w : share.watchers) {
        // A last bounded push of the goodbye screen, then the door's end shows as EOF.
        pollfd p{w.fd, POLLOUT, 0};
        for (int tries = 0; tries < 10 && !w.out.empty(); ++tries) {
            if (!pushOut(w)) break;
            if (!w.out.empty()) poll(&p, 1, 20);
        }
        close(w.fd);
    }
    share.watchers.clear();
    close(share.listenFd);
    share.listenFd = -1;
    if (share.directoryFd >= 0) {
        unlinkat(share.directoryFd, share.socketName.c_str(), 0);
        close(share.directoryFd);
        share.directoryFd = -1;
    }
}

// The watch directory, made private to the door's user; a directory someone
// else owns, or a link, is not used.
int openWatchDirectory(std::string& problem) {
    if (mkdir(kWatchDirectory, 0700) != 0 && errno != EEXIST) {
        problem = std::string("cannot create ") + kWatchDirectory;
        return -1;
    }
    const int fd = open(kWatchDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        if (fd >= 0) close(fd);
        problem = std::string(kWatchDirectory) + " is not a directory of the door's user";
        return -1;
    }
    if ((st.st_mode & 077) != 0) fchmod(fd, 0700);
    return fd;
}

}  // namespace

bool consoleShareOpen(int node, std::string& problem) {
    closeShare(false);
    const int directory = openWatchDirectory(problem);
    if (directory < 0) return false;
    const std::string name = watchSocketName(node);
    // Bound by a path relative to the door's directory: a deep door directory
    // would not fit the socket address.
    const std::string relative = std::string(kWatchDirectory) + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (relative.size() >= sizeof address.sun_path) {
        close(directory);
        problem = "socket name too long";
        return false;
    }
    relative.copy(address.sun_path, relative.size());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        close(directory);
        problem = "no socket";
        return false;
    }
    struct stat st {};
    if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A live door on the same node keeps its socket; one that ended left it stale
        // (refused). A live door busy with a full backlog says "try again", never
        // refused: it keeps its socket, and this probe does not wait for it.
        bool stale = !S_ISSOCK(st.st_mode);
        if (!stale) {
            const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            stale = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                    errno == ECONNREFUSED;
            if (probe >= 0) close(probe);
        }
        if (!stale) {
            close(fd);
            close(directory);
            problem = "another process offers node " + std::to_string(node) + "'s console";
            return false;
        }
        unlinkat(directory, name.c_str(), 0);
    }
    const mode_t oldMask = umask(0177);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(oldMask);
    if (!bound || listen(fd, 8) != 0) {
        close(fd);
        close(directory);
        problem = "cannot listen on " + relative;
        return false;
    }
    fchmodat(directory, name.c_str(), 0600, 0);
    share.listenFd = fd;
    share.directoryFd = directory;
    share.node = node;
    share.socketName = name;
    return true;
}

bool consoleShareOpened() { return share.listenFd >= 0; }

void consoleShareDescribe(const std::string& description) {
    if (description == share.description) return;
    share.description = description;
    if (attachedCount() > 0) sendInfoToAll();
}

bool consoleShareKeyboardHeld() {
    for (const Watcher& w : share.watchers)
        if (w.holdsKeyboard) return true;
    return false;
}

size_t consoleSharePollFds(pollfd* fds, size_t room) {
    if (share.listenFd < 0 || room == 0) return 0;
    size_t count = 0;
    fds[count++] = {share.listenFd, POLLIN, 0};
    for (const Watcher& w : share.watchers) {
        if (count == room) break;
        fds[count++] = {w.fd, static_cast<short>(POLLIN | (w.out.empty() ? 0 : POLLOUT)), 0};
    }
    return count;
}

void consoleShareService() {
    if (share.listenFd < 0) return;
    acceptWatchers();
    // Those who left go first, so a keyboard they held has passed on before the
    // keys that arrived with their leaving are looked at.
    for (size_t i = share.watchers.size(); i-- > 0;)
        if (!readFrom(share.watchers[i])) dropWatcher(i);
    for (size_t i = share.watchers.size(); i-- > 0;)
        if (!handleMessages(share.watchers[i]) || !pushOut(share.watchers[i])) dropWatcher(i);
}

void consoleShareFlush() {
    if (share.listenFd < 0 || share.watchers.empty()) return;
    if (attachedCount() > 0) {
        std::array<uint16_t, kCells> cells{};
        for (int r = 0; r < kConsoleRows; ++r)
            for (int c = 0; c < kConsoleColumns; ++c) cells[r * kConsoleColumns + c] = consoleModelCell(r, c);
        int row = 0, column = 0;
        bool visible = false;
        consoleModelCursor(row, column, visible);
        for (Watcher& w : share.watchers)
            if (w.attached) queueChanges(w, cells, row, column, visible);
    }
    for (size_t i = share.watchers.size(); i-- > 0;)
        if (!pushOut(share.watchers[i])) dropWatcher(i);
}

void consoleShareBeep() {
    for (Watcher& w : share.watchers)
        if (w.attached) queue(w, watchFrame(WatchMessage::Bell));
}

bool consoleShareRunShell() {
    size_t holder = share.watchers.size();
    for (size_t i = 0; i < share.watchers.size(); ++i)
        if (share.watchers[i].holdsKeyboard) holder = i;
    if (holder == share.watchers.size()) return false;
    consoleShareFlush();
    if (holder >= share.watchers.size() || !share.watchers[holder].holdsKeyboard) return false;
    Watcher& w = share.watchers[holder];
    queue(w, watchFrame(WatchMessage::RunShell));
    // The shell runs in the watcher's process; the door waits for its end, as it
    // waits for a shell of its own (a hang-up ends the wait).
    for (;;) {
        if (!pushOut(w)) break;
        if (hangupSignalReceived()) return true;
        pollfd fds[2] = {{w.fd, static_cast<short>(POLLIN | (w.out.empty() ? 0 : POLLOUT)), 0},
                         {signalWakeDescriptor(), POLLIN, 0}};
        poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
        char chunk[4096];
        const ssize_t n = recv(w.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
        if (n > 0) w.in.append(chunk, static_cast<size_t>(n));
        bool broken = false;
        while (auto frame = takeWatchFrame(w.in, broken)) {
            if (frame->type == WatchMessage::ShellDone) {
                w.sentValid = false;  // its terminal was the shell's: draw it again in full
                w.cursorRow = -1;
                return true;
            }
        }
        if (broken) break;
    }
    for (size_t i = 0; i < share.watchers.size(); ++i) {
        if (share.watchers[i].fd == w.fd) {
            dropWatcher(i);
            break;
        }
    }
    return true;
}

}  // namespace kestron::platform
