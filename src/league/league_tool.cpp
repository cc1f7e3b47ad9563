#include "league/league_tool.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "league/league_check.h"
#include "league/league_state.h"
#include "league/merge.h"
#include "league/outbound.h"
#include "league/packet.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/spool.h"
#include "platform/system_log.h"
#include "records/standings_file.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

using platform::LogLevel;

std::string logPrefix;  // "league NAME: "

// Log lines quote names and header lines from other boards' packets: control bytes
// in them must not reach a sysop's terminal or the system log as such.
void note(LogLevel level, const std::string& message) {
    std::string line = logPrefix + message;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    platform::logEvent(level, line);
}

std::string clockMonth() {
    const auto now = platform::clockNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", now.year, now.month);
    return text;
}

// The clock as the log shows it: YYYY-MM-DD hh:mm.
std::string clockDate() {
    const auto now = platform::clockNow();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
    return text;
}

// The clock as YYYYMMDDhhmmss: the least sequence number of an export, so that a
// board whose KESTRON.LGS was lost still sends packets newer than those it sent before.
int64_t clockSequence() {
    const auto now = platform::clockNow();
    return ((((now.year * 100LL + now.month) * 100 + now.day) * 100 + now.hour) * 100 + now.minute) * 100 +
           now.second;
}

std::string addressPart(const FtnAddress& address) {
    return std::to_string(address.zone) + "-" + std::to_string(address.net) + "-" + std::to_string(address.node) +
           "-" + std::to_string(address.point);
}

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The hub turns the league's month (every board does when there is no hub).
bool turnsMonth(const LeagueConfig& config) { return config.isHub || !config.hasHub; }

// The month's turn and the location stamp, both runs' common part. True when the
// standings changed.
// The first run takes the clock's month. A board that turns the month and finds
// entries of closed months then starts from the month before, so that its first
// turn names that month's winner and clears them.
void startMonth(const LeagueConfig& config, const StandingsRecords& standings, LeagueState& state) {
    if (!state.month.empty()) return;
    state.month = clockMonth();
    if (!turnsMonth(config)) return;
    for (size_t k = 0; k < standingsEntryCount(standings.entries); ++k)
        if (closedMonthEntry(standingsEntryAt(standings.entries, k), state.month)) {
            state.month = previousMonth(state.month);
            return;
        }
}

bool keepUp(const LeagueConfig& config, StandingsRecords& standings, LeagueState& state) {
    const std::string now = clockMonth();
    bool changed = false;
    startMonth(config, standings, state);
    if (turnsMonth(config) && now > state.month) {
        const MergeReport report = turnMonth(standings, state.month, now);
        note(LogLevel::Notice, "the month " + state.month + " is closed; prior winner " +
                                   trimRight(standings.header.priorWinnerName) + " of " +
                                   trimRight(standings.header.priorWinnerBbs) + "; " +
                                   std::to_string(report.closed) + " entries of closed months removed");
        state.month = now;
        changed = true;
    }
    return stampLocation(standings, config.boardName, config.locationCode) || changed;
}

void logReport(const std::string& what, const MergeReport& report) {
    for (const auto& line : report.notes) note(LogLevel::Warning, what + ": " + line);
    note(LogLevel::Info, what + ": " + std::to_string(report.taken) + " entries taken, " +
                             std::to_string(report.refused) + " left out, " + std::to_string(report.closed) +
                             " of closed months");
}

struct Candidate {
    std::string path;
    const LeagueMember* from = nullptr;
    int64_t sequence = 0;
};

const LeagueMember* memberAt(const LeagueConfig& config, const FtnAddress& address) {
    for (const auto& member : config.members)
        if (member.address == address) return &member;
    return nullptr;
}

// Moves a refused packet aside (name.bad) so that it is kept for the sysop but not
// read again.
void setAside(const std::string& path, const std::string& why) {
    note(LogLevel::Warning, "refused " + fileNameOf(path) + ": " + why + " (kept as " + fileNameOf(path) + ".bad)");
    try {
        platform::renameFile(path, path + ".bad");
    } catch (const RunTimeError& error) {
        note(LogLevel::Error, "cannot move " + path + " aside: " + error.detail);
    }
}

std::vector<Candidate> findPackets(const LeagueConfig& config) {
    std::vector<Candidate> found;
    for (const std::string& path : platform::fileFind(config.inbound + "/*" + kPacketExtension)) {
        const auto name = parsePacketFileName(path);
        if (!name) {
            note(LogLevel::Info, "left " + fileNameOf(path) + " where it is: not a league packet's name");
            continue;
        }
        if (upperCase(name->league) != upperCase(config.leagueName)) {
            note(LogLevel::Info, "left " + fileNameOf(path) + " where it is: for the league " + name->league);
            continue;
        }
        const LeagueMember* from = memberAt(config, name->from);
        if (!from) {
            note(LogLevel::Warning, "left " + fileNameOf(path) + " where it is: " + formatFtnAddress(name->from) +
                                        " is not a board of this league");
            continue;
        }
        if (from->address == config.self.address) {
            setAside(path, "it claims to come from this board");
            continue;
        }
        found.push_back({path, from, name->sequence});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.from != b.from ? a.from < b.from : a.sequence < b.sequence;
    });
    return found;
}

// Takes one packet into the standings; true when it was used up (taken or stale),
// false when it was refused and set aside.
bool takePacket(const LeagueConfig& config, const Candidate& candidate, StandingsRecords& standings,
                std::optional<BoardMerges>& merges, LeagueState& state) {
    const std::string name = fileNameOf(candidate.path);
    std::string problem;
    auto packet = decodeLeaguePacket(platform::fileReadAll(candidate.path), problem);
    if (!packet) {
        setAside(candidate.path, problem);
        return false;
    }
    if (packet->league != config.leagueName) {
        setAside(candidate.path, "it names the league \"" + packet->league + "\"");
        return false;
    }
    if (boardKey(packet->board) == boardKey(config.boardName)) {
        setAside(candidate.path, "it claims this board's name");
        return false;
    }
    if (boardKey(packet->board) != boardKey(candidate.from->bbsName)) {
        setAside(candidate.path, "it names the board \"" + packet->board + "\", not " + candidate.from->bbsName);
        return false;
    }
    const bool fromHub = config.hasHub && candidate.from->address == config.hub.address;
    if (packet->kind == PacketKind::Table && !fromHub) {
        setAside(candidate.path, "a table from a board that is not the league's hub");
        return false;
    }
    const std::string key = formatFtnAddress(candidate.from->address);
    if (packet->sequence <= state.seen[key]) {
        note(LogLevel::Info, "dropped " + name + ": older than packet " + std::to_string(state.seen[key]) +
                                 " already taken from " + candidate.from->bbsName);
        return true;
    }
    const std::string what = name + " from " + candidate.from->bbsName;
    if (packet->kind == PacketKind::Table) {
        // The hub's table goes over the board packets taken before it.
        if (merges) merges->finish();
        merges.reset();
        const std::string clock = clockMonth();
        const HubTableTake take = takeHubTable(standings, *packet, config.boardName, clock, state.month);
        if (take.use == HubTableTake::Use::Ignored) {
            note(LogLevel::Warning, "ignored " + what + ": its month " + packet->month +
                                        " is closed on this board (which is in " + state.month + ", its clock " +
                                        clockDate() + ")");
        } else {
            if (take.use == HubTableTake::Use::OtherBoardsOnly)
                note(LogLevel::Warning, "clock difference: " + what + " is of the month " + packet->month +
                                            ", this board's clock says " + clockDate() +
                                            "; only the other boards' entries are taken, and this board's "
                                            "month turns when its own clock does");
            logReport(what, take.report);
        }
    } else {
        if (!merges) merges.emplace(standings);
        logReport(what, merges->add(std::move(*packet), config.boardName, state.month));
    }
    state.seen[key] = packet->sequence;
    return true;
}

}  // namespace

void leagueImport(const LeagueConfig& config) {
    const std::vector<Candidate> packets = findPackets(config);
    std::vector<std::string> usedUp;
    {
        platform::LockFileHold lock = takeStandingsLock();
        StandingsRecords standings = readStandingsRecords();
        LeagueState state = readLeagueState();
        startMonth(config, standings, state);
        std::optional<BoardMerges> merges;
        for (const Candidate& candidate : packets)
            if (takePacket(config, candidate, standings, merges, state)) usedUp.push_back(candidate.path);
        if (merges) merges->finish();
        // The turn comes after the packets, so that the closed month's last entries count.
        const bool changed = keepUp(config, standings, state);
        if (changed || !usedUp.empty()) rewriteStandingsRecords(standings);
        writeLeagueState(state);
    }
    for (const std::string& path : usedUp) platform::fileDelete(path);
    note(LogLevel::Info, "import done: " + std::to_string(usedUp.size()) + " of " + std::to_string(packets.size()) +
                             " packets used");
}

void leagueExport(const LeagueConfig& config) {
    LeaguePacket packet;
    {
        platform::LockFileHold lock = takeStandingsLock();
        StandingsRecords standings = readStandingsRecords();
        LeagueState state = readLeagueState();
        if (keepUp(config, standings, state)) rewriteStandingsRecords(standings);
        packet.league = config.leagueName;
        packet.board = config.boardName;
        packet.location = config.locationCode;
        packet.month = state.month;
        packet.sequence = state.sequence = std::max(state.sequence + 1, clockSequence());
        if (config.isHub) {
            packet.kind = PacketKind::Table;
            packet.header = standings.header;
            packet.entries = std::move(standings.entries);
        } else {
            for (size_t k = 0; k < standingsEntryCount(standings.entries); ++k)
                if (const auto entry = standingsEntryAt(standings.entries, k); ownEntry(entry, config.boardName))
                    packet.entries += entry;
        }
        // Saved before anything is sent, so that a sequence number is never used twice.
        writeLeagueState(state);
    }
    // The lock is not held while the mailer may keep us waiting.
    const std::string bytes = encodeLeaguePacket(packet);
    const std::string name = packetFileName({config.leagueName, config.self.address, packet.sequence});
    // Written once; each member's attach is another name of the same file (the
    // mailer deletes each once sent), a copy only where no link can be made.
    const std::string spool = config.outbound + "/kestron-league";
    const std::string written = spool + "/" + name;
    platform::makeDirectories(spool);
    platform::fileWriteAtomically(written, bytes);
    int sent = 0;
    try {
        for (const auto& member : config.members) {
            if (member.address == config.self.address) continue;
            if (config.hasHub && !config.isHub && member.address != config.hub.address) continue;
            const std::string directory = spool + "/" + addressPart(member.address);
            const std::string path = directory + "/" + name;
            platform::makeDirectories(directory);
            platform::fileLinkOrCopy(written, path, bytes);
            try {
                attachFile(config.outbound, config.outboundZone, member.address, path);
            } catch (...) {
                platform::fileDelete(path);
                throw;
            }
            ++sent;
        }
    } catch (...) {
        platform::fileDelete(written);
        throw;
    }
    platform::fileDelete(written);
    note(LogLevel::Info, std::string(config.isHub ? "table" : "packet") + " " + std::to_string(packet.sequence) +
                             " with " + std::to_string(standingsEntryCount(packet.entries)) + " entries sent to " +
                             std::to_string(sent) + (sent == 1 ? " board" : " boards"));
}

LeagueConfig loadLeagueConfig(const std::string& path) {
    LeagueConfig config = readLeagueConfig(path);
    // Relative paths count from the league file's directory, wherever the scheduler runs us.
    const std::string base = platform::parentDirectory(platform::absolutePath(path));
    for (std::string* each : {&config.inbound, &config.outbound, &config.doorDirectory, &config.unsecureInbound})
        if (!each->empty()) *each = platform::pathFrom(base, *each);
    return config;
}

int runLeagueCommand(const std::vector<std::string>& arguments) {
    const bool check = !arguments.empty() && arguments[0] == "check" && arguments.size() <= 2;
    if (!check && (arguments.size() != 2 || (arguments[0] != "export" && arguments[0] != "import"))) {
        std::fputs("Usage: kestron league export LEAGUE-CONFIG   send this board's standings\n"
                   "       kestron league import LEAGUE-CONFIG   merge the packets in the inbound\n"
                   "       kestron league check [LEAGUE-CONFIG]  explain the file and look at its directories\n",
                   stderr);
        return 2;
    }
    if (check) return checkLeague(arguments.size() == 2 ? arguments[1] : "LEAGUE.CFG", std::cout);
    logPrefix = "league: ";
    try {
        const std::string& file = arguments[1];
        LeagueConfig config = loadLeagueConfig(file);
        logPrefix = "league " + config.leagueName + ": ";
        // A mailer directory that is not there is a set-up to mend, not an empty run:
        // the mailer would never see what an export made up.
        const std::string& spool = arguments[0] == "export" ? config.outbound : config.inbound;
        if (!platform::directoryExists(spool))
            throw LeagueError(std::string("the ") + (arguments[0] == "export" ? "outbound " : "inbound ") +
                              spool + " does not exist (named in " + file + "; it is the mailer's)");
        std::string reason;
        if (!platform::changeDirectory(config.doorDirectory, reason))
            throw LeagueError("cannot change to the door's directory " + config.doorDirectory + ": " + reason);
        // From here the run is written in the door's own log too (for this run only).
        struct DoorLog {
            DoorLog() { platform::logSetDoorFile("KESTRON.LOG"); }
            ~DoorLog() { platform::logSetDoorFile(""); }
        } doorLog;
        note(LogLevel::Info, arguments[0] + " with " + platform::absolutePath(file));
        if (arguments[0] == "export") leagueExport(config);
        else leagueImport(config);
        return 0;
    } catch (const LeagueError& error) {
        note(LogLevel::Error, error.what());
    } catch (const RunTimeError& error) {
        note(LogLevel::Error, "file failure " + std::to_string(error.errorNumber) + " (" + error.detail + ")");
    }
    return 1;
}

}  // namespace kestron
