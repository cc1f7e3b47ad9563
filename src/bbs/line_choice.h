// Who is at which end of the door, decided once at start-up: the kind of the
// caller's line, and whether the terminal the door runs in is the sysop's; the
// door's own line switches; and the opening of the line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/line.h"

namespace kestron {

enum class LineKind {
    Console,  // "LOCAL": no line; the sysop plays at the terminal the door runs in
    Stdio,    // "/FD", or DOOR32.SYS without a socket: the caller on standard input/output
    Device,   // COM n of the drop file, opened by the door; a drop file saying "local"
              // puts the caller at the sysop's terminal instead
    Socket,   // a socket the BBS handed over, named on DOOR32.SYS line 2
    Connect,  // --connect: a connection the door makes to a port the BBS listens on
};

// "standard input/output", "inherited socket", ...: for the logs.
const char* lineKindName(LineKind kind);

struct LineChoice {
    LineKind kind = LineKind::Device;
    // The sysop's keyboard and screen exist only on a terminal of the sysop's. Never
    // on the caller's connection, whatever the drop file says of the caller.
    bool sysopTerminal = false;
    std::string why;  // for the system log
};

// The door's long switches: --connect PORT or HOST:PORT, --utf8, --cp437, and
// --telnet / --raw for what a socket line carries.
struct LineSwitches {
    enum class Telnet { Unsaid, Telnet, Raw };
    Telnet telnet = Telnet::Unsaid;
    bool connect = false;
    std::string host;          // empty: the loopback address
    int port = 0;
    std::string connectError;  // a --connect that names no usable port
};
extern LineSwitches lineSwitches;

// Takes the long switches out of the arguments (so that a host name such as
// localhost never reads as LOCAL); --utf8 and --cp437 set callerInfo.characterSet.
// Returns the remaining arguments.
std::vector<std::string> takeLineSwitches(const std::vector<std::string>& arguments);

// localSwitch: "LOCAL"; stdioSwitch: "/FD"; connectSwitch: --connect; door32Handle:
// for a DOOR32.SYS drop file, the number on its line 2 (a handle on it that is an
// open socket of the door makes the socket the line, unless "/FD" says standard
// input/output: a BBS may relay that socket to the door's standard input itself).
LineChoice chooseLine(bool localSwitch, bool stdioSwitch, bool connectSwitch = false,
                      std::optional<int> door32Handle = std::nullopt);

// True when the BBS hands the door the caller's connection itself, so the drop
// file's "local" marker (COM0:, a rate of 0, "LOCAL") cannot move the caller to
// the console nor make them the sysop.
bool connectionGiven(LineKind kind);

// What a socket line carries, with why (for the system log). An inherited socket
// goes by the BBS that DOOR32.SYS line 4 names: Synchronet hands over a
// pass-through socket of its own (raw), WWIV the caller's telnet connection, any
// other BBS gets telnet commands taken out of the input and nothing else. A port
// the BBS listens on is raw. --telnet and --raw say it for any socket line.
platform::SocketTelnet socketTelnet(LineKind kind, LineSwitches::Telnet forced,
                                    const std::string& door32Line4, std::string& why);

// The choice of this process, made by start-up.
extern LineChoice lineChoice;

// Opens the line of lineChoice and writes to the system log which kind it is and
// why. Without a line: a message on the local screen and the exit "N".
void openCallerLine();

}  // namespace kestron
