// Links between the platform modules that the other layers do not use.
#pragma once

namespace kestron::platform {

// clock.cpp: seconds of a clock that never jumps, for deadlines.
double monotonicSeconds();

// system.cpp: the hang-up signals (SIGHUP, SIGTERM) and the pipe that wakes the input wait.
bool hangupSignalReceived();
int signalWakeDescriptor();   // -1 before installSignalHandlers

// keyboard.cpp: the sysop terminal's mode, handed to the shell and taken back.
int keyboardDescriptor();     // -1 when no sysop keyboard is read
bool keyboardBuffered();      // a decoded key or undecoded bytes are waiting
void keyboardSuspendRawMode();
void keyboardResumeRawMode();

// line_stdio.cpp: true while the caller is on standard input/output.
bool stdioLineActive();

// console_view.cpp: draws what changed on the sysop terminal; consoleActivate
// starts the drawing once the door is known to be on the sysop's terminal.
void consoleFlush();
void consoleActivate();
void consoleLineIsDevice();     // line_device.cpp: the terminal is the sysop's after all
bool consoleOnSysopTerminal();  // attached and not waiting to learn whose it is

}  // namespace kestron::platform
