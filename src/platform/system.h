// Operating-system services: the version check, the sysop's shell, signals.
#pragma once
#include <cstdint>
#include <string>

namespace kestron::platform {

int systemMajorVersion();   // always passes the door's version check here

// Runs the sysop's interactive shell ($SHELL, else /bin/sh) on the sysop terminal
// and waits for it. False (nothing run) when no sysop terminal is attached.
bool runSysopShell();
// Someone can be given a shell: the sysop terminal, or a watcher holding the keyboard.
bool sysopShellAvailable();

// Ignores SIGPIPE; SIGHUP and SIGTERM raise the carrier-loss notification.
void installSignalHandlers();

std::string environmentValue(const std::string& name);  // "" when unset

// 32 bits from the system's entropy (getrandom).
uint32_t systemRandomSeed();

}  // namespace kestron::platform
