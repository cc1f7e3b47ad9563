// The watcher: draws the node's console on this terminal with the door's own
// painter, sends the sysop's keys as the local keyboard's, and runs the shell
// that F5 asks for here, as the watching user.
#include "platform/watch_client.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/console_paint.h"
#include "platform/key_decoder.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"
#include "platform/watch_protocol.h"

namespace kestron::platform {

namespace {

constexpr int kEscapeWaitMs = 40;
// F5 as the keyboard decodes it (NUL and its scan code): the sysop's shell.
const std::string kShellKey("\0\x3f", 2);
constexpr int kListWaitMs = 2000;
constexpr std::chrono::seconds kBannerTime{4};

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t stopRequested = 0;

void onSignal(int number) {
    const int saved = errno;
    if (number != SIGWINCH) stopRequested = 1;
    if (signalPipe[1] >= 0) {
        const char byte = static_cast<char>(number);
        [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    }
    errno = saved;
}

std::string watchDirectoryOf(const std::string& directory) {
    return (directory.empty() ? std::string(".") : directory) + "/" + kWatchDirectory;
}

// Connects to the node's socket; errno tells why not (-1 returned).
int connectNode(const std::string& directory, int node) {
    std::string path = watchDirectoryOf(directory) + "/" + watchSocketName(node);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int directoryFd = -1;
    if (path.size() >= sizeof address.sun_path) {
        // A deep door directory: reach the socket through a short name of its directory.
        directoryFd = open(watchDirectoryOf(directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (directoryFd < 0) return -1;
        path = "/proc/self/fd/" + std::to_string(directoryFd) + "/" + watchSocketName(node);
    }
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int error = 0;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        close(fd);
    }
    if (directoryFd >= 0) close(directoryFd);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return fd;
}

bool sendFrame(int fd, WatchMessage type, std::string_view payload = {}) {
    return writeAllBounded(fd, watchFrame(type, payload), nullptr, nullptr) == IoResult::Ok;
}

// Reads until one whole frame is there, at most waitMs.
bool receiveFrame(int fd, std::string& buffer, WatchFrame& frame, int waitMs) {
    for (;;) {
        bool broken = false;
        if (auto taken = takeWatchFrame(buffer, broken)) {
            frame = std::move(*taken);
            return true;
        }
        if (broken) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::map<std::string, std::string> infoFields(const std::string& text) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
        at = end + 1;
    }
    return fields;
}

std::string refusalText(int error, const std::string& directory, int node) {
    const std::string where = watchDirectoryOf(directory) + "/" + watchSocketName(node);
    if (error == EACCES || error == EPERM) {
        struct stat st {};
        std::string owner;
        if (stat(watchDirectoryOf(directory).c_str(), &st) == 0) owner = " (uid " + std::to_string(st.st_uid) + ")";
        return "node " + std::to_string(node) + ": permission denied: only the door's own user" + owner +
               " and root may watch";
    }
    if (error == ENOENT || error == ECONNREFUSED)
        return "node " + std::to_string(node) + " is not running here (no console at " + where + ")";
    return "node " + std::to_string(node) + ": cannot connect to " + where + ": " + std::to_string(error);
}

// ---------------------------------------------------------------------------
// The attached terminal.

struct Screen {
    std::array<uint16_t, kConsoleRows * kConsoleColumns> cells{};
    int row = 0, column = 0;
    bool visible = true;
    Screen() { cells.fill(0x0720); }
};

uint16_t screenCellAt(int row, int column, const void* source) {
    return static_cast<const Screen*>(source)->cells[row * kConsoleColumns + column];
}

void applyCells(Screen& screen, const std::string& runs) {
    size_t at = 0;
    while (at + 4 <= runs.size()) {
        const unsigned first = getU16(runs, at);
        const unsigned count = getU16(runs, at + 2);
        at += 4;
        for (unsigned k = 0; k < count && at + 2 <= runs.size(); ++k, at += 2) {
            if (first + k < screen.cells.size()) screen.cells[first + k] = static_cast<uint16_t>(getU16(runs, at));
        }
    }
}

struct Terminal {
    termios cooked{};
    bool raw = false;
    void enter() {
        termios t = cooked;
        makeRawMode(t);
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
        raw = true;
        writeOut("\x1b[?1049h\x1b[H\x1b[2J");
    }
    void leave() {
        if (!raw) return;
        writeOut("\x1b[0m\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l");
        tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
        raw = false;
    }
    static void writeOut(const std::string& bytes) {
        if (!bytes.empty()) writeAllBounded(STDOUT_FILENO, bytes, nullptr, nullptr);
    }
};

struct Watch {
    int fd = -1;
    int node = 0;
    Screen screen;
    ConsolePaint paint;
    Terminal terminal;
    std::map<std::string, std::string> info;
    std::string received;
    std::string typed;  // terminal bytes not yet decoded
    KeySequences sequences;
    std::string ending;  // why the watch ended, for the terminal after it
    // On a terminal of exactly 25 rows the watch's own line covers the status line's
    // last row for a moment after attaching, so the leave key is seen there too.
    std::chrono::steady_clock::time_point bannerUntil;
    int status = 0;
    // F5 was sent and the shell it asks for has not run yet. The shell runs as the
    // watching user (root, maybe): a door may start it only when asked.
    bool shellAsked = false;
};

void draw(Watch& w, bool banner) {
    const bool mine = w.info["keyboard"] == "yes";
    const std::string footer = "Watching node " + std::to_string(w.node) + " (" + w.info["caller"] +
                               ")   Ctrl-] leaves   keyboard: " + (mine ? "yours" : "another watcher's");
    std::string out = paintTakeSize(w.paint, STDOUT_FILENO);
    out += paintConsole(w.paint, screenCellAt, &w.screen, w.screen.row, w.screen.column,
                        w.screen.visible, footer, "; Ctrl-] leaves", banner);
    Terminal::writeOut(out);
}

void runShellHere(Watch& w) {
    w.terminal.leave();
    Terminal::writeOut("Node " + std::to_string(w.node) +
                       ": the caller waits while you are in this shell; leave it to go back.\r\n");
    runInteractiveShell();
    w.terminal.enter();
    paintForget(w.paint);
    w.paint.rows = w.paint.columns = 0;
    w.bannerUntil = std::chrono::steady_clock::now() + kBannerTime;
    sendFrame(w.fd, WatchMessage::ShellDone);
}

// False when the watch is over.
bool handleDoor(Watch& w) {
    char chunk[8192];
    const ssize_t n = recv(w.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        w.ending = "Node " + std::to_string(w.node) + ": the door has ended.";
        return false;
    }
    if (n > 0) w.received.append(chunk, static_cast<size_t>(n));
    bool broken = false;
    while (auto frame = takeWatchFrame(w.received, broken)) {
        switch (frame->type) {
            case WatchMessage::Info: w.info = infoFields(frame->payload); break;
            case WatchMessage::Cells: applyCells(w.screen, frame->payload); break;
            case WatchMessage::Cursor:
                if (frame->payload.size() >= 3) {
                    w.screen.row = static_cast<unsigned char>(frame->payload[0]);
                    w.screen.column = static_cast<unsigned char>(frame->payload[1]);
                    w.screen.visible = frame->payload[2] != 0;
                }
                break;
            case WatchMessage::Bell: Terminal::writeOut("\a"); break;
            case WatchMessage::RunShell:
                if (w.shellAsked) {
                    w.shellAsked = false;
                    runShellHere(w);
                } else {
                    sendFrame(w.fd, WatchMessage::ShellDone);  // not asked for: none
                }
                break;
            case WatchMessage::Refused:
                w.ending = "kestron watch: " + frame->payload;
                w.status = 1;
                return false;
            default: break;
        }
    }
    if (broken) {
        w.ending = "kestron watch: the door sent something unreadable";
        w.status = 1;
        return false;
    }
    return true;
}

// False when the sysop leaves.
bool handleKeys(Watch& w) {
    char chunk[256];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n == 0) return false;
    if (n > 0) w.typed.append(chunk, static_cast<size_t>(n));
    bool waited = false;
    while (!w.typed.empty()) {
        if (w.typed[0] == kWatchLeaveKey) return false;
        std::string key;
        size_t used = decodeKey(w.typed, false, w.sequences, key);
        if (used == 0) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (!waited && poll(&p, 1, kEscapeWaitMs) > 0) {
                waited = true;
                const ssize_t more = read(STDIN_FILENO, chunk, sizeof chunk);
                if (more > 0) {
                    w.typed.append(chunk, static_cast<size_t>(more));
                    continue;
                }
            }
            used = decodeKey(w.typed, true, w.sequences, key);
        }
        w.typed.erase(0, used);
        // The door hears only the watcher that holds the keyboard.
        if (key == kShellKey) w.shellAsked = true;
        if (!key.empty()) sendFrame(w.fd, WatchMessage::Key, key);
    }
    return true;
}

void installSignals() {
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGWINCH, SIGHUP, SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

// The node numbers of the sockets in an open watch directory, in order; closes it.
std::vector<int> socketNodes(DIR* listing) {
    std::vector<int> nodes;
    while (const dirent* entry = readdir(listing)) {
        int node = 0;
        char tail[8] = {};
        if (std::sscanf(entry->d_name, "node%d.%5s", &node, tail) == 2 && std::string(tail) == "sock" &&
            entry->d_name == watchSocketName(node))
            nodes.push_back(node);
    }
    closedir(listing);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace

std::vector<int> watchRunningNodes(const std::string& directory) {
    std::vector<int> running;
    DIR* listing = opendir(watchDirectoryOf(directory).c_str());
    if (!listing) {
        // A watch directory that cannot be read may hold running nodes.
        if (errno == EACCES) running.push_back(0);
        return running;
    }
    for (const int node : socketNodes(listing)) {
        const int fd = connectNode(directory, node);
        if (fd >= 0) close(fd);
        if (fd >= 0 || errno != ECONNREFUSED) running.push_back(node);
    }
    return running;
}

int watchListNodes(const std::string& directory, std::ostream& out, std::ostream& errors) {
    signal(SIGPIPE, SIG_IGN);
    const std::string watchDirectory = watchDirectoryOf(directory);
    DIR* listing = opendir(watchDirectory.c_str());
    if (!listing) {
        if (errno == EACCES) {
            errors << "kestron watch: " << watchDirectory
                   << ": permission denied: only the door's own user and root may watch\n";
            return 1;
        }
        out << "No node runs in " << (directory.empty() ? "." : directory) << ".\n";
        return 0;
    }
    const std::vector<int> nodes = socketNodes(listing);

    bool any = false;
    for (const int node : nodes) {
        const int fd = connectNode(directory, node);
        if (fd < 0) {
            const int error = errno;
            if (error == ECONNREFUSED) {
                // A door that ended without removing its socket (killed): tidy it away.
                unlink((watchDirectory + "/" + watchSocketName(node)).c_str());
                continue;
            }
            errors << "kestron watch: " << refusalText(error, directory, node) << "\n";
            continue;
        }
        std::string buffer;
        WatchFrame frame{};
        sendFrame(fd, WatchMessage::Hello, "list");
        if (receiveFrame(fd, buffer, frame, kListWaitMs)) {
            if (frame.type == WatchMessage::Info) {
                auto fields = infoFields(frame.payload);
                if (!any) out << "Node  Caller                          Game        Left  Watchers\n";
                any = true;
                char line[160];
                std::snprintf(line, sizeof line, "%4d  %-30.30s  %-10.10s %5s  %s\n", node,
                              fields["caller"].c_str(), fields["game"].c_str(), fields["left"].c_str(),
                              fields["watchers"].c_str());
                out << line;
            } else if (frame.type == WatchMessage::Refused) {
                errors << "kestron watch: node " << node << ": " << frame.payload << "\n";
            }
        } else {
            errors << "kestron watch: node " << node << " does not answer\n";
        }
        close(fd);
    }
    if (!any) out << "No node runs in " << (directory.empty() ? "." : directory) << ".\n";
    return 0;
}

int watchNode(const std::string& directory, int node, std::ostream& errors) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        errors << "kestron watch: a node is watched from a terminal\n";
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Watch w;
    w.node = node;
    w.fd = connectNode(directory, node);
    if (w.fd < 0) {
        errors << "kestron watch: " << refusalText(errno, directory, node) << "\n";
        return 1;
    }
    WatchFrame first{};
    // A door that refuses closes at once: its refusal may be waiting even when the
    // hello can no longer be sent.
    sendFrame(w.fd, WatchMessage::Hello, "watch");
    if (!receiveFrame(w.fd, w.received, first, kListWaitMs)) {
        errors << "kestron watch: node " << node << " does not answer\n";
        close(w.fd);
        return 1;
    }
    if (first.type == WatchMessage::Refused) {
        errors << "kestron watch: node " << node << ": " << first.payload << "\n";
        close(w.fd);
        return 1;
    }
    // The first message goes through the same handling as the rest.
    w.received.insert(0, watchFrame(first.type, first.payload));

    if (tcgetattr(STDIN_FILENO, &w.terminal.cooked) != 0) {
        errors << "kestron watch: cannot use this terminal\n";
        close(w.fd);
        return 2;
    }
    w.sequences = terminalKeySequences(true);
    installSignals();
    w.terminal.enter();
    w.bannerUntil = std::chrono::steady_clock::now() + kBannerTime;
    bool going = handleDoor(w);
    while (going && !stopRequested) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              w.bannerUntil - std::chrono::steady_clock::now()).count();
        draw(w, left > 0);
        pollfd fds[3] = {{w.fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const nfds_t count = signalPipe[0] >= 0 ? 3 : 2;
        if (poll(fds, count, left > 0 ? static_cast<int>(left) + 1 : -1) < 0 && errno != EINTR) break;
        if (count == 3 && (fds[2].revents & POLLIN)) {
            char drained[64];
            while (read(signalPipe[0], drained, sizeof drained) > 0) {
            }
        }
        if (fds[0].revents) going = handleDoor(w);
        if (going && (fds[1].revents & (POLLIN | POLLHUP)) && !handleKeys(w)) {
            going = false;
            w.ending = "Left node " + std::to_string(node) + "; the door plays on.";
        }
    }
    w.terminal.leave();
    close(w.fd);
    if (!w.ending.empty()) (w.status ? errors : std::cout) << w.ending << "\n";
    return w.status;
}

}  // namespace kestron::platform
