// The direct mode: a serial device (COM n), raw 8-bit with RTS/CTS and XON/XOFF,
// the speed left as the BBS set it, carrier from DCD.
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/line.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"
#include "platform/system.h"

namespace kestron::platform {

namespace {

constexpr double kReopenPauseSeconds = 2.0;

class DeviceLine : public LineDriver {
public:
    explicit DeviceLine(std::string path) : path_(std::move(path)) {}
    ~DeviceLine() override { shut(true); }

    bool open() {
        fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        termios mode{};
        if (tcgetattr(fd_, &mode) != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        if (!haveOriginal_) {
            original_ = mode;
            haveOriginal_ = true;
        }
        mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXANY);
        mode.c_iflag |= IXON | IXOFF;
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | HUPCL);
        // CLOCAL keeps the descriptor usable whatever DCD does; the carrier is read
        // from the modem lines instead.
        mode.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &mode);
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd_, TIOCMBIS, &lines);
        lost_ = false;
        return true;
    }

    void send(std::string_view bytes) override {
        if (fd_ < 0 || carrierLost()) return;
        const auto stillThere = [](void* self) { return !static_cast<DeviceLine*>(self)->carrierLost(); };
        if (writeAllBounded(fd_, bytes, stillThere, this, false, lineSendPatienceMs()) != IoResult::Ok)
            lost_ = true;
    }
    bool dataWaiting() override {
        if (carrierLost()) return false;
        fill();
        return !lost_ && !received_.empty();
    }
    int readByte() override {
        if (!dataWaiting()) return 0;
        return received_.take();
    }
    bool carrierLost() override {
        if (fd_ < 0) return true;
        if (lost_) return true;
        int status = 0;
        // A device without modem lines (a pty, some adapters) cannot tell: carrier present.
        if (ioctl(fd_, TIOCMGET, &status) == 0 && !(status & TIOCM_CAR)) lost_ = true;
        return lost_;
    }
    void flushInput() override {
        if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
        received_.clear();
    }
    int descriptor() const override { return fd_; }
    bool carrierSignalled() const override { return false; }
    bool isDevice() const override { return true; }
    // Closed, a 2-second pause, opened again with the same settings. What the
    // caller already sent (read into the buffer first) is kept.
    bool reopen() override {
        fill();
        shut(false);
        sleepSeconds(kReopenPauseSeconds);
        if (!open()) return false;
        return !carrierLost();
    }

private:
    void fill() {
        if (fd_ < 0 || lost_) return;
        if (received_.fill(fd_, false) != IoResult::Ok) lost_ = true;
    }
    void shut(bool final) {
        if (fd_ < 0) return;
        if (final && haveOriginal_) {
            // Settings back as found, but never hang the modem up on the way out:
            // the BBS takes the caller back.
            termios back = original_;
            back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
            tcsetattr(fd_, TCSANOW, &back);
        }
        ::close(fd_);
        fd_ = -1;
        if (final) received_.clear();
    }

    std::string path_;
    int fd_ = -1;
    bool haveOriginal_ = false;
    termios original_{};
    ReceiveBuffer received_;
    bool lost_ = false;
};

}  // namespace

std::string lineDevicePath(int comPort) {
    std::string path = environmentValue("KESTRON_COM" + std::to_string(comPort));
    if (path.empty()) path = "/dev/ttyS" + std::to_string(comPort - 1);
    return path;
}

bool lineOpenDevice(int comPort) {
    if (comPort < 1) return false;
    const std::string path = lineDevicePath(comPort);
    auto line = std::make_unique<DeviceLine>(path);
    lineInstall(nullptr);
    if (!line->open()) return false;
    lineInstall(std::move(line));
    return true;
}

}  // namespace kestron::platform
