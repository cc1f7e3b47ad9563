// The one trap at the top of the door: every ending, requested or not, is
// carried out here.
#pragma once
#include <functional>

namespace kestron {

// Runs the visit and whatever ending it reaches: the end of the visit, the exit,
// the error handler. Returns the exit code (0).
int runTrapped(const std::function<void()>& visit);
// Closes every file the game keeps open during a visit.
void closeOpenFiles();

}  // namespace kestron
