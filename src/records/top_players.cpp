// The score table built from KESTRON.USR (crediting a finished game on the way)
// and the top-players screen.
#include "records/top_players.h"

#include <algorithm>

#include "bbs/caller_info.h"
#include "bbs/number_text.h"
#include "bbs/printable_name.h"
#include "game/game_state.h"
#include "platform/files.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "records/standings.h"
#include "terminal/display.h"
#include "terminal/prompts.h"

namespace kestron {

ScoreTable scoreTable;
double gamePointResult = 0;

namespace {

constexpr int64_t kTableBatch = 4096;

template <typename T>
void permute(std::vector<T>& values, const std::vector<size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (size_t index : order) sorted.push_back(std::move(values[index]));
    values = std::move(sorted);
}

void drawHeader() {
    clearScreen();
    displayText("KESTRON Dice       TOP          PLAYERS", 10, 0, 0, 0, 1, 20, 0, 0, 0, 0);
    displayText(std::string(39, '='), 15, 0, 0, 0, 2, 20, 0, 0, 0, 0);
    displayText("Player's Name" + std::string(21, ' ') + "Score" + "     Last  Play", 13, 0, 0, 0, 3,
                13, 0, 0, 0, 0);
    displayText(std::string(54, '_'), 15, 0, 0, 0, 4, 13, 0, 0, 0, 0);
}

void showHallOfFame() {
    const char* name = callerInfo.colorAllowed ? "MARHOF.ANS" : "MARHOF.ASC";
    const std::string path = platform::fileResolveCase(name);
    if (platform::fileExists(path)) showTextFile(path, 1, 1);
}

}  // namespace

void sortScoreTable(ScoreTable& table) {
    // Scores sorted next to their record positions, then the three arrays follow.
    struct Entry {
        double score;
        size_t index;
    };
    std::vector<Entry> entries(table.tableScore.size());
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = {table.tableScore[i], i};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
    permute(table.tableName, order);
    permute(table.tableScore, order);
    permute(table.tableDate, order);
}

bool endsListing(const std::string& name, double score) {
    return name.rfind("..", 0) == 0 || score == 0;
}

std::string scoreField(double score) {
    std::string text = " " + shortestDecimalText(score);
    if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
    return text;
}

void rebuildScoreTable(RebuildMode mode) {
    openPlayerFile();
    const int64_t count = playerRecordCount();
    ScoreTable table;
    table.tableName.reserve(static_cast<size_t>(count));
    table.tableScore.reserve(static_cast<size_t>(count));
    table.tableDate.reserve(static_cast<size_t>(count));
    bool credited = false;
    for (int64_t first = 1; first <= count; first += kTableBatch) {
        auto batch = readPlayerRecords(first, std::min(kTableBatch, count - first + 1));
        for (size_t k = 0; k < batch.size(); ++k) {
            PlayerRecord& record = batch[k];
            // Only the caller's first record is the one the lookup counts games in.
            if (mode == RebuildMode::Crediting && !credited &&
                sameName(record.playerName, visitState.playerKey)) {
                playerBuffer = record;
                playerBufferNumber = first + static_cast<int64_t>(k);
                creditGamePoints(gamePointResult);
                record.score = playerBuffer.score;
                credited = true;
            }
            // Damaged names, dates and scores list harmlessly; the record itself is
            // left alone.
            table.tableName.push_back(printableName(std::move(record.playerName)));
            table.tableScore.push_back(usableScore(record.score));
            table.tableDate.push_back(printableName(std::move(record.lastPlayDate)));
        }
    }
    closePlayerFile();
    sortScoreTable(table);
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
    const size_t count = scoreTable.tableName.size();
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
        const std::string& name = scoreTable.tableName[i];
        const double score = scoreTable.tableScore[i];
        if (endsListing(name, score)) break;
        displayText(name + "  " + scoreField(score) + std::string(6, ' ') + scoreTable.tableDate[i],
                    11, 0, 0, 0, row, 13, 0, 0, 0, 0);
    }
    if (!exited) pressEnter();
    showHallOfFame();
}

}  // namespace kestron
