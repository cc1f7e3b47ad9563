// The caller's line: the BBS's connection on standard input/output, a serial
// device, and (later) a socket, behind one set of operations.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace kestron::platform {

class LineDriver {
public:
    virtual ~LineDriver() = default;
    virtual void send(std::string_view bytes) = 0;   // stops early when the carrier is lost
    virtual bool dataWaiting() = 0;
    virtual int readByte() = 0;                      // 0..255; 0 when none waiting
    virtual bool carrierLost() = 0;
    virtual void flushInput() = 0;
    virtual int descriptor() const { return -1; }   // what the input wait blocks on; -1 none
    virtual bool reopen() { return !carrierLost(); } // idle re-open; false when the line is gone
};

// Opens the BBS connection on standard input/output. False when unusable.
bool lineOpenStdio();
// Opens COM n: /dev/ttyS(n-1), or the device named by KESTRON_COMn. False when it fails.
bool lineOpenDevice(int comPort);
std::string lineDevicePath(int comPort);  // the device COM n names
// Installs a driver directly (sockets later; tests).
void lineInstall(std::unique_ptr<LineDriver> driver);
void lineClose();
bool lineIsOpen();

// The idle re-open: a device is closed and opened again without hanging up; the
// standard input/output connection is kept as it is.
bool lineReopen();

// How long sending waits for a line that takes no bytes (XOFF, CTS low, a full
// connection) before the carrier counts as lost; the keyboard time-out's default
// until the game's settings give theirs.
void lineSetSendPatience(int seconds);

void lineSend(std::string_view bytes);
bool lineDataWaiting();
int lineReadByte();
bool lineCarrierLost();   // false when no line is open
void lineFlushInput();

// The carrier-loss notification: raised while sending or checking for data when
// the carrier is found gone (and by SIGHUP/SIGTERM), only while enabled.
void lineEnableCarrierEvent(bool enabled);
bool lineCarrierEventRaised();   // true once raised, until cleared
void lineClearCarrierEvent();

// Blocks until a caller byte or a local key is waiting, or the time passes. No spinning.
void waitForInput(int maxMilliseconds);

}  // namespace kestron::platform
