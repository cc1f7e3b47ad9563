#include "bbs/startup.h"

#include <optional>

#include "bbs/drop_file_formats.h"
#include "bbs/error_handler.h"
#include "bbs/getsys/getsys.h"
#include "bbs/line_choice.h"
#include "bbs/local_text.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/console_share.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "platform/system.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/terminal_state.h"
#include "terminal/slow_line.h"
#include "terminal/sysop_console.h"
#include "terminal/timekeeping.h"

namespace kestron {

std::string commandLine;

namespace {

// Location of failures while start-up reads the door configuration file.
constexpr int kConfigurationLocation = 1;

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += ' ';
        line += arguments[i];
    }
    return trimLeft(line);
}

// The switches are looked for after the configuration path only: on this system
// "/" separates directories and /usr/local is a common place for a door, so a path
// must not turn on "/FD", an interrupt line or local mode by itself.
std::string pathWordOf(const std::string& line) {
    return trimBlanks(line.substr(0, line.find(' ')));
}

std::string switchesOf(const std::string& line) {
    std::size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : upperCase(line.substr(blank + 1));
}

void applySwitches(const std::string& switches) {
    CallerInfo& c = callerInfo;
    if (switches.find('/') != std::string::npos || switches.find('*') != std::string::npos) {
        if (switches.find("%IRQ%") != std::string::npos) {
            c.irqNumber = toInt(numberValue(platform::environmentValue("IRQ")));
        } else {
            std::size_t slash = switches.find('/');
            std::string digits = slash == std::string::npos ? trimBlanks(switches).substr(0, 2)
                                                            : switches.substr(slash + 1, 2);
            c.irqNumber = toInt(numberValue(digits));
        }
    }
    if (switches.find("/FD") != std::string::npos) c.useFossil = true;
}

// %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%, each at its first occurrence,
// in any case.
std::string expandReferences(std::string path) {
    static const char* const kNames[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
    for (const char* name : kNames) {
        std::string reference = std::string("%") + name + "%";
        std::size_t at = upperCase(path).find(reference);
        if (at != std::string::npos)
            path.replace(at, reference.size(), platform::environmentValue(name));
    }
    return path;
}

// When the configuration names a DOOR32.SYS: the number on its line 2, read ahead
// because it decides whose the terminal is before anything is drawn. A file that
// cannot be read gives -1 (the reader reports it in its turn).
std::optional<int> door32HandleAhead(const std::string& configurationPath) {
    if (!platform::fileExists(configurationPath)) return std::nullopt;
    const std::vector<std::string> lines =
        splitLines(platform::fileReadAll(configurationPath, kConfigurationLocation));
    if (lines.empty()) return std::nullopt;
    const std::string dropPath = dropFilePathOf(lines[0]);
    if (dropFileTypeOf(dropPath) != kDoor32SysType) return std::nullopt;
    const std::string found = platform::fileResolveCase(dropPath);
    if (found.empty() || !platform::fileExists(found)) return -1;
    const std::vector<std::string> door32 = splitLines(platform::fileReadAll(found, kDoor32SysReader));
    return door32.size() < 2 ? -1 : toInt(numberValue(door32[1]));
}

void setLocalModeValues() {
    CallerInfo& c = callerInfo;
    c.userName = "SysOp";
    c.firstName = "SysOp";
    c.minutesLeft = 999;
    c.timesOn = 1;
    c.bbsName = "Local";
    c.comPort = 1;
    c.isSysop = true;
    c.localMode = true;
    c.screenDisplay = true;
    c.ansiActive = true;
    c.colorAllowed = true;
    c.nodeNumber = 1;
    c.logonTime = clockTimeHHMM();
    c.logonMinute = minuteOfTime(c.logonTime);
    c.lastCallDate = clockDateMMDDYY("");
    c.baudRate = "LOCAL";
    c.lockedRate = "LOCAL";
}

// Local mode reads no drop file, but the game still takes its settings from the
// named configuration file when there is one, after the BBS lines.
void openLocalConfiguration(const std::string& path) {
    if (path.empty() || !platform::fileExists(path)) return;
    std::vector<std::string> lines =
        splitLines(platform::fileReadAll(path, kConfigurationLocation));
    if (lines.size() < 4) return;
    const DropFileFormat* format = dropFileFormatOf(trimBlanks(lines[0]));
    std::size_t skip = format ? static_cast<std::size_t>(format->bbsLines) : 4;
    if (skip > lines.size()) skip = lines.size();
    openConfigurationLines(std::vector<std::string>(lines.begin() + static_cast<long>(skip),
                                                    lines.end()),
                           path, static_cast<int>(skip) + 1);
}

// A first word that could be a switch of the door's own ("/FD", "/5", "*", "/%IRQ%").
bool looksLikeSwitch(const std::string& word) {
    const std::string upper = upperCase(word);
    if (upper == "/FD" || upper.find("%IRQ%") != std::string::npos) return true;
    if (upper.empty() || (upper[0] != '/' && upper[0] != '*')) return false;
    if (upper.size() > 3) return false;
    for (std::size_t i = 1; i < upper.size(); ++i)
        if (upper[i] < '0' || upper[i] > '9') return false;
    return true;
}

void logStartUpError(const std::string& message) {
    platform::logEvent(platform::LogLevel::Error, message);
}

[[noreturn]] void noConfigurationPath() {
    logStartUpError("No Configuration file has been specified! (see kestron --help)");
    platform::consoleBeep();
    localErrorBanner();
    localTextAt(20, 20, "No Configuration file has been specified!", 7, 0);
    localWait(3, false);
    throw ProgramEnd{};
}

[[noreturn]] void unknownDropFile(const std::string& configurationPath) {
    logStartUpError("Configuration error! Line 1 of " + configurationPath + " names '" +
                    dropFileOpenPath + "', which is none of " + dropFileNameList(" or "));
    platform::consoleBeep();
    localText("\r\nConfiguration error!  You must specify the path to one of the following:\r\n" +
              configurationErrorList());
    localWait(3, false);
    tellCallerDoorCannotStart();
    throw ProgramEnd{};
}

// A file without a port or a node (GTUSER.BBS): configuration lines 5 and 6 give them.
void readPortAndNodeLines(std::vector<std::string>& lines, std::size_t& next) {
    CallerInfo& c = callerInfo;
    if (next < lines.size()) {
        c.comPortText = lines[next];
        c.comPort = portNumber(c.comPortText);
        ++next;
    }
    if (next < lines.size()) {
        c.nodeNumber = toInt(numberValue(lines[next]));
        ++next;
    }
    if (c.comPort < 1) c.comPort = 1;
    if (c.nodeNumber < 1) c.nodeNumber = 1;
}

void runReader(std::vector<std::string>& lines, std::size_t& next, const std::string& configurationPath) {
    const DropFileFormat* format = dropFileFormatOf(callerInfo.dropFilePath);
    if (!format) unknownDropFile(configurationPath);
    if (format->bbsLines > 4) readPortAndNodeLines(lines, next);
    format->read();
}

void readConfigurationAndDropFile(const std::string& path) {
    setConfigurationFilePath(path);
    if (!platform::fileExists(path))
        throw RunTimeError(kFileNotFound, kConfigurationLocation,
                           "configuration file " + platform::absolutePath(path) + " does not exist");
    std::vector<std::string> lines =
        splitLines(platform::fileReadAll(path, kConfigurationLocation));
    if (lines.size() < 4)
        throw RunTimeError(kInputPastEnd, kConfigurationLocation,
                           "configuration file " + path + " has " + std::to_string(lines.size()) +
                               " of its first 4 lines");

    CallerInfo& c = callerInfo;
    const std::string dropPath = dropFilePathOf(lines[0]);
    dropFileOpenPath = dropPath;
    c.dropFilePath = upperCase(dropPath);
    c.bbsName = trimBlanks(lines[1]);
    c.sysopFirstName = trimBlanks(lines[2]);
    c.sysopLastName = trimBlanks(lines[3]);
    c.sysopName = c.sysopFirstName + " " + c.sysopLastName;

    std::size_t next = 4;
    runReader(lines, next, path);
    openConfigurationLines(std::vector<std::string>(lines.begin() + static_cast<long>(next),
                                                    lines.end()),
                           path, static_cast<int>(next) + 1);
}

void openLine() {
    openCallerLine();
    platform::lineEnableCarrierEvent(true);
    // The caller has standard input/output (or a socket): the sysop's console is
    // offered to `kestron watch` instead. Without it the door still plays.
    std::string problem;
    if (!platform::lineIsDevice() && platform::consoleShareOpen(callerInfo.nodeNumber, problem))
        drawStatusLine();  // which also tells the watchers' list who is on the node
}

// The caller's name for the door's log: drop files are CP437, the log is read
// on a UTF-8 terminal.
std::string utf8Text(const std::string& cp437) {
    std::string out;
    for (const char ch : cp437) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 128) out += ch;
        else platform::appendUtf8(out, platform::cp437ToUnicode(byte));
    }
    return out;
}

void logVisitStart() {
    const CallerInfo& c = callerInfo;
    std::string drop = "no drop file (local)";
    if (dropFileText.read) {
        const std::string& path = dropFileText.path;
        drop = "drop file " + path + " (" + upperCase(path.substr(path.rfind('/') + 1)) + ")";
    }
    platform::logToSystem(platform::LogLevel::Info,
                          "visit starts: " + drop + ", line " + lineKindName(lineChoice.kind) +
                              ", " + std::to_string(c.minutesLeftNow) + " minutes left");
}

bool localWordGiven() {
    return switchesOf(commandLine).find("LOCAL") != std::string::npos ||
           upperCase(pathWordOf(commandLine)) == "LOCAL";
}

}  // namespace

std::string dropFilePathOf(const std::string& line) {
    // DOS habits: a backslash in the drop-file path separates directories.
    std::string path = expandReferences(trimBlanks(line));
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

// With "/FD" standard input/output is the caller's connection: a "LOCAL" beside it
// (a stray word, a path holding it) must not make that connection the sysop's
// terminal, with its keyboard of sysop keys.
bool startedLocal() {
    return localWordGiven() && switchesOf(commandLine).find("/FD") == std::string::npos;
}

void startUp(const std::vector<std::string>& arguments) {
    CallerInfo& c = callerInfo;
    dropFileText = DropFileText{};
    dropFileOpenPath.clear();
    closeConfiguration();

    if (platform::systemMajorVersion() < 3) {
        platform::consoleBeep();
        localText("\r\nThis program requires the use of DOS 3.x and above!!\r\n");
        platform::consoleBeep();
        localWait(3, false);
        throw ExitRequest{"N"};
    }

    c.timeAdjustment = 0;
    c.doorStartMinute = clockMinuteOfDay();
    terminalState.lastKeySecond = secondsOfDay();
    terminalState.cursorRow = 1;
    terminalState.cursorColumn = 1;
    forgetCallerScreen();  // nothing is known yet of what the caller's screen shows

    commandLine = joinArguments(takeLineSwitches(arguments));
    const std::string configurationPath = pathWordOf(commandLine);
    applySwitches(switchesOf(commandLine));
    const bool local = startedLocal();
    if (!local && localWordGiven())
        platform::logEvent(platform::LogLevel::Warning,
                           "LOCAL is not taken with /FD: standard input/output is the caller's line");
    lineChoice = chooseLine(local, c.useFossil, lineSwitches.connect,
                            local ? std::nullopt : door32HandleAhead(configurationPath));
    if (lineChoice.kind == LineKind::Stdio) c.useFossil = true;  // DOOR32.SYS without a socket implies /FD
    // A BBS that hands over a socket may have put it on standard error too.
    platform::logSetStdioIsCallers(lineChoice.kind == LineKind::Stdio || lineChoice.kind == LineKind::Socket);
    platform::consoleTerminalIsSysops(lineChoice.sysopTerminal);

    if (lineChoice.kind == LineKind::Console) {
        setLocalModeValues();
        openLocalConfiguration(configurationPath);
    } else {
        if (configurationPath.empty()) noConfigurationPath();
        if (!looksLikeSwitch(configurationPath) && !platform::fileExists(configurationPath))
            platform::logEvent(platform::LogLevel::Warning,
                               "'" + configurationPath +
                                   "' is no configuration file, switch or command (see kestron --help)");
        readConfigurationAndDropFile(configurationPath);
    }

    if (c.firstName.empty()) {
        std::size_t space = c.userName.find(' ');
        if (space != std::string::npos) c.firstName = c.userName.substr(0, space);
    }
    // A drop file's "local" marker stays in the caller record for the write-back, but
    // on a connection the BBS handed over the caller is remote all the same.
    c.localMode = c.baudRate == "LOCAL" && !connectionGiven(lineChoice.kind);
    platform::logSetContext(c.nodeNumber, utf8Text(c.userName));

    drawStatusLine();
    int row = 1, column = 1;
    platform::consoleCursor(row, column);
    terminalState.cursorRow = row < 1 ? 1 : row > 23 ? 23 : row;
    terminalState.cursorColumn = column < 1 ? 1 : column > 80 ? 80 : column;

    if (c.localMode) {
        // No line to lose, but SIGHUP and SIGTERM still end the visit in order.
        platform::lineEnableCarrierEvent(true);
    } else {
        openLine();
    }
    logVisitStart();
}

}  // namespace kestron
