// The player list reads through the records layer (read-only, shared locks), so
// it can run while nodes play.
#include "tools/players.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <vector>

#include "game/scoring.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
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
    std::vector<PlayerRecord> records;
    double pool = 0;
    if (!platform::directoryExists(directory.empty() ? std::string(".") : directory)) {
        errors << "kestron players: " << directory << " is not a directory\n";
        return 2;
    }
    try {
        records = readPlayerFileIn(directory);
        pool = readPoolIn(directory);
    } catch (const RunTimeError& failure) {
        errors << "kestron players: cannot read " << failure.detail << " (error "
               << failure.errorNumber << ")\n";
        return 2;
    }

    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return usableScore(records[a].score) > usableScore(records[b].score);
    });
    const std::string today = recordDateToday();

    if (csv) {
        out << "rank,name,score,games_this_month,games_today,last_play\n";
    } else {
        out << "Rank  Name                            Score  Month  Today  Last play\n";
    }
    int rank = 0;
    for (const size_t index : order) {
        const PlayerRecord& record = records[index];
        ++rank;
        // The day's count belongs to the day of the last play.
        const int gamesToday = record.lastPlayDate == today ? record.gamesToday : 0;
        const std::string name = printableUtf8(record.playerName);
        const std::string score = shortestDecimalText(usableScore(record.score));
        if (csv) {
            out << rank << ',' << csvField(name) << ',' << score << ',' << record.gamesThisMonth << ','
                << gamesToday << ',' << csvField(record.lastPlayDate) << "\n";
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%4d  ", rank);
        std::string line = number + name;
        const size_t width = 6 + columnsOf(name);
        if (width < 36) line.append(36 - width, ' ');
        char rest[96];
        std::snprintf(rest, sizeof rest, "%*s  %5d  %5d  %s", 7, score.c_str(), record.gamesThisMonth,
                      gamesToday, record.lastPlayDate.c_str());
        out << line << ' ' << rest << "\n";
    }
    if (!csv) {
        out << (records.empty() ? "No players this month.\n" : "")
            << "Pool: " << shortestDecimalText(pool) << "\n";
    }
    return 0;
}

}  // namespace kestron
