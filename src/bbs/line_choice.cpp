#include "bbs/line_choice.h"

namespace kestron {

LineChoice lineChoice;

LineChoice chooseLine(bool localSwitch, bool stdioSwitch) {
    if (localSwitch) return {LineKind::Console, true};
    if (stdioSwitch) return {LineKind::Stdio, false};
    // The door opens the serial device itself: standard input/output is the
    // terminal of the sysop who started it.
    return {LineKind::Device, true};
}

bool connectionGiven(LineKind kind) { return kind == LineKind::Stdio; }

}  // namespace kestron
