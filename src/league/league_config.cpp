#include "league/league_config.h"

#include <cctype>

#include "league/exact_number.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr std::size_t kBbsNameWidth = 35;  // the width of a standings entry's BBS field

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool readNumber(std::string_view text, int& value, int limit) {
    return exactNumber(text, value) && value >= 0 && value <= limit;
}

bool printable(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

struct Parser {
    const std::string& source;
    int lineNumber = 0;

    [[noreturn]] void fail(const std::string& message) const {
        throw LeagueError(source + " line " + std::to_string(lineNumber) + ": " + message);
    }

    FtnAddress address(std::string_view text) const {
        const auto parsed = parseFtnAddress(text);
        if (!parsed) fail("\"" + std::string(text) + "\" is not a node address (zone:net/node, e.g. 1:999/2)");
        return *parsed;
    }

    std::string boardName(std::string_view text) const {
        if (text.empty()) fail("a board name is missing");
        if (text.size() > kBbsNameWidth) fail("a board name has at most 35 characters");
        if (!printable(text)) fail("the board name holds control characters");
        return std::string(text);
    }
};

}  // namespace

std::optional<FtnAddress> parseFtnAddress(std::string_view text) {
    if (const auto at = text.find('@'); at != std::string_view::npos) text = text.substr(0, at);
    const auto colon = text.find(':');
    const auto slash = text.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
    const auto dot = text.find('.', slash);
    FtnAddress address;
    const std::string_view nodeText =
        text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
    if (!readNumber(text.substr(0, colon), address.zone, 32767) || address.zone == 0 ||
        !readNumber(text.substr(colon + 1, slash - colon - 1), address.net, 32767) ||
        !readNumber(nodeText, address.node, 32767))
        return std::nullopt;
    if (dot != std::string_view::npos && !readNumber(text.substr(dot + 1), address.point, 32767))
        return std::nullopt;
    return address;
}

std::string formatFtnAddress(const FtnAddress& address) {
    std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                       std::to_string(address.node);
    if (address.point) text.append(".").append(std::to_string(address.point));
    return text;
}

std::string boardKey(std::string_view bbsName) {
    return upperCase(trimRightView(bbsName));
}

bool sameBoard(std::string_view a, std::string_view b) {
    a = trimRightView(a);
    b = trimRightView(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperCaseChar(a[i]) != upperCaseChar(b[i])) return false;
    return true;
}

const LeagueMember* findMember(const LeagueConfig& config, std::string_view bbsName) {
    const std::string key = boardKey(bbsName);
    for (const auto& member : config.members)
        if (boardKey(member.bbsName) == key) return &member;
    return nullptr;
}

LeagueConfig parseLeagueConfig(std::string_view text, const std::string& source) {
    LeagueConfig config;
    Parser parser{source};
    std::string hubText;
    int hubLine = 0;
    bool zoneGiven = false;

    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++parser.lineNumber;
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;

        const auto gap = line.find_first_of(" \t");
        const std::string keyword = upperCase(line.substr(0, gap));
        const std::string_view value = gap == std::string_view::npos ? std::string_view() : trimmed(line.substr(gap));
        if (value.empty()) parser.fail("\"" + std::string(line) + "\" has no value");

        if (keyword == "LEAGUE") {
            if (value.size() > 20) parser.fail("the league name has at most 20 characters");
            for (const char c : value)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
                    parser.fail("the league name may hold only letters, digits, '-' and '_'");
            config.leagueName = value;
        } else if (keyword == "BOARD") {
            config.boardName = parser.boardName(value);
        } else if (keyword == "LOCATION") {
            if (value.size() > 3 || !printable(value)) parser.fail("the location code is one to three characters");
            config.locationCode = std::string(value);
            config.locationCode.resize(3, ' ');
        } else if (keyword == "HUB") {
            hubText = value;
            hubLine = parser.lineNumber;
        } else if (keyword == "MEMBER") {
            const auto split = value.find_first_of(" \t");
            if (split == std::string_view::npos) parser.fail("a member line is \"member ADDRESS BOARD NAME\"");
            LeagueMember member{parser.boardName(trimmed(value.substr(split))), parser.address(value.substr(0, split))};
            for (const auto& other : config.members) {
                if (boardKey(other.bbsName) == boardKey(member.bbsName))
                    parser.fail("the board \"" + member.bbsName + "\" is listed twice");
                if (other.address == member.address)
                    parser.fail("the address " + formatFtnAddress(member.address) + " is listed twice");
            }
            config.members.push_back(member);
        } else if (keyword == "INBOUND") {
            config.inbound = value;
        } else if (keyword == "OUTBOUND") {
            config.outbound = value;
        } else if (keyword == "UNSECURE") {
            config.unsecureInbound = value;
        } else if (keyword == "DOOR") {
            config.doorDirectory = value;
        } else if (keyword == "ZONE") {
            if (!readNumber(value, config.outboundZone, 32767) || config.outboundZone == 0)
                parser.fail("the zone is a number from 1 to 32767");
            zoneGiven = true;
        } else {
            parser.fail("unknown setting \"" + keyword + "\"");
        }
    }

    parser.lineNumber = 0;
    auto missing = [&](const char* what) { throw LeagueError(source + ": no \"" + std::string(what) + "\" line"); };
    if (config.leagueName.empty()) missing("league");
    if (config.boardName.empty()) missing("board");
    if (config.locationCode.empty()) missing("location");
    if (hubText.empty()) missing("hub");
    if (config.inbound.empty()) missing("inbound");
    if (config.outbound.empty()) missing("outbound");

    const LeagueMember* self = findMember(config, config.boardName);
    if (!self)
        throw LeagueError(source + ": this board (\"" + config.boardName + "\") needs a member line with its address");
    config.self = *self;
    if (!zoneGiven) config.outboundZone = config.self.address.zone;

    parser.lineNumber = hubLine;
    const std::string hubKey = upperCase(hubText);
    if (hubKey == "SELF") {
        config.isHub = config.hasHub = true;
        config.hub = config.self;
    } else if (hubKey != "NONE") {
        const FtnAddress hubAddress = parser.address(hubText);
        const LeagueMember* hub = nullptr;
        for (const auto& member : config.members)
            if (member.address == hubAddress) hub = &member;
        if (!hub) parser.fail("the hub " + hubText + " needs a member line of its own");
        config.hasHub = true;
        config.hub = *hub;
        config.isHub = hub->address == config.self.address;
    }
    if (config.members.size() < 2) throw LeagueError(source + ": a league needs at least two member lines");
    return config;
}

LeagueConfig readLeagueConfig(const std::string& path) {
    if (!platform::fileExists(path)) throw LeagueError(path + ": no such league configuration file");
    try {
        return parseLeagueConfig(platform::fileReadAll(path), path);
    } catch (const RunTimeError& error) {
        throw LeagueError(path + ": cannot be read (" + error.detail + ")");
    }
}

}  // namespace kestron
