// The sysop's keyboard: standard input when the sysop terminal is attached, in
// raw mode for the visit; terminal key sequences decoded into PC keys.
#include "platform/keyboard.h"

#include <cerrno>
#include <deque>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/key_decoder.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

// How long a lone ESC waits for the rest of a key sequence.
constexpr int kEscapeWaitMs = 40;

struct Keyboard {
    ~Keyboard();  // a door that ends without keyboardClose still gives the terminal back
    int fd = -1;
    bool haveCooked = false;
    bool raw = false;
    termios cooked{};
    KeySequences sequences;
    std::string bytes;             // read, not yet decoded
    std::deque<std::string> keys;  // decoded (and injected) keys
};

Keyboard keyboard;

void applyRaw() {
    if (keyboard.fd < 0 || !keyboard.haveCooked) return;
    termios t = keyboard.cooked;
    makeRawMode(t);
    tcsetattr(keyboard.fd, TCSANOW, &t);
    keyboard.raw = true;
}

void applyCooked() {
    if (keyboard.fd < 0 || !keyboard.haveCooked || !keyboard.raw) return;
    tcsetattr(keyboard.fd, TCSANOW, &keyboard.cooked);
    keyboard.raw = false;
}

Keyboard::~Keyboard() {
    if (fd >= 0 && haveCooked && raw) tcsetattr(fd, TCSANOW, &cooked);
}

void detach() {
    keyboard.fd = -1;
    keyboard.raw = false;
    keyboard.haveCooked = false;
}

// Reads what the terminal has sent, waiting at most waitMs for the first byte.
bool readBytes(int waitMs) {
    if (keyboard.fd < 0 || !consoleOnSysopTerminal()) return false;
    pollfd p{keyboard.fd, POLLIN, 0};
    int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) ready = 0;
    if (ready <= 0) return false;
    char chunk[256];
    const ssize_t n = read(keyboard.fd, chunk, sizeof chunk);
    if (n > 0) {
        keyboard.bytes.append(chunk, static_cast<size_t>(n));
        return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) detach();  // the terminal went away
    return false;
}

void decodeBytes() {
    bool waited = false;
    while (!keyboard.bytes.empty()) {
        std::string key;
        size_t used = decodeKey(keyboard.bytes, false, keyboard.sequences, key);
        if (used == 0) {
            if (!waited) {
                waited = true;
                if (readBytes(kEscapeWaitMs)) continue;
            }
            used = decodeKey(keyboard.bytes, true, keyboard.sequences, key);
        }
        keyboard.bytes.erase(0, used);
        if (!key.empty()) keyboard.keys.push_back(key);
    }
}

void pump() {
    while (readBytes(0)) {
    }
    decodeBytes();
}

}  // namespace

void makeRawMode(termios& t) {
    // Every key reaches the program: no echo, no line editing, Ctrl-C/Ctrl-Z/Ctrl-S are keys.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void keyboardOpen() {
    if (keyboard.fd >= 0) return;
    if (!consoleViewAttached() || stdioLineActive() || !isatty(STDIN_FILENO)) return;
    if (tcgetattr(STDIN_FILENO, &keyboard.cooked) != 0) return;
    keyboard.fd = STDIN_FILENO;
    keyboard.haveCooked = true;
    if (keyboard.sequences.empty()) keyboard.sequences = terminalKeySequences(true);
    applyRaw();
}

void keyboardClose() {
    applyCooked();
    detach();
    keyboard.bytes.clear();
    keyboard.keys.clear();
}

bool keyboardAttached() { return keyboard.fd >= 0; }

std::string keyboardRead() {
    consoleWaitPoint();
    if (keyboard.keys.empty()) pump();
    if (keyboard.keys.empty()) return {};
    std::string key = std::move(keyboard.keys.front());
    keyboard.keys.pop_front();
    return key;
}

bool keyboardPending() {
    if (keyboard.keys.empty()) pump();
    return !keyboard.keys.empty();
}

void keyboardFlush() {
    pump();
    if (keyboard.fd >= 0 && consoleOnSysopTerminal()) tcflush(keyboard.fd, TCIFLUSH);
    keyboard.bytes.clear();
    keyboard.keys.clear();
}

void keyboardInject(const std::string& key) {
    if (!key.empty()) keyboard.keys.push_back(key);
}

int keyboardDescriptor() { return consoleOnSysopTerminal() ? keyboard.fd : -1; }

size_t keyboardQueued() { return keyboard.keys.size(); }

bool keyboardBuffered() { return !keyboard.keys.empty() || !keyboard.bytes.empty(); }

void keyboardSuspendRawMode() { applyCooked(); }

void keyboardResumeRawMode() {
    applyRaw();
}

}  // namespace kestron::platform
