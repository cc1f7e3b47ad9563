// Local time from the realtime clock (so faketime moves it) and sleeping waits.
#include "platform/clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double kernelMonotonicSeconds() {
    timespec now{};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace {

uint64_t waits = 0;

timespec toTimespec(double seconds) {
    if (seconds < 0) seconds = 0;
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    if (t.tv_nsec >= 1000000000L) t.tv_nsec = 999999999L;
    return t;
}

}  // namespace

void countWait() { ++waits; }

uint64_t waitCount() { return waits; }

ClockReading clockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    ClockReading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
    r.millisecond = static_cast<int>(now.tv_nsec / 1000000L);
    return r;
}

void sleepSeconds(double seconds) {
    countWait();
    consoleWaitPoint();
    if (hangupSignalReceived()) return;  // the caller is gone: do not hold the node
    timespec left = toTimespec(seconds);
    while (left.tv_sec > 0 || left.tv_nsec > 0) {
        timespec rest{};
        if (nanosleep(&left, &rest) == 0) return;
        if (errno != EINTR) return;
        if (hangupSignalReceived()) return;
        left = rest;
    }
}

bool sleepUnlessLocalKey(double seconds) {
    countWait();
    consoleWaitPoint();
    const double deadline = monotonicSeconds() + (seconds > 0 ? seconds : 0);
    for (;;) {
        if (keyboardPending()) return true;
        if (hangupSignalReceived()) return false;
        const double left = deadline - monotonicSeconds();
        if (left <= 0) return false;
        const int keyboard = keyboardDescriptor();
        pollfd fds[2 + kWatchPollRoom];
        nfds_t count = 0;
        if (keyboard >= 0) fds[count++] = {keyboard, POLLIN, 0};
        const int wake = signalWakeDescriptor();
        if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
        const nfds_t shared = count;
        count += consoleSharePollFds(fds + count, kWatchPollRoom);
        const int ms = static_cast<int>(std::ceil(left * 1000.0));
        if (count == 0) {
            sleepSeconds(left);
            continue;
        }
        if (poll(fds, count, ms) < 0 && errno != EINTR) {
            sleepSeconds(left);
        }
        for (nfds_t i = shared; i < count; ++i) {
            if (fds[i].revents) {
                consoleShareService();  // a watcher's key ends the wait like a local one
                consoleWaitPoint();
                break;
            }
        }
        // A terminal that went away keeps reporting POLLHUP; fall back to sleeping.
        if (keyboard >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
            !(fds[0].revents & POLLIN)) {
            sleepSeconds(deadline - monotonicSeconds());
        }
    }
}

}  // namespace kestron::platform
