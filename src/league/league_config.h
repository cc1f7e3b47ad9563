// The league's configuration: a small text file the sysops of a league agree on.
// One setting a line ("keyword value"); blank lines and lines starting with # are
// skipped. Errors name the file's line and what is wrong with it.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestron {

// A FidoNet-style node address: zone:net/node[.point][@domain].
struct FtnAddress {
    int zone = 0;
    int net = 0;
    int node = 0;
    int point = 0;
    bool operator==(const FtnAddress&) const = default;
};

std::optional<FtnAddress> parseFtnAddress(std::string_view text);
std::string formatFtnAddress(const FtnAddress& address);  // "1:999/2", "1:999/2.5"

struct LeagueMember {
    std::string bbsName;   // as in that board's door configuration
    FtnAddress address;
};

struct LeagueConfig {
    std::string leagueName;      // letters, digits, '-' and '_'; names the packet files
    std::string boardName;       // this board's bbsName
    std::string locationCode;    // three characters, blank-filled
    bool isHub = false;
    bool hasHub = false;         // false: every board sends to every other board
    LeagueMember hub;            // when hasHub
    LeagueMember self;           // this board's member line
    std::vector<LeagueMember> members;  // every board, this one included
    std::string inbound;         // the mailer's inbound directory
    std::string outbound;        // the mailer's outbound for outboundZone
    int outboundZone = 0;        // default zone of the outbound; this board's zone unless set
    std::string doorDirectory = ".";  // where KESTRON.ISC lives; relative paths count from the file's directory
    std::string unsecureInbound;  // optional: the mailer's inbound for sessions without a password (check only)
};

struct LeagueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws LeagueError naming `source` and the line.
LeagueConfig parseLeagueConfig(std::string_view text, const std::string& source);
LeagueConfig readLeagueConfig(const std::string& path);

// The member whose board name matches (upper case, trailing blanks ignored), or null.
const LeagueMember* findMember(const LeagueConfig& config, std::string_view bbsName);
// Board names as the door compares them: upper case, trailing blanks removed.
std::string boardKey(std::string_view bbsName);
// The same comparison of two names without making either key.
bool sameBoard(std::string_view a, std::string_view b);

}  // namespace kestron
