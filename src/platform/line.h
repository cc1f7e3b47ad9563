// The caller's line: the BBS's connection on standard input/output, a serial
// device, or a socket, behind one set of operations.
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
    // False where a lost carrier must be looked for (a device's DCD is read, not
    // signalled): the input wait then wakes every second.
    virtual bool carrierSignalled() const { return true; }
    virtual bool isDevice() const { return false; }  // a serial device: the terminal is the sysop's
};

// Opens the BBS connection on standard input/output. False when unusable.
bool lineOpenStdio();
// Opens COM n: /dev/ttyS(n-1), or the device named by KESTRON_COMn. False when it fails.
bool lineOpenDevice(int comPort);
std::string lineDevicePath(int comPort);  // the device COM n names
// True when fd is an open, connected stream socket of this process (asked of the
// kernel: a number in a drop file proves nothing by itself).
bool descriptorIsSocket(int fd);
// How telnet stands on a socket line.
enum class SocketTelnet {
    Raw,      // no telnet: every byte as it is, both ways (a BBS's pass-through socket,
              // a port the BBS listens on for the door)
    Callers,  // the caller's own telnet connection, negotiated by the BBS: commands taken
              // out of the input, requests refused, 255 doubled; the door asks nothing
    Input,    // commands taken out of the input; nothing sent, 255 not doubled
};
// Takes an inherited socket as the line. The BBS keeps the socket: the door never
// closes it, and what the door changes on it is put back when the line closes.
// False when fd is no connected socket.
bool lineOpenSocket(int fd, SocketTelnet telnet);
// Connects to the port the BBS listens on for the door.
// host empty: the loopback address. On failure false, and error says why.
bool lineConnect(const std::string& host, int port, SocketTelnet telnet, std::string& error);
// Installs a driver directly (tests).
void lineInstall(std::unique_ptr<LineDriver> driver);
void lineClose();
bool lineIsOpen();
bool lineIsDevice();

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

// A UTF-8 caller: what the door sends in CP437 reaches the caller in UTF-8 and what
// the caller types comes back as CP437. Off (CP437 both ways) until set.
void lineSetUtf8(bool utf8);

// The carrier-loss notification: raised while sending or checking for data when
// the carrier is found gone (and by SIGHUP/SIGTERM), only while enabled.
void lineEnableCarrierEvent(bool enabled);
bool lineCarrierEventRaised();   // true once raised, until cleared
void lineClearCarrierEvent();

// Blocks until a caller byte or a local key is waiting, or the time passes. No spinning.
void waitForInput(int maxMilliseconds);

}  // namespace kestron::platform
