#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/system.h"

namespace kestron::platform {
namespace {

double monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs body on a pty of the given size as the door's terminal; returns the exit
// code and everything the child drew.
int onTerminal(int rows, int columns, const std::function<int()>& body, std::string& drawn) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        alarm(20);
        _exit(body());
    }
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                drawn.append(buf, static_cast<size_t>(n));
                continue;
            }
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(SysopTerminal, ScreenIsDrawnInUtf8ColoursAndClipped) {
    std::string drawn;
    const int code = onTerminal(10, 40, [] {
        consoleOpen(true);
        if (!consoleAttached()) return 1;
        waitForInput(0);
        consoleWrite("\x1b[2;3f\x1b[1;31;40mHi\xC9");
        consolePutCell(20, 1, 'Z', 0x70);   // below the terminal's last row
        consoleWrite("\x1b[3;50fQ");         // right of its last column
        consoleClose();
        return 0;
    }, drawn);
    ASSERT_EQ(code, 0);
    EXPECT_NE(drawn.find("\x1b[2;3H\x1b[0;91;40mHi\xe2\x95\x94"), std::string::npos);
    EXPECT_EQ(drawn.find('Z'), std::string::npos);
    EXPECT_EQ(drawn.find('Q'), std::string::npos);
    // Every cursor placement (ESC[row;colH) stays inside the 10 x 40 terminal.
    for (size_t at = drawn.find("\x1b["); at != std::string::npos; at = drawn.find("\x1b[", at + 1)) {
        int row = 0, column = 0;
        char final = 0;
        if (std::sscanf(drawn.c_str() + at, "\x1b[%d;%d%c", &row, &column, &final) == 3 && final == 'H') {
            EXPECT_LE(row, 10);
            EXPECT_LE(column, 40);
        }
    }
    EXPECT_NE(drawn.rfind("\x1b[?25h"), std::string::npos);  // cursor shown again at the end
}

TEST(SysopTerminal, OnlyChangedCellsAreRedrawn) {
    std::string drawn;
    const int code = onTerminal(25, 80, [] {
        consoleOpen(true);
        waitForInput(0);  // the door waits: drawing starts
        consoleWrite("\x1b[5;5fAAAA");
        const char mark = '\x01';
        [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, &mark, 1);
        consoleWrite("\x1b[5;5fAAAB");
        consoleClose();
        return 0;
    }, drawn);
    ASSERT_EQ(code, 0);
    const std::string after = drawn.substr(drawn.find('\x01') + 1);
    EXPECT_EQ(after.find('A'), std::string::npos);
    EXPECT_NE(after.find("\x1b[5;8H\x1b[0;37;40mB"), std::string::npos);
}

// Output in quick succession is not drawn write by write: the screen catches up
// at the door's next wait, and then shows every change.
TEST(SysopTerminal, DrawnAtTheNextWaitNotAfterEveryWrite) {
    std::string drawn;
    const int code = onTerminal(25, 80, [] {
        consoleOpen(true);
        waitForInput(0);
        for (int n = 0; n < 400; ++n)
            consoleWrite("\x1b[" + std::to_string(1 + n % 20) + ";" + std::to_string(1 + n % 70) + "f" +
                         static_cast<char>('a' + n % 26));
        const char mark = '\x01';
        [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, &mark, 1);
        waitForInput(0);
        n = write(STDOUT_FILENO, &mark, 1);
        consoleClose();
        return 0;
    }, drawn);
    ASSERT_EQ(code, 0);
    const size_t first = drawn.find('\x01');
    const size_t second = drawn.find('\x01', first + 1);
    ASSERT_NE(second, std::string::npos);
    size_t drawings = 0;  // each drawing starts by hiding the cursor
    for (size_t at = drawn.find("\x1b[?25l"); at < first; at = drawn.find("\x1b[?25l", at + 1))
        ++drawings;
    EXPECT_LT(drawings, 100u);
    // The last write (n = 399: row 20, column 50, 'j') is on the screen once the door waits.
    const size_t at = drawn.rfind("\x1b[20;50H", second);
    ASSERT_NE(at, std::string::npos);
    const std::string next = drawn.substr(at + 8, 12);
    EXPECT_TRUE(next[0] == 'j' || next.rfind("\x1b[0;37;40mj", 0) == 0) << next;
}

// A sysop terminal that stops taking output (a dead remote session) must not hold
// the door once the BBS hangs up: the view lets it go and the door goes on.
TEST(SysopTerminal, StalledTerminalIsLetGoAfterAHangup) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        alarm(20);
        installSignalHandlers();
        consoleOpen(true);
        waitForInput(0);
        const pid_t self = getpid();
        if (fork() == 0) {  // the BBS hangs up while the door is stuck drawing
            usleep(300 * 1000);
            kill(self, SIGHUP);
            _exit(0);
        }
        for (int i = 0; i < 100000 && consoleAttached(); ++i) {
            consoleWrite("\x1b[1;1f" + std::string(1900, static_cast<char>('A' + i % 26)));
        }
        wait(nullptr);
        _exit(consoleAttached() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);  // the terminal is never read
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SysopTerminal, StdioDoorNeverDrawsOnTheCallersConnection) {
    std::string drawn;
    const int code = onTerminal(25, 80, [] {
        consoleOpen(true);  // before the drop file says where the caller is
        keyboardOpen();
        consoleWrite("\x1b[1;1fstatus");
        consolePutCell(24, 1, 'S', 0x70);
        if (!lineOpenStdio()) return 1;
        if (consoleAttached() || keyboardAttached()) return 2;
        waitForInput(10);
        lineSend("hello");
        consoleBeep();
        lineClose();
        keyboardClose();
        consoleClose();
        return 0;
    }, drawn);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(drawn, "hello");
}

TEST(SysopTerminal, ATerminalThatIsNotTheSysopsIsNeverDrawnNorRead) {
    std::string drawn;
    const int code = onTerminal(25, 80, [] {
        consoleOpen(true);
        keyboardOpen();
        consoleTerminalIsSysops(false);  // the caller's connection
        consoleWrite("\x1b[1;1fBANNER");
        consoleBeep();
        sleepUnlessLocalKey(0.05);
        waitForInput(10);
        if (consoleAttached() || keyboardAttached() || runSysopShell()) return 1;
        keyboardClose();
        consoleClose();
        return 0;
    }, drawn);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(drawn, "");
}

TEST(SysopTerminal, TheSysopsTerminalIsDrawnFromTheMomentItIsKnown) {
    std::string drawn;
    const int code = onTerminal(25, 80, [] {
        consoleOpen(true);
        consoleWrite("\x1b[1;1fSYSOP");
        consoleTerminalIsSysops(true);  // "LOCAL", or the door opens the device itself
        const char mark = '\x01';
        [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, &mark, 1);
        if (!consoleAttached() || !keyboardAttached()) return 1;
        keyboardClose();
        consoleClose();
        return 0;
    }, drawn);
    EXPECT_EQ(code, 0);
    const auto mark = drawn.find('\x01');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_NE(drawn.substr(0, mark).find("SYSOP"), std::string::npos);  // before any wait
}

TEST(SysopTerminal, NothingIsWrittenWithoutATerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        consoleOpen(true);
        const bool attached = consoleAttached();
        consoleWrite("\x1b[2Jhello");
        consolePutCell(1, 1, 'x', 7);
        consoleBeep();
        consoleClose();
        _exit(attached ? 1 : 0);
    }
    close(pipeEnds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    char buf[64];
    EXPECT_EQ(read(pipeEnds[0], buf, sizeof buf), 0);
    close(pipeEnds[0]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SysopShell, RunsOnlyWithATerminalAndGivesItBack) {
    consoleOpen(false);
    EXPECT_FALSE(runSysopShell());

    char dir[] = "/tmp/kestron-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/shell.sh";
    const std::string marker = std::string(dir) + "/ran";
    {
        std::ofstream out(script);
        // The shell sees a terminal in its ordinary (cooked) mode.
        out << "#!/bin/sh\nstty -a | grep -q ' icanon' && echo cooked > " << marker << "\n";
    }
    chmod(script.c_str(), 0755);
    std::string drawn;
    const int code = onTerminal(25, 80, [&] {
        setenv("SHELL", script.c_str(), 1);
        consoleOpen(true);
        keyboardOpen();
        consoleWrite("\x1b[1;1fBEFORE");
        if (!runSysopShell()) return 1;
        termios mode{};
        tcgetattr(STDIN_FILENO, &mode);
        if (mode.c_lflag & ICANON) return 2;           // raw again for the door
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return 3;  // the terminal is ours again
        keyboardClose();
        consoleClose();
        return 0;
    }, drawn);
    EXPECT_EQ(code, 0);
    std::ifstream in(marker);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "cooked");
    // Redrawn after the shell: the text shows twice.
    const auto first = drawn.find("BEFORE");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(drawn.find("BEFORE", first + 1), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(SysopShell, HangupEndsTheShellSoTheDoorCanLeave) {
    char dir[] = "/tmp/kestron-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/shell.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nsleep 30\n";  // the sysop is busy in the shell
    }
    chmod(script.c_str(), 0755);
    std::string drawn;
    const int code = onTerminal(25, 80, [&] {
        setenv("SHELL", script.c_str(), 1);
        installSignalHandlers();
        consoleOpen(true);
        keyboardOpen();
        const pid_t self = getpid();
        if (fork() == 0) {  // the BBS: the caller hung up
            usleep(300 * 1000);
            kill(self, SIGHUP);
            _exit(0);
        }
        const double start = monotonic();
        if (!runSysopShell()) return 1;
        if (monotonic() - start > 5) return 2;
        keyboardClose();
        consoleClose();
        return 0;
    }, drawn);
    EXPECT_EQ(code, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestron::platform
