// Whether the door's exit is under way: the exit runs to its end, and what the
// clock or the line notices meanwhile (a time-out, a carrier loss) is ignored.
#pragma once

namespace kestron {

bool exitRunning();
void setExitRunning(bool running);

}  // namespace kestron
