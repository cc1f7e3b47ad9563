// One player's month in the player file, and that file ranked by score.
#pragma once
#include <string>
#include <vector>

namespace kestron {

constexpr int kPlayerRecordLength = 52;

struct PlayerRecord {
    std::string monthTag;        // 2 characters
    std::string playerName;      // 30 characters, blank-filled
    double score = 0;
    int gamesThisMonth = 0;
    std::string lastPlayDate;    // MM-DD-YY
    int gamesToday = 0;
};

struct ScoreTable {
    std::vector<std::string> tableName;   // 30 characters each
    std::vector<double> tableScore;
    std::vector<std::string> tableDate;   // 8 characters each
};

}  // namespace kestron
