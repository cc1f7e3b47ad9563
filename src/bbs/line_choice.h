// Who is at which end of the door, decided once from the command line: the kind
// of the caller's line, and whether the terminal the door runs in is the sysop's.
#pragma once

namespace kestron {

enum class LineKind {
    Console,  // "LOCAL": no line; the sysop plays at the terminal the door runs in
    Stdio,    // "/FD": the BBS's connection to the caller on standard input/output
    Device,   // COM n of the drop file, opened by the door; a drop file saying "local"
              // puts the caller at the sysop's terminal instead
};

struct LineChoice {
    LineKind kind = LineKind::Device;
    // The sysop's keyboard and screen exist only on a terminal of the sysop's. Never
    // on the caller's connection, whatever the drop file says of the caller.
    bool sysopTerminal = false;
};

// localSwitch: "LOCAL" on the command line; stdioSwitch: "/FD".
LineChoice chooseLine(bool localSwitch, bool stdioSwitch);

// True when the BBS hands the door the caller's connection itself, so the drop
// file's "local" marker (COM0:, a rate of 0, "LOCAL") cannot move the caller to
// the console nor make them the sysop.
bool connectionGiven(LineKind kind);

// The choice of this process, made by start-up.
extern LineChoice lineChoice;

}  // namespace kestron
