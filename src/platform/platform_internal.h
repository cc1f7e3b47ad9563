// Links between the platform modules that the other layers do not use.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestron::platform {

// clock.cpp: seconds of a clock that never jumps, for deadlines.
double monotonicSeconds();
void countWait();  // one more for waitCount()

// files.cpp: the pieces the whole-file replace (file_replace.cpp) shares.
std::string directoryPart(const std::string& path);  // up to and with the last '/'
std::string namePart(const std::string& path);
// Throws the RunTimeError for a system error on path.
[[noreturn]] void fail(int systemError, const std::string& path, int location);
// How long a lock held by another node is waited for.
constexpr double kLockWaitSeconds = 5.0;
// Takes an OFD lock (length 0: to the end), waiting a bounded time for another
// holder. Returns 0, or the errno of the last failure.
int lockRange(int handle, off_t start, off_t length, bool exclusive,
              double waitSeconds = kLockWaitSeconds);
void unlockRange(int handle, off_t start, off_t length);
// Writes all bytes at offset (pwrite), or at the end for an append description;
// returns 0 or the errno.
int writeFully(int handle, std::string_view bytes, off_t offset, bool positioned);

// system.cpp: the hang-up signals (SIGHUP, SIGTERM) and the pipe that wakes the input wait.
bool hangupSignalReceived();
int signalWakeDescriptor();   // -1 before installSignalHandlers

// keyboard.cpp: the sysop terminal's mode, handed to the shell and taken back.
int keyboardDescriptor();     // -1 when no sysop keyboard is read
bool keyboardBuffered();      // a decoded key or undecoded bytes are waiting
void keyboardSuspendRawMode();
void keyboardResumeRawMode();

// line.cpp: how long a caller's line may take no bytes before it counts as gone.
int lineSendPatienceMs();

// line_stdio.cpp: true while the caller is on standard input/output.
bool stdioLineActive();

// console_view.cpp: draws what changed on the sysop terminal; consoleActivate
// starts the drawing once the door is known to be on the sysop's terminal.
void consoleFlush();
void consoleActivate();
bool consoleOnSysopTerminal();  // attached to the sysop's terminal

}  // namespace kestron::platform
