// The month's top players, the pool, the hall of fame and the standings, read as the
// door's own screens read them, and scores.json.
#include "tools/web_scores.h"

#include <cstdio>

#include "game/scoring.h"
#include "platform/clock.h"
#include "records/hall_of_fame.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "records/standings.h"
#include "text/number_text.h"
#include "text/printable_name.h"
#include "text/record_bytes.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The player file's month (record 1's tag, as the month's turn reads it), in the
// year it last had: a tag after this month is last year's. An empty file is this
// month.
std::string monthOf(const std::vector<PlayerRecord>& records, const platform::ClockReading& now) {
    int month = now.month;
    int year = now.year;
    if (!records.empty()) {
        const std::string& tag = records.front().monthTag;
        const int stored = (tag.size() == 2 && tag[0] >= '0' && tag[0] <= '9' && tag[1] >= '0' &&
                            tag[1] <= '9')
                               ? (tag[0] - '0') * 10 + (tag[1] - '0')
                               : 0;
        if (stored >= 1 && stored <= 12) {
            if (stored > month) year -= 1;
            month = stored;
        }
    }
    return std::to_string(year) + "-" + twoDigits(month);
}

// The ranking and the listing rule of the top-players screen.
std::vector<WebPlayer> topPlayersOf(const std::vector<PlayerRecord>& records) {
    ScoreTable table;
    table.ranked.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const double score = usableScore(records[i].score);
        uint32_t text = ScoreTable::kNoText;
        if (score > 0) {
            text = static_cast<uint32_t>(table.texts.size() / kTableTextLength);
            table.texts.append(fixedText(records[i].playerName, kTableNameLength));
            table.texts.append(fixedText(records[i].lastPlayDate, kTableDateLength));
        }
        table.ranked.push_back({score, static_cast<uint32_t>(i + 1), text});
    }
    sortScoreTable(table);
    std::vector<WebPlayer> players;
    for (size_t i = 0; i < tableSize(table); ++i) {
        const std::string_view name = tableName(table, i);
        const double score = tableScore(table, i);
        if (endsListing(name, score)) break;
        players.push_back({static_cast<int>(i + 1), printableUtf8(name), score,
                           printableUtf8(tableDate(table, i))});
    }
    return players;
}

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            // The markup characters too, so the data can sit inside a page's script.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Scores as numbers; shortestDecimalText never writes an exponent, so its form is JSON's.
void appendJsonNumber(std::string& out, double value) { out += shortestDecimalText(value); }

// A stored count of digits as a number, null when it holds anything else.
void appendJsonCount(std::string& out, const std::string& digits) {
    bool number = !digits.empty() && digits.size() <= 9;
    for (const char c : digits) number = number && c >= '0' && c <= '9';
    out += number ? std::to_string(std::stol(digits)) : "null";
}

// A hall-of-fame score as written: a number when it reads as one, else its text.
void appendJsonScoreText(std::string& out, const std::string& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    size_t end = digits;
    if (digits > 0 && end < text.size() && text[end] == '.') {
        size_t fraction = end + 1;
        while (fraction < text.size() && text[fraction] >= '0' && text[fraction] <= '9') ++fraction;
        if (fraction > end + 1) end = fraction;
    }
    // JSON's numbers have no leading zeros.
    if (digits == 0 || end != text.size() || (digits > 1 && text[0] == '0')) appendJsonString(out, text);
    else out += text;
}

// "key": as the next member of an object.
void appendKey(std::string& out, const char* key, bool first = false) {
    if (!first) out += ", ";
    out += '"';
    out += key;
    out += "\": ";
}

}  // namespace

WebScores gatherWebScores(const std::string& boardName, bool interBbs) {
    WebScores scores;
    const platform::ClockReading now = platform::clockNow();
    scores.board = printableUtf8(boardName);
    scores.written = std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day) +
                     "T" + twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" +
                     twoDigits(now.second);
    const std::vector<PlayerRecord> records = readPlayerFileIn(".");
    scores.month = monthOf(records, now);
    scores.pool = readPoolIn(".");
    scores.topPlayers = topPlayersOf(records);
    for (const HallOfFameEntry& entry : readHallOfFame())
        scores.hallOfFame.push_back(
            {printableUtf8(entry.month), printableUtf8(entry.name), trimBlanks(entry.score)});
    if (!interBbs) return scores;

    scores.standingsOn = true;
    loadStandingsTable();
    const StandingsTable& table = standingsTable;
    scores.priorWinnerName = printableUtf8(table.header.priorWinnerName);
    scores.priorWinnerBoard = printableUtf8(table.header.priorWinnerBbs);
    scores.priorWinnerScore = usableScore(table.header.priorWinnerScore);
    for (size_t i = 0; i < table.standScore.size(); ++i) {
        if (!(table.standScore[i] > 0)) continue;
        scores.standings.push_back({printableUtf8(table.standName[i]), table.standScore[i],
                                    trimBlanks(printableUtf8(table.standPlays[i])),
                                    printableUtf8(table.standBbs[i]), printableUtf8(table.standLoc[i])});
    }
    return scores;
}

std::string scoresJson(const WebScores& scores) {
    std::string out;
    out.reserve(4096 + 100 * (scores.topPlayers.size() + scores.hallOfFame.size() + scores.standings.size()));
    out += "{\n  \"board\": ";
    appendJsonString(out, scores.board);
    out += ",\n  \"month\": ";
    appendJsonString(out, scores.month);
    out += ",\n  \"written\": ";
    appendJsonString(out, scores.written);
    out += ",\n  \"pool\": ";
    appendJsonNumber(out, scores.pool);
    out += ",\n  \"top_players\": [";
    for (size_t i = 0; i < scores.topPlayers.size(); ++i) {
        const WebPlayer& p = scores.topPlayers[i];
        out += i == 0 ? "\n    {" : ",\n    {";
        appendKey(out, "rank", true);
        out += std::to_string(p.rank);
        appendKey(out, "name");
        appendJsonString(out, p.name);
        appendKey(out, "score");
        appendJsonNumber(out, p.score);
        appendKey(out, "last_play");
        appendJsonString(out, p.lastPlay);
        out += '}';
    }
    out += scores.topPlayers.empty() ? "],\n" : "\n  ],\n";
    out += "  \"hall_of_fame\": [";
    for (size_t i = 0; i < scores.hallOfFame.size(); ++i) {
        const WebFameMonth& m = scores.hallOfFame[i];
        out += i == 0 ? "\n    {" : ",\n    {";
        appendKey(out, "month", true);
        appendJsonString(out, m.month);
        appendKey(out, "name");
        appendJsonString(out, m.name);
        appendKey(out, "score");
        appendJsonScoreText(out, m.score);
        out += '}';
    }
    out += scores.hallOfFame.empty() ? "],\n" : "\n  ],\n";
    if (!scores.standingsOn) return out + "  \"standings\": null\n}\n";
    out += "  \"standings\": {\n    \"prior_winner\": {";
    appendKey(out, "name", true);
    appendJsonString(out, scores.priorWinnerName);
    appendKey(out, "board");
    appendJsonString(out, scores.priorWinnerBoard);
    appendKey(out, "score");
    appendJsonNumber(out, scores.priorWinnerScore);
    out += "},\n    \"entries\": [";
    for (size_t i = 0; i < scores.standings.size(); ++i) {
        const WebStanding& e = scores.standings[i];
        out += i == 0 ? "\n      {" : ",\n      {";
        appendKey(out, "name", true);
        appendJsonString(out, e.name);
        appendKey(out, "board");
        appendJsonString(out, e.board);
        appendKey(out, "location");
        appendJsonString(out, e.location);
        appendKey(out, "score");
        appendJsonNumber(out, e.score);
        appendKey(out, "plays");
        appendJsonCount(out, e.plays);
        out += '}';
    }
    out += scores.standings.empty() ? "]\n" : "\n    ]\n";
    return out + "  }\n}\n";
}

}  // namespace kestron
