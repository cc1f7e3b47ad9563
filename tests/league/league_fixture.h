// Standings entries and packets for the league tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "league/packet.h"
#include "records/standings_file.h"

namespace kestron::testing {

// An entry as it reads back from the file (fields at their full widths).
inline StandingsEntry entry(const std::string& bbs, const std::string& name, double score,
                            const std::string& date = "12-20", const std::string& loc = "   ") {
    StandingsEntry e = newStandingsEntry();
    e.entryBbs = bbs;
    e.entryName = name;
    e.entryScore = score;
    e.entryDate = date;
    e.entryLoc = loc;
    e.entryPlays = "    1";
    return decodeStandingsEntry(encodeStandingsEntry(e));
}

// Entries as the league keeps them: their bytes side by side.
inline std::string bytesOf(const std::vector<StandingsEntry>& entries) {
    std::string bytes;
    for (const auto& e : entries) bytes += encodeStandingsEntry(e);
    return bytes;
}

inline StandingsRecords records(const std::vector<StandingsEntry>& entries) {
    return {newStandingsHeader(), bytesOf(entries)};
}

inline LeaguePacket boardPacket(const std::string& board, const std::string& location, int64_t sequence,
                                const std::vector<StandingsEntry>& entries, const std::string& month = "2026-12") {
    LeaguePacket packet;
    packet.league = "KDL";
    packet.board = board;
    packet.location = location;
    packet.month = month;
    packet.sequence = sequence;
    packet.entries = bytesOf(entries);
    return packet;
}

// Name and score of each entry, in file order, for comparisons.
inline std::vector<std::string> listing(const std::vector<StandingsEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        std::string name = e.entryName, bbs = e.entryBbs;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!bbs.empty() && bbs.back() == ' ') bbs.pop_back();
        out.push_back(name + "@" + bbs + "=" + std::to_string(static_cast<long>(e.entryScore)) + "/" + e.entryLoc);
    }
    return out;
}

inline std::vector<std::string> listing(std::string_view entries) {
    std::vector<StandingsEntry> decoded;
    for (size_t k = 0; k < standingsEntryCount(entries); ++k)
        decoded.push_back(decodeStandingsEntry(standingsEntryAt(entries, k)));
    return listing(decoded);
}

}  // namespace kestron::testing
