// The caller on the door's standard input/output, as BBSes run stdio doors
// (usually a pty; a socket or pipes work as well).
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console_model.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

bool stdioActive = false;

// Raw 8-bit: no echo, no line editing, no signals from the caller's bytes, no
// output translation; the speed stays as the BBS set it.
void makeRaw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

struct SavedMode {
    int fd = -1;
    bool saved = false;
    termios mode{};
};

class StdioLine : public BufferedLine {
public:
    StdioLine() {
        stdioActive = true;
        saveAndRaw(input_, STDIN_FILENO);
        // A separate terminal on standard output (rare) gets the same treatment.
        struct stat in{}, out{};
        if (isatty(STDOUT_FILENO) &&
            !(fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
              in.st_rdev == out.st_rdev && S_ISCHR(in.st_mode))) {
            saveAndRaw(output_, STDOUT_FILENO);
        }
    }
    ~StdioLine() override {
        restore(output_);
        restore(input_);
        stdioActive = false;
    }

    void send(std::string_view bytes) override {
        if (lost_) return;
        const IoResult sent =
            writeAllBounded(STDOUT_FILENO, bytes, nullptr, nullptr, false, lineSendPatienceMs());
        if (sent != IoResult::Ok) lost_ = true;
    }
    int descriptor() const override { return lost_ ? -1 : STDIN_FILENO; }
    bool reopen() override { return !carrierLost(); }

private:
    void fill() override {
        if (lost_) return;
        if (received_.fill(STDIN_FILENO, true) != IoResult::Ok) lost_ = true;
    }
    static void saveAndRaw(SavedMode& saved, int fd) {
        if (!isatty(fd) || tcgetattr(fd, &saved.mode) != 0) return;
        saved.fd = fd;
        saved.saved = true;
        termios raw = saved.mode;
        makeRaw(raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    static void restore(SavedMode& saved) {
        // TCSANOW: never wait for output to drain to a peer that may be gone.
        if (saved.saved) tcsetattr(saved.fd, TCSANOW, &saved.mode);
        saved.saved = false;
    }

    SavedMode input_;
    SavedMode output_;
};

bool descriptorUsable(int fd, int wantedAccess) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    const int access = flags & O_ACCMODE;
    return access == O_RDWR || access == wantedAccess;
}

}  // namespace

bool stdioLineActive() { return stdioActive; }

bool lineOpenStdio() {
    if (!descriptorUsable(STDIN_FILENO, O_RDONLY) || !descriptorUsable(STDOUT_FILENO, O_WRONLY)) {
        return false;
    }
    lineInstall(nullptr);  // a previous stdio driver restores the terminal first
    // Standard input/output is the caller's: no sysop screen or keyboard on it.
    if (keyboardAttached()) keyboardClose();
    consoleViewDetach();
    lineInstall(std::make_unique<StdioLine>());
    return true;
}

}  // namespace kestron::platform
