// The scores a board shows on its web site: gathered from the door's files in the
// working directory (read-only, through the shared reads the tools use beside
// playing nodes), and written as data for web front-ends that draw their own.
#pragma once
#include <string>
#include <vector>

namespace kestron {

// Texts are UTF-8, printable, without trailing blanks; scores usable (finite, not
// negative).
struct WebPlayer {
    int rank = 0;
    std::string name;
    double score = 0;
    std::string lastPlay;  // MM-DD-YY, as stored
};

struct WebFameMonth {
    std::string month;  // MM/YY, as the hall of fame holds it
    std::string name;   // without the dots that pad it
    std::string score;  // the digits as written
};

struct WebStanding {
    std::string name;
    double score = 0;
    std::string plays;  // as stored, without blanks
    std::string board;
    std::string location;
};

struct WebScores {
    std::string board;
    std::string month;    // YYYY-MM of the player file's month
    std::string written;  // YYYY-MM-DDTHH:MM:SS, local time
    double pool = 0;
    std::vector<WebPlayer> topPlayers;  // the top-players screen's players, in its order
    std::vector<WebFameMonth> hallOfFame;
    bool standingsOn = false;           // inter-BBS play: the rest is filled only then
    std::string priorWinnerName;
    std::string priorWinnerBoard;
    double priorWinnerScore = 0;
    std::vector<WebStanding> standings;  // ranked, scores above 0 only
};

// boardName: the configuration's BBS name (code page 437). Failures to read throw
// RunTimeError.
WebScores gatherWebScores(const std::string& boardName, bool interBbs);

// scores.json: one object, keys in a fixed order.
std::string scoresJson(const WebScores& scores);

}  // namespace kestron
