/*
 * Decides how the door reaches its caller and opens that line. takeLineSwitches strips the line
 * switches from the arguments into lineSwitches, and chooseLine ranks the possible lines and
 * returns one with its reason. openCallerLine works from the shared lineChoice and lineSwitches,
 * so both must be set before it runs; for sockets and connections it asks socketTelnet how to
 * treat telnet commands. A line that cannot be opened ends in noLine, which logs the cause, shows
 * a message and throws ExitRequest.
 */
#include "bbs/line_choice.h"

#include "bbs/getsys/getsys.h"
#include "bbs/local_text.h"
#include "platform/line.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "text/text_case.h"

namespace kestron {

LineChoice lineChoice;
LineSwitches lineSwitches;

namespace {

// PORT, HOST:PORT or [IPv6]:PORT.
void takeConnectTarget(const std::string& target) {
    // A bad target is not reported here: connectError holds the message until openCallerLine,
    // which ends the door with it.
    LineSwitches& s = lineSwitches;
    s.connect = true;
    std::string port = target;
    // The last colon splits host from port, so an IPv6 address keeps its own: "[::1]:2323" gives
    // host "::1" and port 2323. Without a colon the whole target is the port and the host stays
    // empty.
    const std::size_t colon = target.rfind(':');
    if (colon != std::string::npos) {
        s.host = target.substr(0, colon);
        port = target.substr(colon + 1);
        if (s.host.size() >= 2 && s.host.front() == '[' && s.host.back() == ']')
            s.host = s.host.substr(1, s.host.size() - 2);
    }
    // Five digits at most keep std::stoi from overflowing; 99999 passes here and fails the range
    // test below. A sign, a blank or an empty port becomes 0 and fails there too.
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) digits = digits && c >= '0' && c <= '9';
    s.port = digits ? std::stoi(port) : 0;
    if (s.port < 1 || s.port > 65535) {
        s.port = 0;
        s.connectError = "--connect needs PORT or HOST:PORT, not '" + target + "'";
    }
}

// Callers go on as if the line were open once their test passes, so this must not return. The log
// gets the detailed cause, the screen the short message.
[[noreturn]] void noLine(const std::string& message, const std::string& why) {
    platform::logEvent(platform::LogLevel::Error, why);
    // Centres the message on 80 columns: 30 characters start at column 25. The length test also
    // keeps the unsigned subtraction from wrapping on a long message.
    const int column = message.size() < 78 ? static_cast<int>(80 - message.size()) / 2 : 1;
    localTextAt(10, column, message, 12, 0, true);
    localWait(5, false);
    throw ExitRequest{"N"};
}


}  // namespace

const char* lineKindName(LineKind kind) {
    switch (kind) {
    case LineKind::Console: return "none (local)";
    case LineKind::Stdio: return "standard input/output";
    case LineKind::Device: return "serial device";
    case LineKind::Socket: return "inherited socket";
    case LineKind::Connect: return "connection to the BBS";
    }
    return "";
}

// Starts from fresh switches on each call and returns the arguments it does not know, in their
// order and spelling. Where two switches contradict each other, the later one wins.
std::vector<std::string> takeLineSwitches(const std::vector<std::string>& arguments) {
    lineSwitches = LineSwitches{};
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Only this copy is in lower case; targets and unknown arguments are taken from the
        // original.
        const std::string word = lowerCase(arguments[i]);
        if (word == "--utf8") {
            callerInfo.characterSet = CallerInfo::CharacterSet::Utf8;
        } else if (word == "--cp437") {
            callerInfo.characterSet = CallerInfo::CharacterSet::Cp437;
        } else if (word == "--telnet") {
            lineSwitches.telnet = LineSwitches::Telnet::Telnet;
        } else if (word == "--raw") {
            lineSwitches.telnet = LineSwitches::Telnet::Raw;
        } else if (word.rfind("--connect=", 0) == 0) {
            // 10 is the length of "--connect=".
            takeConnectTarget(arguments[i].substr(10));
        } else if (word == "--connect") {
            // A switch that follows is none of its target.
            const bool target = i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                                arguments[i + 1][0] != '-' && arguments[i + 1][0] != '/';
            // Taking the target moves i past it, so it does not land in rest. With "--connect
            // --raw" the target is empty, which sets connectError, and --raw is still read as a
            // switch.
            takeConnectTarget(target ? arguments[++i] : std::string());
        } else {
            rest.push_back(arguments[i]);
        }
    }
    return rest;
}

// The order of the tests is the priority: local, then --connect, then standard input/output, then
// the DOOR32.SYS handle, and the COM port when nothing else applies. The result is only returned;
// lineChoice is not touched here.
LineChoice chooseLine(bool localSwitch, bool stdioSwitch, bool connectSwitch,
                      std::optional<int> door32Handle) {
    if (localSwitch) return {LineKind::Console, true, "LOCAL"};
    // On a socket line the terminal the door was started in (if any) is the BBS's
    // own; the sysop watches the door through a watcher instead.
    if (connectSwitch) return {LineKind::Connect, false, "--connect"};
    if (stdioSwitch) return {LineKind::Stdio, false, "/FD"};
    if (door32Handle) {
        const std::string handle = std::to_string(*door32Handle);
        if (platform::descriptorIsSocket(*door32Handle))
            return {LineKind::Socket, false, "DOOR32.SYS line 2 names socket " + handle};
        // A handle that is no socket falls back to standard input/output instead of ending the
        // door.
        return {LineKind::Stdio, false,
                "DOOR32.SYS line 2 (" + handle + ") is no open socket of the door"};
    }
    // The door opens the serial device itself: standard input/output is the
    // terminal of the sysop who started it.
    return {LineKind::Device, true, "the drop file's COM port"};
}

platform::SocketTelnet socketTelnet(LineKind kind, LineSwitches::Telnet forced,
                                    const std::string& door32Line4, std::string& why) {
    using platform::SocketTelnet;
    // The user's switch outranks everything known about the BBS. Each path fills why, which
    // openCallerLine puts in its log line.
    if (forced == LineSwitches::Telnet::Telnet) {
        why = "telnet (--telnet)";
        return SocketTelnet::Callers;
    }
    if (forced == LineSwitches::Telnet::Raw) {
        why = "raw (--raw)";
        return SocketTelnet::Raw;
    }
    // Tested before the BBS names, so those matter only for the other kinds of line.
    if (kind == LineKind::Connect) {
        why = "raw";
        return SocketTelnet::Raw;
    }
    if (door32BbsIs(door32Line4, "Synchronet")) {
        why = "raw (Synchronet's pass-through socket)";
        return SocketTelnet::Raw;
    }
    if (door32BbsIs(door32Line4, "WWIV")) {
        why = "telnet (WWIV hands over the caller's connection)";
        return SocketTelnet::Callers;
    }
    why = "telnet commands taken out of the input";
    return SocketTelnet::Input;
}

bool connectionGiven(LineKind kind) {
    return kind == LineKind::Stdio || kind == LineKind::Socket || kind == LineKind::Connect;
}

void openCallerLine() {
    CallerInfo& c = callerInfo;
    const LineSwitches& s = lineSwitches;
    std::string detail;
    switch (lineChoice.kind) {
    // Local mode has nothing to open and writes no log line.
    case LineKind::Console: return;
    case LineKind::Connect: {
        // Has to come before the connection attempt, since a bad target leaves port 0.
        if (!s.connectError.empty()) noLine("Unable to connect to the BBS!", s.connectError);
        const std::string target =
            (s.host.empty() ? std::string("loopback") : s.host) + ":" + std::to_string(s.port);
        std::string error, why;
        const platform::SocketTelnet telnet = socketTelnet(LineKind::Connect, s.telnet, "", why);
        if (!platform::lineConnect(s.host, s.port, telnet, error))
            noLine("Unable to connect to the BBS!", "--connect " + target + ": " + error);
        detail = target + ", " + why;
        break;
    }
    case LineKind::Socket: {
        std::string why;
        const platform::SocketTelnet telnet = socketTelnet(LineKind::Socket, s.telnet, c.dropBbsName, why);
        if (!platform::lineOpenSocket(c.commHandle, telnet))
            noLine("No connection to the caller!",
                   "DOOR32.SYS socket " + std::to_string(c.commHandle) + " could not be used");
        detail = why;
        break;
    }
    case LineKind::Stdio:
        // One failure, two messages: the drop file type decides which the sysop sees.
        if (!platform::lineOpenStdio())
            noLine(c.dropFileType == kDoor32SysType ? "No connection to the caller!"
                                        : "Fossil driver not initialized!",
                   lineChoice.why + ": standard input/output unusable");
        break;
    case LineKind::Device:
        if (!platform::lineOpenDevice(c.comPort))
            noLine("Unable to open COM" + std::to_string(c.comPort) + "!",
                   "Unable to open COM" + std::to_string(c.comPort) + "! (" +
                       platform::lineDevicePath(c.comPort) + ")");
        detail = "COM" + std::to_string(c.comPort);
        break;
    }
    // Reached only with an open line, for example "caller's line: connection to the BBS
    // loopback:2323, raw (--connect)".
    platform::logToSystem(platform::LogLevel::Info,
                          std::string("caller's line: ") + lineKindName(lineChoice.kind) +
                              (detail.empty() ? "" : " " + detail) + " (" + lineChoice.why + ")");
}

}  // namespace kestron
