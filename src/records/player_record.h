// One player's month in the player file, and that file ranked by score.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// The player file ranked by score: one small entry per record, highest score
// first and equal scores in record order. Names and dates are kept only for
// records a listing can show (a score above 0), one after the other in `texts`.
struct ScoreTable {
    struct Entry {
        double score = 0;
        uint32_t record = 0;   // 1-based record number
        uint32_t text = 0;     // offset / kTableTextLength in texts; kNoText when none kept
    };
    static constexpr uint32_t kNoText = 0xFFFFFFFFu;
    std::vector<Entry> ranked;
    std::string texts;         // per kept record: the name (30) then the date (8)
    uint64_t build = 0;        // which rebuild made this table (0: none)
};

constexpr size_t kTableNameLength = 30;
constexpr size_t kTableDateLength = 8;
constexpr size_t kTableTextLength = kTableNameLength + kTableDateLength;

inline size_t tableSize(const ScoreTable& table) { return table.ranked.size(); }
inline double tableScore(const ScoreTable& table, size_t i) { return table.ranked[i].score; }
// Empty for an entry whose text was not kept (score 0).
inline std::string_view tableName(const ScoreTable& table, size_t i) {
    const uint32_t text = table.ranked[i].text;
    if (text == ScoreTable::kNoText) return {};
    return std::string_view(table.texts).substr(text * kTableTextLength, kTableNameLength);
}
inline std::string_view tableDate(const ScoreTable& table, size_t i) {
    const uint32_t text = table.ranked[i].text;
    if (text == ScoreTable::kNoText) return {};
    return std::string_view(table.texts).substr(text * kTableTextLength + kTableNameLength,
                                                kTableDateLength);
}

}  // namespace kestron
