#include "league/league_check.h"

#include <vector>

#include "league/league_config.h"
#include "league/league_tool.h"
#include "league/packet.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "records/standings_file.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

std::string memberText(const LeagueMember& member) {
    return formatFtnAddress(member.address) + " " + member.bbsName;
}

// What one line of the file means, from the configuration it produced.
std::string meaningOf(const std::string& keyword, const std::string& value, const LeagueConfig& c) {
    if (keyword == "LEAGUE") return "the league's name: its packets are " + c.leagueName + ".*.kdl";
    if (keyword == "BOARD") return "this board, as line 2 of the door's configuration names it";
    if (keyword == "LOCATION") return "this board's location code in its standings entries";
    if (keyword == "HUB") {
        if (c.isHub) return "this board is the hub: it sends the merged table to every member";
        if (!c.hasHub) return "no hub: every board sends its entries to every other board";
        return "the hub is " + memberText(c.hub) + ": this board sends it its entries and takes its table";
    }
    if (keyword == "MEMBER") {
        const auto address = parseFtnAddress(value.substr(0, value.find_first_of(" \t")));
        std::string role = "a board of the league";
        if (address && *address == c.self.address) role += " (this board)";
        if (address && c.hasHub && *address == c.hub.address) role += " (the hub)";
        return role;
    }
    if (keyword == "INBOUND") return "the mailer's secure inbound " + c.inbound + ": import reads packets here";
    if (keyword == "OUTBOUND")
        return "the mailer's outbound " + c.outbound + " for zone " + std::to_string(c.outboundZone) +
               ": export attaches packets here";
    if (keyword == "DOOR") return "the door's directory " + c.doorDirectory + " (KESTRON.ISC)";
    if (keyword == "ZONE") return "the outbound's default zone";
    if (keyword == "UNSECURE") return "the mailer's unsecure inbound " + c.unsecureInbound + ": only check looks there";
    return "";
}

struct Findings {
    std::ostream& out;
    std::vector<std::string> problems;
    void say(const std::string& what, const std::string& verdict, bool problem) {
        out << "  " << what << ": " << verdict << "\n";
        if (problem) problems.push_back(what + ": " + verdict);
    }
};

// A mailer directory: there, and usable the way the tool uses it.
void checkDirectory(Findings& f, const std::string& what, const std::string& path, bool read, bool write) {
    if (!platform::directoryExists(path)) {
        f.say(what + " " + path, "does not exist", true);
        return;
    }
    std::string problem = read ? platform::directoryReadProblem(path) : std::string();
    if (problem.empty() && write) problem = platform::directoryWriteProblem(path);
    f.say(what + " " + path, problem.empty() ? std::string("exists") + (read ? ", can be read" : "") +
                                                  (write ? ", can be written" : "")
                                            : problem,
          !problem.empty());
}

// League packets in the unsecure inbound came in a session without the password:
// the mailer keeps them apart and import never sees them.
void checkUnsecure(Findings& f, const LeagueConfig& c) {
    if (c.unsecureInbound.empty()) return;
    if (!platform::directoryExists(c.unsecureInbound)) {
        f.say("unsecure inbound " + c.unsecureInbound, "does not exist", true);
        return;
    }
    std::vector<std::string> waiting;
    for (const std::string& path : platform::fileFind(c.unsecureInbound + "/*" + kPacketExtension)) {
        const auto name = parsePacketFileName(path);
        if (name && upperCase(name->league) == upperCase(c.leagueName)) waiting.push_back(path.substr(path.rfind('/') + 1));
    }
    if (waiting.empty()) {
        f.say("unsecure inbound " + c.unsecureInbound, "no packets of this league", false);
        return;
    }
    std::string list;
    for (const std::string& name : waiting) list += (list.empty() ? "" : ", ") + name;
    f.say("unsecure inbound " + c.unsecureInbound,
          std::to_string(waiting.size()) + " packets of this league wait there (" + list +
              "): their board has no session password in the mailer's node line, so import never sees them",
          true);
}

}  // namespace

int checkLeague(const std::string& path, std::ostream& out) {
    LeagueConfig config;
    try {
        config = loadLeagueConfig(path);
    } catch (const LeagueError& error) {
        out << error.what() << "\n";
        return 1;
    }
    out << "League file " << platform::absolutePath(path) << "\n";
    const std::vector<std::string> lines = splitLines(platform::fileReadAll(path));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        for (char& ch : line)
            if (ch == '\t') ch = ' ';
        line = trimBlanks(line);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t gap = line.find(' ');
        const std::string keyword = upperCase(line.substr(0, gap));
        const std::string value = gap == std::string::npos ? std::string() : trimBlanks(line.substr(gap));
        std::string head = "  line " + std::to_string(i + 1) + "  " + line;
        if (head.size() < 44) head.resize(44, ' ');
        else head += "\n" + std::string(44, ' ');
        out << head << meaningOf(keyword, value, config) << "\n";
    }

    Findings f{out, {}};
    out << "\nChecked for the user " << platform::processUserText()
        << " (run it as the user the scheduler runs the league tool as):\n";
    checkDirectory(f, "inbound", config.inbound, true, true);
    checkDirectory(f, "outbound", config.outbound, false, true);
    checkDirectory(f, "door directory", config.doorDirectory, false, true);
    if (platform::directoryExists(config.doorDirectory)) {
        const std::string standings = config.doorDirectory + "/" + kStandingsFileName;
        if (!platform::fileExists(platform::fileResolveCase(standings)))
            f.say(standings, "not there yet (the door with inter-BBS play on, or the first run, creates it)", false);
        else {
            const std::string problem = platform::fileWriteProblem(platform::fileResolveCase(standings));
            f.say(standings, problem.empty() ? "exists, can be written" : problem, !problem.empty());
        }
    }
    f.say("this board", "\"" + config.boardName + "\" is " + formatFtnAddress(config.self.address) + ", one of " +
                            std::to_string(config.members.size()) + " members",
          false);
    checkUnsecure(f, config);

    if (f.problems.empty()) {
        out << "\nThe league file is ready.\n";
        return 0;
    }
    out << "\nTo mend:\n";
    for (const std::string& problem : f.problems) out << "  - " << problem << "\n";
    return 1;
}

}  // namespace kestron
