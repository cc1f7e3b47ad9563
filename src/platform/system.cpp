// Operating-system services: version, sysop shell, environment and the hang-up signals.
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/wait.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/console_share.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

volatile sig_atomic_t hangupFlag = 0;
int wakePipe[2] = {-1, -1};

void onHangupSignal(int) {
    const int saved = errno;
    hangupFlag = 1;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

// Gives the terminal's foreground to a process group; SIGTTOU would stop us otherwise.
void handTerminalTo(pid_t group) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Waits for the shell. A hang-up ends it (as the terminal's hang-up would): the
// BBS kills the door soon after, and the drop file must be written back first.
void waitForShell(pid_t child, bool ownGroup) {
    int status = 0;
    for (;;) {
        if (hangupSignalReceived()) break;
        if (waitpid(child, &status, 0) == child) return;
        if (errno != EINTR) return;
    }
    const pid_t target = ownGroup ? -child : child;
    kill(target, SIGHUP);
    kill(target, SIGCONT);  // a stopped job would never see the hang-up
    for (int waited = 0; waited < 10; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) return;
        usleep(100 * 1000);
    }
    kill(target, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

static void onResizeSignal(int) {}

int systemMajorVersion() { return 7; }

void installSignalHandlers() {
    if (wakePipe[0] < 0) {
        if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    // No SA_RESTART: a blocked call returns at once so the door can leave promptly.
    struct sigaction hangup {};
    hangup.sa_handler = onHangupSignal;
    sigemptyset(&hangup.sa_mask);
    hangup.sa_flags = 0;
    sigaction(SIGHUP, &hangup, nullptr);
    sigaction(SIGTERM, &hangup, nullptr);

    // A resized sysop terminal interrupts the input wait, so it is drawn again at once.
    struct sigaction resize {};
    resize.sa_handler = onResizeSignal;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = 0;
    sigaction(SIGWINCH, &resize, nullptr);
}

bool hangupSignalReceived() { return hangupFlag != 0; }

int signalWakeDescriptor() { return wakePipe[0]; }

bool sysopShellAvailable() { return consoleAttached() || consoleShareKeyboardHeld(); }

bool runSysopShell() {
    // Under a watcher, the shell is the watching sysop's, on the watching terminal.
    if (!consoleAttached()) return consoleShareKeyboardHeld() && consoleShareRunShell();
    consoleActivate();  // the screen to come back to
    consoleSuspend();
    const bool ran = runInteractiveShell();
    consoleResume();
    return ran;
}

bool runInteractiveShell() {
    std::string shell = environmentValue("SHELL");
    if (shell.empty()) shell = "/bin/sh";
    const bool jobControl = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
    const pid_t child = fork();
    if (child == 0) {
        if (jobControl) {
            setpgid(0, 0);
            handTerminalTo(getpgrp());
        }
        // The shell starts with ordinary signal handling, not the door's.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGTTOU, SIG_DFL);
        execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
        execl("/bin/sh", "sh", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child > 0) {
        if (jobControl) {
            setpgid(child, child);
            handTerminalTo(child);
        }
        waitForShell(child, jobControl);
        if (jobControl) handTerminalTo(getpgrp());
    }
    return child > 0;
}

std::string environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

uint32_t systemRandomSeed() {
    uint32_t seed = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t n = getrandom(&seed, sizeof seed, 0);
        if (n == static_cast<ssize_t>(sizeof seed)) return seed;
        if (n < 0 && errno != EINTR) break;
    }
    // No entropy to be had (a kernel without getrandom): the clock's nanoseconds
    // and the process id still differ between nodes and starts.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(now.tv_sec) << 7) ^
           (static_cast<uint32_t>(getpid()) << 16);
}

}  // namespace kestron::platform
