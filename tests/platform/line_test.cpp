#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/line.h"
#include "platform/line_io.h"
#include "platform/system.h"
#include "support/memory_line.h"
#include "support/socket_helpers.h"

namespace kestron::platform {
namespace {

// Runs body in a child process (so descriptors 0/1 and signal handlers can be
// changed freely) and returns its exit code; a crash or a hang counts as failure.
int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);  // a line that blocks fails the test instead of hanging it
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

double now() { return testing::monotonicSeconds(); }
using testing::readFor;

// The caller on standard input/output, here a socket pair.
class StdioLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0); }
    void TearDown() override {
        close(pair_[0]);
        close(pair_[1]);
    }
    int run(const std::function<int()>& body) {
        return inChild([&] {
            close(pair_[0]);
            dup2(pair_[1], STDIN_FILENO);
            dup2(pair_[1], STDOUT_FILENO);
            close(pair_[1]);
            installSignalHandlers();
            if (!lineOpenStdio()) return 90;
            lineEnableCarrierEvent(true);
            return body();
        });
    }
    int peer() const { return pair_[0]; }
    int pair_[2] = {-1, -1};
};

TEST_F(StdioLine, SendsReceivesAndLosesCarrierWhenThePeerCloses) {
    const pid_t writer = fork();
    if (writer == 0) {
        usleep(100 * 1000);
        [[maybe_unused]] ssize_t n = write(peer(), "hi\xff", 3);
        const std::string echoed = readFor(peer(), 5000, 7);
        shutdown(peer(), SHUT_RDWR);
        _exit(echoed == "got hi\xff" ? 0 : 1);
    }
    const int code = run([] {
        waitForInput(5000);  // wakes when the bytes arrive
        std::string got;
        for (int i = 0; i < 50 && got.size() < 3; ++i) {
            while (lineDataWaiting()) got += static_cast<char>(lineReadByte());
            if (got.size() < 3) waitForInput(100);
        }
        if (got != "hi\xff") return 1;
        if (lineCarrierLost() || lineCarrierEventRaised()) return 2;
        lineSend("got " + got);
        for (int i = 0; i < 100 && !lineCarrierLost(); ++i) waitForInput(100);
        if (!lineCarrierLost()) return 3;
        if (lineDataWaiting() || lineReadByte() != 0) return 4;
        if (!lineCarrierEventRaised()) return 5;
        lineClose();
        return 0;
    });
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StdioLine, HangupSignalRaisesTheEventAndStopsEverything) {
    const int code = run([] {
        if (lineCarrierEventRaised()) return 1;
        kill(getpid(), SIGHUP);
        if (!lineCarrierEventRaised() || !lineCarrierLost()) return 2;
        lineSend("must not be sent");
        const double start = now();
        waitForInput(10000);
        sleepSeconds(10);
        if (now() - start > 5) return 3;  // both return at once after a hang-up
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFor(peer(), 200), "");
}

TEST_F(StdioLine, SignalDuringABlockedSendEndsIt) {
    const int code = inChild([&] {
        close(pair_[0]);
        dup2(pair_[1], STDIN_FILENO);
        dup2(pair_[1], STDOUT_FILENO);
        installSignalHandlers();
        if (!lineOpenStdio()) return 90;
        lineEnableCarrierEvent(true);
        const pid_t self = getpid();
        if (fork() == 0) {  // the BBS: hangs up while the door is stuck sending
            usleep(300 * 1000);
            kill(self, SIGTERM);
            _exit(0);
        }
        lineSend(std::string(8 << 20, 'x'));  // the peer never reads
        wait(nullptr);
        return lineCarrierEventRaised() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(StdioLineMode, TerminalIsRawDuringTheVisitAndRestoredAfter) {
    const int code = inChild([] {
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            termios before{};
            tcgetattr(STDIN_FILENO, &before);
            if (!lineOpenStdio()) _exit(1);
            termios during{};
            tcgetattr(STDIN_FILENO, &during);
            if (during.c_lflag & (ICANON | ECHO | ISIG)) _exit(2);
            if (during.c_oflag & OPOST) _exit(3);
            if ((during.c_cflag & CSIZE) != CS8 || (during.c_iflag & (ICRNL | IXON | ISTRIP))) _exit(4);
            if (cfgetispeed(&during) != cfgetispeed(&before)) _exit(5);
            lineClose();
            termios after{};
            tcgetattr(STDIN_FILENO, &after);
            if (after.c_lflag != before.c_lflag || after.c_oflag != before.c_oflag ||
                after.c_iflag != before.c_iflag) {
                _exit(6);
            }
            _exit(0);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) readFor(master, 20);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    });
    EXPECT_EQ(code, 0);
}

TEST(StdioLineMode, UnusableDescriptorsAreNoLine) {
    const int code = inChild([] {
        close(STDIN_FILENO);
        return lineOpenStdio() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
}

// Opens COM n on a new pty (the test's end of it in master); false when it fails.
bool openPtyAsCom(int comPort, int& master) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    close(slave);
    setenv(("KESTRON_COM" + std::to_string(comPort)).c_str(), name, 1);
    return lineOpenDevice(comPort);
}

TEST(DeviceLine, PtyStandsInForTheSerialPort) {
    int master = -1;
    ASSERT_TRUE(openPtyAsCom(3, master));
    EXPECT_FALSE(lineCarrierLost());  // a pty cannot tell: carrier present

    lineSend("ATZ\r\xfe");
    EXPECT_EQ(readFor(master, 2000, 5), "ATZ\r\xfe");
    ASSERT_EQ(write(master, "ok\x80", 3), 3);
    waitForInput(2000);
    std::string got;
    for (int i = 0; i < 50 && got.size() < 3; ++i) {
        while (lineDataWaiting()) got += static_cast<char>(lineReadByte());
        if (got.size() < 3) waitForInput(20);
    }
    EXPECT_EQ(got, "ok\x80");

    // The idle re-open keeps the line, and what the caller sent before it: bytes
    // the door has read in already and bytes still waiting on the device.
    ASSERT_EQ(write(master, "ab", 2), 2);
    for (int i = 0; i < 50 && !lineDataWaiting(); ++i) waitForInput(20);
    usleep(50 * 1000);
    ASSERT_EQ(lineReadByte(), 'a');
    ASSERT_EQ(write(master, "cd", 2), 2);
    usleep(50 * 1000);
    EXPECT_TRUE(lineReopen());
    ASSERT_EQ(write(master, "z", 1), 1);
    got.clear();
    for (int i = 0; i < 100 && got.size() < 4; ++i) {
        while (lineDataWaiting()) got += static_cast<char>(lineReadByte());
        if (got.size() < 4) waitForInput(20);
    }
    EXPECT_EQ(got, "bcdz");
    ASSERT_EQ(write(master, "flushed", 7), 7);
    usleep(50 * 1000);
    lineFlushInput();
    EXPECT_FALSE(lineDataWaiting());

    close(master);  // the far end goes away
    for (int i = 0; i < 50 && !lineCarrierLost(); ++i) {
        lineDataWaiting();
        waitForInput(20);
    }
    EXPECT_TRUE(lineCarrierLost());
    lineClose();
    unsetenv("KESTRON_COM3");
}

// A caller's terminal that sent XOFF and never XON: sending waits the configured
// patience (the keyboard time-out), then the carrier counts as lost.
TEST(DeviceLine, LineHeldByXoffIsGoneAfterThePatience) {
    int master = -1;
    ASSERT_TRUE(openPtyAsCom(4, master));
    lineSetSendPatience(1);
    ASSERT_EQ(write(master, "\x13", 1), 1);  // XOFF
    usleep(100 * 1000);
    lineDataWaiting();
    const double start = now();
    lineSend(std::string(200000, 'x'));
    EXPECT_GE(now() - start, 0.9);
    EXPECT_LT(now() - start, 10.0);  // the patience given, not a fixed half minute
    EXPECT_TRUE(lineCarrierLost());
    lineSetSendPatience(299);
    lineClose();
    close(master);
    unsetenv("KESTRON_COM4");
}

TEST(DeviceLine, MissingDeviceFails) {
    setenv("KESTRON_COM2", "/nonexistent/ttyX", 1);
    EXPECT_FALSE(lineOpenDevice(2));
    EXPECT_FALSE(lineIsOpen());
    unsetenv("KESTRON_COM2");
    EXPECT_FALSE(lineOpenDevice(0));
}

// A caller who floods the line: the door holds a bounded amount, loses nothing,
// and a steady stream does not grow the buffer.
TEST(ReceiveBufferTest, FloodIsHeldBoundedAndReadInOrder) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    std::string sent;
    for (int i = 0; i < 20000; ++i) sent += static_cast<char>(i * 7 % 251);
    ASSERT_EQ(write(fds[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));

    ReceiveBuffer buffer;
    std::string got;
    while (got.size() < sent.size()) {
        ASSERT_EQ(buffer.fill(fds[0], true), IoResult::Ok);
        ASSERT_FALSE(buffer.empty());
        EXPECT_LE(buffer.bytes.size() - buffer.position, ReceiveBuffer::kLimit);
        EXPECT_LE(buffer.bytes.size(), 2 * ReceiveBuffer::kLimit);
        // Take a little per round while the sender keeps ahead.
        for (int i = 0; i < 1000 && !buffer.empty(); ++i) got += static_cast<char>(buffer.take());
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(buffer.take(), 0);

    close(fds[1]);
    EXPECT_EQ(buffer.fill(fds[0], true), IoResult::Gone);  // end of file: the caller left
    close(fds[0]);
}

// A descriptor the door was given shares its flags with the BBS or the sysop's
// shell: a long send that waits for room never leaves O_NONBLOCK on it, not even
// while it waits, and every byte arrives in order.
TEST(WriteAllBounded, WaitsForRoomWithoutTouchingTheSharedFlags) {
    struct Case {
        const char* what;
        std::function<bool(int& writeEnd, int& readEnd)> open;
    };
    const Case cases[] = {
        {"pty", [](int& w, int& r) {
             if (openpty(&r, &w, nullptr, nullptr, nullptr) != 0) return false;
             termios raw{};
             tcgetattr(w, &raw);
             cfmakeraw(&raw);
             return tcsetattr(w, TCSANOW, &raw) == 0;
         }},
        {"socket", [](int& w, int& r) {
             int fds[2];
             if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
             w = fds[0], r = fds[1];
             return true;
         }},
        {"pipe", [](int& w, int& r) {
             int fds[2];
             if (pipe(fds) != 0) return false;
             r = fds[0], w = fds[1];
             return true;
         }},
    };
    std::string sent;
    for (int i = 0; i < 400000; ++i) sent += static_cast<char>(i * 13 % 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int writeEnd = -1, readEnd = -1;
        ASSERT_TRUE(c.open(writeEnd, readEnd));
        std::atomic<bool> done{false}, sawNonBlocking{false};
        std::thread watcher([&] {
            while (!done) {
                if (fcntl(writeEnd, F_GETFL) & O_NONBLOCK) sawNonBlocking = true;
                usleep(200);
            }
        });
        std::string got;
        std::thread reader([&] {
            // A slow reader: the writer finds the line full again and again.
            char chunk[8192];
            while (got.size() < sent.size()) {
                usleep(2000);
                const ssize_t n = read(readEnd, chunk, sizeof chunk);
                if (n <= 0) break;
                got.append(chunk, static_cast<size_t>(n));
            }
        });
        EXPECT_EQ(writeAllBounded(writeEnd, sent, nullptr, nullptr), IoResult::Ok);
        reader.join();
        done = true;
        watcher.join();
        EXPECT_FALSE(sawNonBlocking);
        EXPECT_EQ(fcntl(writeEnd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_TRUE(got == sent);
        close(writeEnd);
        close(readEnd);
    }
}

TEST(CarrierEvent, RaisedOnlyWhileEnabledAndUntilCleared) {
    auto data = testing::installMemoryLine();
    lineEnableCarrierEvent(false);
    lineClearCarrierEvent();
    data->carrierLost = true;
    lineSend("x");
    lineDataWaiting();
    EXPECT_FALSE(lineCarrierEventRaised());
    EXPECT_TRUE(lineCarrierLost());

    lineEnableCarrierEvent(true);
    EXPECT_FALSE(lineCarrierEventRaised());  // raised by a check, not by enabling
    lineSend("x");
    EXPECT_TRUE(lineCarrierEventRaised());
    lineClearCarrierEvent();
    EXPECT_FALSE(lineCarrierEventRaised());
    EXPECT_FALSE(lineDataWaiting());
    EXPECT_TRUE(lineCarrierEventRaised());

    lineEnableCarrierEvent(false);
    lineClearCarrierEvent();
    lineClose();
    EXPECT_FALSE(lineCarrierLost());  // no line open
    EXPECT_FALSE(lineIsOpen());
}

}  // namespace
}  // namespace kestron::platform
