// The player list reads through the records layer (read-only, shared locks), so
// it can run while nodes play.
#include "tools/players.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "game/scoring.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/score_listing.h"
#include "text/number_text.h"
#include "text/printable_name.h"

namespace kestron {

namespace {

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A visible width for the UTF-8 name column: one column per code point.
size_t columnsOf(const std::string& text) {
    size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int runPlayersCommand(const std::vector<std::string>& arguments) {
    bool csv = false;
    std::string directory;
    for (const std::string& argument : arguments) {
        if (argument == "--csv") {
            csv = true;
        } else if (directory.empty() && !argument.empty() && argument[0] != '-') {
            directory = argument;
        } else {
            std::cerr << "usage: kestron players [--csv] [DOOR-DIRECTORY]\n";
            return 2;
        }
    }
    return listPlayers(directory.empty() ? "." : directory, csv, std::cout, std::cerr);
}

int listPlayers(const std::string& directory, bool csv, std::ostream& out, std::ostream& errors) {
    std::string bytes;
    double pool = 0;
    if (!platform::directoryExists(directory.empty() ? std::string(".") : directory)) {
        errors << "kestron players: " << directory << " is not a directory\n";
        return 2;
    }
    try {
        bytes = readPlayerFileBytesIn(directory);
        // The pool the next game would play for: the door raises it to its floor.
        pool = std::max(readPoolIn(directory), kPoolFloor);
    } catch (const RunTimeError& failure) {
        errors << "kestron players: cannot read " << failure.detail << " (error "
               << failure.errorNumber << ")\n";
        return 2;
    }

    // Ranked as the door ranks (by score, equal scores in record order), each record
    // read from the file's bytes as its line is written: a million players cost the
    // file and a small entry each.
    const std::string_view all(bytes);
    const size_t count = bytes.size() / kPlayerRecordLength;
    ScoreTable table;
    table.ranked.reserve(count);
    for (size_t k = 0; k < count; ++k)
        table.ranked.push_back({usableScore(playerScoreBytes(all.substr(k * kPlayerRecordLength, kPlayerRecordLength))),
                                static_cast<uint32_t>(k + 1), ScoreTable::kNoText});
    sortScoreTable(table);
    const std::string today = recordDateToday();

    std::string text;
    constexpr size_t kFlushAt = 1 << 16;
    text.reserve(kFlushAt + 256);
    text += csv ? "rank,name,score,games_this_month,games_today,last_play\n"
                : "Rank  Name                            Score  Month  Today  Last play\n";
    int rank = 0;
    for (const ScoreTable::Entry& entry : table.ranked) {
        const std::string_view raw = all.substr((entry.record - 1) * size_t{kPlayerRecordLength}, kPlayerRecordLength);
        ++rank;
        const std::string_view lastPlayDate = playerLastPlayDateBytes(raw);
        const int gamesThisMonth = playerGamesThisMonthBytes(raw);
        // The day's count belongs to the day of the last play.
        const int gamesToday = lastPlayDate == today ? playerGamesTodayBytes(raw) : 0;
        const std::string name = printableUtf8(playerNameBytes(raw));
        const std::string score = shortestDecimalText(entry.score);
        if (csv) {
            text += std::to_string(rank);
            text += ',';
            text += csvField(name);
            text += ',';
            text += score;
            text += ',';
            text += std::to_string(gamesThisMonth);
            text += ',';
            text += std::to_string(gamesToday);
            text += ',';
            text += csvField(std::string(lastPlayDate));
            text += '\n';
        } else {
            char number[16];
            std::snprintf(number, sizeof number, "%4d  ", rank);
            text += number;
            text += name;
            const size_t width = 6 + columnsOf(name);
            if (width < 36) text.append(36 - width, ' ');
            // The date as far as a NUL, as C text.
            const std::string date(lastPlayDate.substr(0, lastPlayDate.find('\0')));
            char rest[96];
            std::snprintf(rest, sizeof rest, "%*s  %5d  %5d  %s", 7, score.c_str(), gamesThisMonth, gamesToday,
                          date.c_str());
            text += ' ';
            text += rest;
            text += '\n';
        }
        if (text.size() >= kFlushAt) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    if (!csv) {
        text += count == 0 ? "No players this month.\n" : "";
        text += "Pool: " + shortestDecimalText(pool) + "\n";
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}

}  // namespace kestron
