/*
 * Holds one flag, initially false, reached only through this getter and setter.
 */
#include "state/exit_running.h"

namespace kestron {

namespace {
bool exitUnderWay = false;
}

bool exitRunning() { return exitUnderWay; }
void setExitRunning(bool running) { exitUnderWay = running; }

}  // namespace kestron
