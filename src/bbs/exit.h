// The exit: farewell, drop-file write-back, error-log line, release of the line.
#pragma once
#include <string>

namespace kestron {

// Runs the exit sequence once and returns the program's exit code (0).
int exitDoor(const std::string& mode);

}  // namespace kestron
