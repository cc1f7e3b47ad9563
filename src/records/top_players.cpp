// The score table built from KESTRON.USR (crediting a finished game on the way)
// and the top-players screen.
#include "records/top_players.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "records/standings.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/prompts.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/record_bytes.h"

namespace kestron {

ScoreTable scoreTable;
double gamePointResult = 0;

namespace {

// What the last rebuild read: the table is reused only when no wait came between
// (nothing could have been meant to change) and the file is still as it was.
uint64_t lastBuild = 0;
uint64_t lastBuildWaits = 0;
platform::FileStamp lastBuildStamp;

void drawHeader() {
    clearScreen();
    putAt("KESTRON Dice       TOP          PLAYERS", 10, 0, 1, 20);
    putAt(std::string(39, '='), 15, 0, 2, 20);
    putAt("Player's Name" + std::string(21, ' ') + "Score" + "     Last  Play", 13, 0, 3, 13);
    putAt(std::string(54, '_'), 15, 0, 4, 13);
}

void showHallOfFame() {
    const char* name = callerInfo.colorAllowed ? "MARHOF.ANS" : "MARHOF.ASC";
    const std::string path = platform::fileResolveCase(name);
    if (platform::fileExists(path)) showTextFile(path, 1, 1);
}

}  // namespace

namespace {

bool rankedBefore(const ScoreTable::Entry& a, const ScoreTable::Entry& b) {
    return a.score > b.score || (a.score == b.score && a.record < b.record);
}

// Usable scores are finite and never negative, so their bit patterns order as
// unsigned numbers: inverted, the highest score comes first.
uint64_t rankKey(const ScoreTable::Entry& entry) { return ~std::bit_cast<uint64_t>(entry.score); }

// An in-place radix sort from the key's top byte down: each byte's buckets are made
// by swapping entries into place, and a bucket is sorted on by its next byte, or by
// comparison once it is small or its keys are all equal.
void sortByKeyFrom(ScoreTable::Entry* first, ScoreTable::Entry* last, int shift) {
    constexpr ptrdiff_t kSmall = 64;
    if (last - first <= kSmall || shift < 0) {
        std::sort(first, last, rankedBefore);
        return;
    }
    size_t count[256] = {};
    for (const ScoreTable::Entry* e = first; e != last; ++e) ++count[(rankKey(*e) >> shift) & 0xFF];
    if (std::find(std::begin(count), std::end(count), static_cast<size_t>(last - first)) != std::end(count)) {
        sortByKeyFrom(first, last, shift - 8);
        return;
    }
    ScoreTable::Entry* start[257];
    ScoreTable::Entry* next[256];
    start[0] = first;
    for (int b = 0; b < 256; ++b) start[b + 1] = start[b] + count[b];
    std::copy(start, start + 256, next);
    for (int b = 0; b < 256; ++b) {
        while (next[b] < start[b + 1]) {
            const auto home = static_cast<int>((rankKey(*next[b]) >> shift) & 0xFF);
            if (home == b) ++next[b];
            else std::swap(*next[b], *next[home]++);
        }
    }
    for (int b = 0; b < 256; ++b) sortByKeyFrom(start[b], start[b + 1], shift - 8);
}

}  // namespace

void sortScoreTable(ScoreTable& table) {
    // In place (a table may hold a million entries). Record numbers are unique and
    // ascending as read, so ranking by score and then record keeps ties in record order.
    sortByKeyFrom(table.ranked.data(), table.ranked.data() + table.ranked.size(), 56);
}

void sortHighestFirst(std::vector<ScoreOrder>& entries) {
    // Usable scores are finite and never negative, so their bit patterns order as
    // unsigned numbers; a stable radix sort on the inverted bits puts the highest
    // first and keeps equal scores in the order they came in. Bytes that every
    // score shares (most of a whole number's) cost no pass.
    const auto key = [](const ScoreOrder& entry) { return ~std::bit_cast<uint64_t>(entry.score); };
    std::vector<ScoreOrder> spare(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        size_t count[256] = {};
        for (const auto& entry : entries) ++count[(key(entry) >> shift) & 0xFF];
        if (std::find(std::begin(count), std::end(count), entries.size()) != std::end(count)) continue;
        size_t next = 0;
        for (size_t& c : count) next += std::exchange(c, next);
        for (const auto& entry : entries) spare[count[(key(entry) >> shift) & 0xFF]++] = entry;
        entries.swap(spare);
    }
}

bool endsListing(std::string_view name, double score) {
    return name.starts_with("..") || score == 0;
}

std::string scoreField(double score) {
    std::string text(1, ' ');
    text += shortestDecimalText(score);
    if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
    return text;
}

void rebuildScoreTable(RebuildMode mode) {
    openPlayerFile();
    const platform::FileStamp stamp = playerFileStamp();
    if (mode == RebuildMode::TableOnly && scoreTable.build != 0 && scoreTable.build == lastBuild &&
        lastBuildWaits == platform::waitCount() && stamp.size >= 0 && stamp == lastBuildStamp) {
        closePlayerFile();
        gamePointResult = 0;
        return;
    }
    const int64_t count = playerRecordCount();
    // Built in the last table's room: rebuilds in one process take no more memory
    // than the largest of them.
    ScoreTable table = std::move(scoreTable);
    scoreTable = ScoreTable{};
    table.ranked.clear();
    table.texts.clear();
    table.ranked.reserve(static_cast<size_t>(count));
    table.texts.reserve(static_cast<size_t>(count) * kTableTextLength);
    bool credited = false;
    const std::string key = upperCase(trimRight(visitState.playerKey));
    scanPlayerRecordBytes(count, [&](int64_t first, std::string_view raw) {
        const std::string_view name = raw.substr(2, kTableNameLength);
        const auto number = static_cast<uint32_t>(first);
        // Damaged scores rank as 0; the record itself is left alone.
        double score = usableScore(readDouble(raw, 32));
        // Only the caller's first record is the one the lookup counts games in.
        if (mode == RebuildMode::Crediting && !credited && sameNameAsKey(name, key)) {
            playerBuffer = decodePlayerRecord(raw);
            playerBufferNumber = number;
            creditGamePoints(gamePointResult);
            score = usableScore(playerBuffer.score);
            credited = true;
        }
        uint32_t text = ScoreTable::kNoText;
        if (score > 0) {
            text = static_cast<uint32_t>(table.texts.size() / kTableTextLength);
            table.texts.append(name);
            table.texts.append(raw.substr(42, kTableDateLength));
            makePrintable(table.texts.data() + table.texts.size() - kTableTextLength,
                          kTableTextLength);
        }
        table.ranked.push_back({score, number, text});
        return true;
    });
    // What this table shows is the file as it is now, after the credit.
    const platform::FileStamp built = credited ? playerFileStamp() : stamp;
    closePlayerFile();
    sortScoreTable(table);
    table.build = ++lastBuild;
    lastBuildWaits = platform::waitCount();
    lastBuildStamp = built;
    scoreTable = std::move(table);
    gamePointResult = 0;
}

void showTopPlayers() {
    // With inter-BBS play the shared standings take this screen's place.
    if (gameSettings.interBbsActive) {
        showStandings();
        return;
    }
    drawHeader();
    int row = 6;
    bool exited = false;
    const size_t count = tableSize(scoreTable);
    for (size_t i = 0; i < count; ++i) {
        row += 1;
        if (row == 20) {
            if (upperCase(pressEnterOrExit()) == "E") {
                exited = true;
                break;
            }
            drawHeader();
            row = 6;
        }
        const std::string_view name = tableName(scoreTable, i);
        const double score = tableScore(scoreTable, i);
        if (endsListing(name, score)) break;
        putAt(std::string(name) + "  " + scoreField(score) + std::string(6, ' ') +
                  std::string(tableDate(scoreTable, i)),
              11, 0, row, 13);
    }
    if (!exited) pressEnter();
    showHallOfFame();
}

}  // namespace kestron
