// Links between the platform modules that the other layers do not use.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

struct pollfd;
struct termios;

namespace kestron::platform {

// clock.cpp: seconds of a clock that never jumps, for deadlines.
double monotonicSeconds();
void countWait();  // one more for waitCount()

// files.cpp: the pieces the whole-file replace, the lock files and the directory
// search (file_replace.cpp, lock_file.cpp, file_search.cpp) share.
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
// A lock another node held for the whole wait: logged (a wait that gave up is
// what a sysop looks for when nodes hang), then thrown as permission denied.
[[noreturn]] void lockWaitGaveUp(const std::string& path, int location);
// Writes all bytes at offset (pwrite), or at the end for an append description;
// returns 0 or the errno.
int writeFully(int handle, std::string_view bytes, off_t offset, bool positioned);

// system.cpp: runs $SHELL (else /bin/sh) on the terminal of standard input and
// waits for it; a hang-up signal ends it.
bool runInteractiveShell();

// keyboard.cpp: the terminal mode in which every key reaches the program.
void makeRawMode(termios& mode);

// system.cpp: the hang-up signals (SIGHUP, SIGTERM) and the pipe that wakes the input wait.
bool hangupSignalReceived();
int signalWakeDescriptor();   // -1 before installSignalHandlers

// keyboard.cpp: the sysop terminal's mode, handed to the shell and taken back.
int keyboardDescriptor();     // -1 when no sysop keyboard is read
bool keyboardBuffered();      // a decoded key or undecoded bytes are waiting
size_t keyboardQueued();      // decoded keys waiting to be read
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
// Where the door waits: the sysop terminal and the watchers are drawn up to date.
void consoleWaitPoint();

// console_share.cpp: the node's socket for watchers, served from the door's waits.
// Adds the listening socket and the watchers to a wait's poll set (returns how many).
constexpr size_t kWatchPollRoom = 17;  // the listening socket and up to 16 watchers
size_t consoleSharePollFds(pollfd* fds, size_t room);
void consoleShareService();  // after such a wait: new watchers, their keys, pending output
void consoleShareFlush();    // changed cells to every watcher
void consoleShareBeep();
// F5 from a watcher: its `kestron watch` runs the shell; returns when it ended.
bool consoleShareRunShell();

}  // namespace kestron::platform
