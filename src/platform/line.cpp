// The caller's line over one installed driver, the carrier-loss notification and
// the input wait that blocks on the line, the keyboard and the hang-up signals.
#include "platform/line.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

int sendPatienceMs = 299 * 1000;

std::unique_ptr<LineDriver> installed;
bool eventEnabled = false;
bool eventRaised = false;

// A UTF-8 caller: the door's CP437 is translated on this line only.
bool utf8Line = false;
Utf8Reader utf8Reader;
int decodedByte = -1;  // a translated byte not yet taken

// Takes bytes from the driver until one translates into a CP437 byte or none are left.
bool translatedWaiting() {
    while (decodedByte < 0 && installed->dataWaiting())
        decodedByte = utf8ReadByte(utf8Reader, static_cast<uint8_t>(installed->readByte()));
    return decodedByte >= 0;
}

// The event is raised only while enabled; a lost carrier found while disabled is
// found again at the next check after enabling.
void noteCarrier() {
    if (!eventEnabled || eventRaised) return;
    if (hangupSignalReceived() || (installed && installed->carrierLost())) eventRaised = true;
}

}  // namespace

void lineSetSendPatience(int seconds) { sendPatienceMs = seconds > 0 ? seconds * 1000 : 1000; }

int lineSendPatienceMs() { return sendPatienceMs; }

void lineInstall(std::unique_ptr<LineDriver> driver) {
    installed = std::move(driver);
    utf8Reader = {};
    decodedByte = -1;
}

void lineSetUtf8(bool utf8) {
    utf8Line = utf8;
    utf8Reader = {};
    decodedByte = -1;
}


void lineClose() {
    installed.reset();
}

bool lineIsOpen() { return installed != nullptr; }

bool lineIsDevice() { return installed && installed->isDevice(); }

bool lineReopen() {
    if (!installed) return false;
    if (hangupSignalReceived()) return false;
    return installed->reopen();
}

void lineSend(std::string_view bytes) {
    if (!installed) return;
    // Each driver sends nothing once it knows its carrier is gone; the check after
    // the send is the one that notices a hang-up.
    if (!hangupSignalReceived())
        installed->send(utf8Line ? std::string_view(cp437ToUtf8Line(bytes)) : bytes);
    noteCarrier();
}

bool lineDataWaiting() {
    if (!installed) return false;
    const bool waiting =
        !hangupSignalReceived() && (utf8Line ? translatedWaiting() : installed->dataWaiting());
    noteCarrier();
    return waiting;
}

int lineReadByte() {
    if (!installed) return 0;
    int byte = 0;
    if (!hangupSignalReceived()) {
        if (!utf8Line) {
            byte = installed->readByte();
        } else if (translatedWaiting()) {
            byte = decodedByte;
            decodedByte = -1;
        }
    }
    noteCarrier();
    return byte;
}

bool lineCarrierLost() {
    if (!installed) return false;
    return hangupSignalReceived() || installed->carrierLost();
}

void lineFlushInput() {
    utf8Reader = {};
    decodedByte = -1;
    if (installed) installed->flushInput();
}

void lineEnableCarrierEvent(bool enabled) { eventEnabled = enabled; }

bool lineCarrierEventRaised() {
    if (eventEnabled && hangupSignalReceived()) eventRaised = true;
    return eventRaised;
}

void lineClearCarrierEvent() { eventRaised = false; }

void waitForInput(int maxMilliseconds) {
    countWait();
    consoleWaitPoint();
    if (hangupSignalReceived()) return;
    if (keyboardBuffered()) return;
    if (installed && (installed->carrierLost() || decodedByte >= 0 || installed->dataWaiting()))
        return;
    if (maxMilliseconds <= 0) return;
    // A carrier that must be looked for is looked at from the start of every second.
    if (installed && !installed->carrierSignalled())
        maxMilliseconds = std::min(maxMilliseconds, 1001 - clockNow().millisecond);

    pollfd fds[3 + kWatchPollRoom];
    nfds_t count = 0;
    const int lineFd = installed ? installed->descriptor() : -1;
    if (lineFd >= 0) fds[count++] = {lineFd, POLLIN, 0};
    const int keyboardFd = keyboardDescriptor();
    if (keyboardFd >= 0 && keyboardFd != lineFd) fds[count++] = {keyboardFd, POLLIN, 0};
    const int wakeFd = signalWakeDescriptor();
    if (wakeFd >= 0) fds[count++] = {wakeFd, POLLIN, 0};
    const nfds_t shared = count;
    count += consoleSharePollFds(fds + count, kWatchPollRoom);
    // EINTR means a signal: the caller of the wait looks at the carrier next.
    poll(fds, count, maxMilliseconds);
    bool watchers = false;
    for (nfds_t i = 0; i < count; ++i) {
        // A sysop terminal that hung up: let the keyboard notice, so the next wait sleeps.
        if (fds[i].fd == keyboardFd && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))) keyboardPending();
        if (i >= shared && fds[i].revents) watchers = true;
    }
    if (watchers) consoleShareService();
}

}  // namespace kestron::platform
