// League packets: the files the league tool sends between boards. A few header
// lines (league, board, location code, month, sequence number, kind, record count,
// checksum) ended by an empty line, then whole standings records as KESTRON.ISC
// holds them: a board's packet carries its own entries, the hub's table carries
// the standings header (the prior winner) followed by every board's entries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "league/league_config.h"
#include "records/standings_file.h"

namespace kestron {

enum class PacketKind { Board, Table };

struct LeaguePacket {
    PacketKind kind = PacketKind::Board;
    std::string league;
    std::string board;       // the sending board's bbsName
    std::string location;    // its location code, three characters
    std::string month;       // YYYY-MM, the month the sender's standings are for
    int64_t sequence = 0;    // grows with every export of the sending board
    StandingsHeader header;  // tables only
    std::string entries;     // whole entries side by side, as in StandingsRecords
};

std::string encodeLeaguePacket(const LeaguePacket& packet);
// Null, with the reason in `problem`, for anything but a whole, intact packet.
// The entries are kept as they are written back (reserved bytes blank).
std::optional<LeaguePacket> decodeLeaguePacket(std::string bytes, std::string& problem);

// Packet file names: LEAGUE.ZONE-NET-NODE-POINT.SEQUENCE.kdl, so that packets of
// several senders and exports never share a name in an inbound.
struct PacketName {
    std::string league;
    FtnAddress from;
    int64_t sequence = 0;
};
inline const char* const kPacketExtension = ".kdl";
std::string packetFileName(const PacketName& name);
std::optional<PacketName> parsePacketFileName(const std::string& fileName);

}  // namespace kestron
