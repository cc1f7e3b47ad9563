#include "command_line.h"

#include <cstdio>

#include "bbs/drop_file_formats.h"
#include "game/flow.h"
#include "game/version.h"
#include "league/league_tool.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "tools/check_config.h"
#include "tools/init_command.h"
#include "tools/player_admin.h"
#include "tools/watch_command.h"
#include "tools/web_command.h"

namespace kestron {

namespace {

// The words after an indent of blanks, in lines that end before column 80.
std::string wrapped(const std::string& words, size_t indent) {
    std::string text;
    std::string line(indent, ' ');
    for (size_t start = 0; start < words.size();) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(start, end - start);
        if (line.size() > indent && line.size() + 1 + word.size() > 79) {
            text += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent) line += ' ';
        line += word;
        start = end + 1;
    }
    return text + line + "\n";
}

// The door, and with --web OUTDIR the scores' pages refreshed once its visit is over:
// after the drop file is written back, in this process, before the BBS gets the
// line back. The switch is taken out before the door reads its command line.
int runDoorWithWeb(const std::vector<std::string>& arguments) {
    std::vector<std::string> door;
    std::string webDirectory;
    bool webWithoutDirectory = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--web") {
            if (i + 1 < arguments.size()) webDirectory = arguments[++i];
            else webWithoutDirectory = true;
        } else if (argument.rfind("--web=", 0) == 0) {
            webDirectory = argument.substr(6);
            webWithoutDirectory = webDirectory.empty();
        } else {
            door.push_back(argument);
        }
    }
    const int code = runDoor(door);
    // Logged only now: until start-up the log cannot tell whether standard error is
    // the caller's line.
    if (webWithoutDirectory)
        platform::logEvent(platform::LogLevel::Error, "--web needs a directory: no web pages written");
    // A visit that ended before the game's settings were applied (a start-up error,
    // the blackout, no ANSI) changed no score and knows no inter-BBS switch.
    if (!webDirectory.empty() && !visitState.playerKey.empty())
        refreshWebScores(webDirectory, callerInfo.bbsName, gameSettings.interBbsActive);
    return code;
}

}  // namespace

const std::vector<SubCommand>& subCommands() {
    // One entry per tool: {name, synopsis, summary, entry point}.
    static const std::vector<SubCommand> table = {
        {"league", "export|import LEAGUE-CONFIG | check [LEAGUE-CONFIG]", "exchange the inter-BBS standings with the league's boards",
         runLeagueCommand},
        {"watch", "[--dir DIR] [NODE]", "list the nodes that run, or watch and take part in one",
         watchCommand},
        {"players", "[--csv] [DIR]", "the month's players and the pool, read while nodes play",
         runPlayersTool},
        {"players", "[DIR] --reset NAME | --rename OLD NEW | --delete NAME", "change one player",
         runPlayersTool},
        {"init", "DIR [--bbs NAME] [OPTION...]",
         "make a door directory, print its door entry (init --help)", runInitCommand},
        {"web", "OUTDIR [--door DIR] [--config FILE]",
         "write the scores as OUTDIR/index.html and OUTDIR/scores.json", runWebCommand},
        {"--check-config", "CONFIG-FILE", "explain the configuration as the door reads it (exit 0/1/2)",
         runCheckConfigCommand},
    };
    return table;
}

std::string usageText() {
    std::string text =
        "Usage: kestron CONFIG-FILE [/FD] [/N | /%IRQ%]   play the door for the caller of a BBS\n"
        "                     [--connect [HOST:]PORT] [--utf8 | --cp437] [--telnet | --raw]\n"
        "                     [--web OUTDIR]\n"
        "       kestron CONFIG-FILE LOCAL                 play at this terminal, as the sysop\n";
    if (!subCommands().empty()) text += "       kestron COMMAND [ARGUMENTS]\n";
    text +=
        "       kestron --help | --version\n"
        "\n"
        "  CONFIG-FILE  the door's configuration file; its first line names the BBS drop file\n" +
        wrapped("(one of " + dropFileNameList(" or ") + ")", 15) +
        "  /FD          the caller is on standard input/output (the BBS's connection)\n"
        "               without it the door opens COM n itself (/dev/ttyS<n-1> or $KESTRON_COMn)\n"
        "  /N, /%IRQ%   the interrupt line (read and kept, unused on this system)\n"
        "  --connect [HOST:]PORT  the caller is on a TCP port the BBS listens on (loopback\n"
        "               unless HOST is given); a DOOR32.SYS socket needs no switch\n"
        "  --utf8, --cp437  the caller's character set (otherwise asked of the terminal)\n"
        "  --telnet, --raw  a socket line is the caller's own telnet connection, or raw bytes\n"
        "               (otherwise DOOR32.SYS line 4, the BBS, says)\n"
        "  --web OUTDIR the scores' web page and JSON file in OUTDIR are refreshed when the\n"
        "               visit ends (as kestron web does)\n"
        "  LOCAL        no drop file: the sysop plays at this terminal\n";
    if (!subCommands().empty()) {
        text += "\nCommands:\n";
        for (const SubCommand& command : subCommands()) {
            std::string head = std::string("  ") + command.name;
            if (*command.synopsis) head += std::string(" ") + command.synopsis;
            if (head.size() < 28) head.resize(28, ' ');
            else head += "\n" + std::string(28, ' ');
            text += head + command.summary + "\n";
        }
    }
    text +=
        "\nEnvironment: KESTRON_SEED fixes the dice (for bug reports and tests).\n"
        "The door always ends with exit code 0; failures go to QUORVN.ERR and the system log.\n";
    return text;
}

int runCommandLine(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        const std::string& first = arguments.front();
        if (first == "--help" || first == "-h") {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        if (first == "--version" || first == "-V") {
            std::printf("kestron (%s) %s\n", kDoorTitle, kDoorVersion);
            return 0;
        }
        for (const SubCommand& command : subCommands()) {
            if (first == command.name)
                return command.run(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        }
    }
    return runDoorWithWeb(arguments);
}

}  // namespace kestron
