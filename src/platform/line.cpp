// The caller's line over one installed driver, the carrier-loss notification and
// the input wait that blocks on the line, the keyboard and the hang-up signals.
#include "platform/line.h"

#include <cerrno>
#include <poll.h>

#include "platform/keyboard.h"
#include "platform/platform_internal.h"

namespace kestron::platform {

namespace {

int sendPatienceMs = 299 * 1000;

std::unique_ptr<LineDriver> installed;
bool eventEnabled = false;
bool eventRaised = false;

// The event is raised only while enabled; a lost carrier found while disabled is
// found again at the next check after enabling.
void noteCarrier() {
    if (!eventEnabled || eventRaised) return;
    if (hangupSignalReceived() || (installed && installed->carrierLost())) eventRaised = true;
}

}  // namespace

void lineSetSendPatience(int seconds) { sendPatienceMs = seconds > 0 ? seconds * 1000 : 1000; }

int lineSendPatienceMs() { return sendPatienceMs; }

void lineInstall(std::unique_ptr<LineDriver> driver) { installed = std::move(driver); }

void lineClose() {
    installed.reset();
}

bool lineIsOpen() { return installed != nullptr; }

bool lineReopen() {
    if (!installed) return false;
    if (hangupSignalReceived()) return false;
    return installed->reopen();
}

void lineSend(std::string_view bytes) {
    if (!installed) return;
    // Each driver sends nothing once it knows its carrier is gone; the check after
    // the send is the one that notices a hang-up.
    if (!hangupSignalReceived()) installed->send(bytes);
    noteCarrier();
}

bool lineDataWaiting() {
    if (!installed) return false;
    const bool waiting = !hangupSignalReceived() && installed->dataWaiting();
    noteCarrier();
    return waiting;
}

int lineReadByte() {
    if (!installed) return 0;
    int byte = 0;
    if (!hangupSignalReceived()) byte = installed->readByte();
    noteCarrier();
    return byte;
}

bool lineCarrierLost() {
    if (!installed) return false;
    return hangupSignalReceived() || installed->carrierLost();
}

void lineFlushInput() {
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
    consoleActivate();
    consoleFlush();
    if (hangupSignalReceived()) return;
    if (keyboardBuffered()) return;
    if (installed && (installed->carrierLost() || installed->dataWaiting())) return;
    if (maxMilliseconds <= 0) return;

    pollfd fds[3];
    nfds_t count = 0;
    const int lineFd = installed ? installed->descriptor() : -1;
    if (lineFd >= 0) fds[count++] = {lineFd, POLLIN, 0};
    const int keyboardFd = keyboardDescriptor();
    if (keyboardFd >= 0 && keyboardFd != lineFd) fds[count++] = {keyboardFd, POLLIN, 0};
    const int wakeFd = signalWakeDescriptor();
    if (wakeFd >= 0) fds[count++] = {wakeFd, POLLIN, 0};
    // EINTR means a signal: the caller of the wait looks at the carrier next.
    poll(fds, count, maxMilliseconds);
    for (nfds_t i = 0; i < count; ++i) {
        // A sysop terminal that hung up: let the keyboard notice, so the next wait sleeps.
        if (fds[i].fd == keyboardFd && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))) keyboardPending();
    }
}

}  // namespace kestron::platform
