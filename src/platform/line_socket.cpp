// The caller on a socket: one the BBS hands over, or one the door opens to a port
// the BBS listens on for it.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/line.h"
#include "platform/line_io.h"
#include "platform/platform_internal.h"
#include "platform/telnet.h"

namespace kestron::platform {

namespace {

constexpr int kConnectWaitMs = 10000;

class SocketLine : public BufferedLine {
public:
    SocketLine(int fd, SocketTelnet telnet, bool owned) : fd_(fd), telnet_(telnet), owned_(owned) {
        // Not for the sysop's shell or anything else the door starts.
        fcntl(fd_, F_SETFD, fcntl(fd_, F_GETFD) | FD_CLOEXEC);
        telnetState_.answers = telnet_ == SocketTelnet::Callers;
        // Each piece of output goes out at once: Nagle's algorithm would hold a piece
        // that follows another until the caller's delayed acknowledgement.
        socklen_t length = sizeof noDelayBefore_;
        if (getsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelayBefore_, &length) == 0) {
            const int on = 1;
            noDelaySet_ = noDelayBefore_ == 0 &&
                          setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
        }
    }
    ~SocketLine() override {
        if (owned_) {
            ::close(fd_);
        } else if (noDelaySet_) {
            // The socket is the BBS's again.
            setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelayBefore_, sizeof noDelayBefore_);
        }
    }

    void send(std::string_view bytes) override {
        if (lost_) return;
        if (telnet_ == SocketTelnet::Callers) transmit(telnetEscape(bytes));
        else transmit(bytes);
    }
    int descriptor() const override { return lost_ ? -1 : fd_; }

private:
    void transmit(std::string_view bytes) {
        if (lost_ || bytes.empty()) return;
        // A caller who takes nothing is given the keyboard time-out, as on the other lines.
        if (writeAllBounded(fd_, bytes, nullptr, nullptr, false, lineSendPatienceMs()) != IoResult::Ok)
            lost_ = true;
    }
    // Reads what is waiting; where telnet may arrive only the data bytes reach the
    // door, and on the caller's own telnet connection the answers go out at once.
    void fill() override {
        if (lost_) return;
        if (received_.bytes.size() - received_.position >= ReceiveBuffer::kLimit) return;
        if (telnet_ == SocketTelnet::Raw) {
            if (received_.fill(fd_, true) != IoResult::Ok) lost_ = true;
            return;
        }
        ReceiveBuffer raw;
        const IoResult result = raw.fill(fd_, true);
        std::string replies;
        if (received_.position >= ReceiveBuffer::kLimit) {
            received_.bytes.erase(0, received_.position);
            received_.position = 0;
        }
        telnetReceive(telnetState_, raw.bytes, received_.bytes, replies);
        transmit(replies);
        if (result != IoResult::Ok) lost_ = true;
    }

    int fd_;
    SocketTelnet telnet_;
    bool owned_;
    TelnetState telnetState_;
    int noDelayBefore_ = 0;
    bool noDelaySet_ = false;
};

// A connect that gives up after a while instead of hanging the node.
int connectBounded(const addrinfo& address, std::string& error) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address.ai_protocol);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int result = connect(fd, address.ai_addr, address.ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            ready = poll(&p, 1, kConnectWaitMs);
        } while (ready < 0 && errno == EINTR);
        int code = ETIMEDOUT;
        socklen_t length = sizeof code;
        if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length);
        result = code == 0 ? 0 : -1;
        errno = code;
    }
    if (result != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Blocking again: the line's writes wait for room in their own bounded way.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool descriptorIsSocket(int fd) {
    if (fd < 0) return false;
    struct stat status{};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

bool lineOpenSocket(int fd, SocketTelnet telnet) {
    if (!descriptorIsSocket(fd)) return false;
    lineInstall(nullptr);
    lineInstall(std::make_unique<SocketLine>(fd, telnet, false));
    return true;
}

bool lineConnect(const std::string& host, int port, SocketTelnet telnet, std::string& error) {
    if (port < 1 || port > 65535) {
        error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints,
                                   &found);
    if (status != 0) {
        error = gai_strerror(status);
        return false;
    }
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = connectBounded(*a, error);
    freeaddrinfo(found);
    if (fd < 0) return false;
    lineInstall(nullptr);
    lineInstall(std::make_unique<SocketLine>(fd, telnet, true));
    return true;
}

}  // namespace kestron::platform
