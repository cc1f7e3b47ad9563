#include "league/packet.h"

#include <cstdio>
#include <string_view>

#include "league/exact_number.h"
#include "platform/checksum.h"
#include "text/text_case.h"

namespace kestron {

namespace {

constexpr std::string_view kMagic = "KESTRON LEAGUE PACKET 1";
// A bound against a header that would have the reader hold gigabytes; a hub's
// table of a large league (a thousand boards of a thousand players, 251 MB) fits.
constexpr std::size_t kMaxRecords = 1000000;

}  // namespace

std::string encodeLeaguePacket(const LeaguePacket& packet) {
    std::string records;
    records.reserve(512 + kStandingsRecordLength + packet.entries.size());  // the head goes in front
    if (packet.kind == PacketKind::Table) records += encodeStandingsHeader(packet.header);
    records.append(packet.entries, 0, standingsEntryCount(packet.entries) * kStandingsRecordLength);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", platform::crc32Of(records));
    std::string text(kMagic);
    text += "\r\nleague " + packet.league;
    text += "\r\nboard " + packet.board;
    text += "\r\nlocation " + packet.location;
    text += "\r\nmonth " + packet.month;
    text += "\r\nsequence " + std::to_string(packet.sequence);
    text += std::string("\r\nkind ") + (packet.kind == PacketKind::Table ? "table" : "board");
    text += "\r\nrecords " + std::to_string(records.size() / kStandingsRecordLength);
    text += "\r\ncrc32 " + std::string(crc) + "\r\n\r\n";
    records.insert(0, text);
    return records;
}

std::optional<LeaguePacket> decodeLeaguePacket(std::string bytes, std::string& problem) {
    const auto headEnd = bytes.find("\r\n\r\n");
    if (bytes.compare(0, kMagic.size(), kMagic) != 0 || headEnd == std::string::npos) {
        problem = "not a league packet, or its header is cut short";
        return std::nullopt;
    }
    LeaguePacket packet;
    bool haveKind = false, haveSequence = false, haveRecords = false, haveCrc = false;
    std::size_t recordCount = 0;
    uint32_t crc = 0;
    std::string_view head(bytes.data(), headEnd);
    head.remove_prefix(kMagic.size());
    while (!head.empty()) {
        if (!head.starts_with("\r\n")) {
            problem = "a garbled header line";
            return std::nullopt;
        }
        head.remove_prefix(2);
        const auto end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end);
        const auto gap = line.find(' ');
        const std::string_view key = line.substr(0, gap);
        const std::string_view value = gap == std::string_view::npos ? std::string_view() : line.substr(gap + 1);
        bool good = true;
        if (key == "league") packet.league = value;
        else if (key == "board") packet.board = value;
        else if (key == "location") packet.location = value;
        else if (key == "month") packet.month = value, good = leagueMonthText(value);
        else if (key == "sequence") good = haveSequence = exactNumber(value, packet.sequence) && packet.sequence > 0;
        else if (key == "kind") {
            good = haveKind = value == "board" || value == "table";
            packet.kind = value == "table" ? PacketKind::Table : PacketKind::Board;
        } else if (key == "records") good = haveRecords = exactNumber(value, recordCount) && recordCount <= kMaxRecords;
        else if (key == "crc32") good = haveCrc = value.size() == 8 && exactNumber(value, crc, 16);
        else good = false;
        if (!good) {
            problem = "a garbled header line \"" + std::string(line.substr(0, 60)) + "\"";
            return std::nullopt;
        }
    }
    if (packet.league.empty() || packet.board.empty() || packet.location.size() != 3 || packet.month.empty() ||
        !haveSequence || !haveKind || !haveRecords || !haveCrc) {
        problem = "its header lacks a line";
        return std::nullopt;
    }
    const std::string_view records(bytes.data() + headEnd + 4, bytes.size() - headEnd - 4);
    if (records.size() != recordCount * kStandingsRecordLength) {
        problem = "it is cut short or has bytes past its records";
        return std::nullopt;
    }
    if (platform::crc32Of(records) != crc) {
        problem = "its records do not match their checksum";
        return std::nullopt;
    }
    std::size_t at = headEnd + 4;
    if (packet.kind == PacketKind::Table) {
        if (recordCount == 0) {
            problem = "a table without its header record";
            return std::nullopt;
        }
        packet.header = decodeStandingsHeader(records.substr(0, kStandingsRecordLength));
        at += kStandingsRecordLength;
    }
    // The entries keep the packet's own bytes, moved up over its head.
    bytes.erase(0, at);
    packet.entries = std::move(bytes);
    blankStandingsReservedBytes(packet.entries);
    return packet;
}

std::string packetFileName(const PacketName& name) {
    return name.league + "." + std::to_string(name.from.zone) + "-" + std::to_string(name.from.net) + "-" +
           std::to_string(name.from.node) + "-" + std::to_string(name.from.point) + "." +
           std::to_string(name.sequence) + kPacketExtension;
}

std::optional<PacketName> parsePacketFileName(const std::string& fileName) {
    const std::string_view extension(kPacketExtension);
    std::string_view name(fileName);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() <= extension.size()) return std::nullopt;
    if (lowerCase(name.substr(name.size() - extension.size())) != extension) return std::nullopt;
    name.remove_suffix(extension.size());
    const auto first = name.find('.');
    const auto last = name.rfind('.');
    if (first == std::string_view::npos || first == last) return std::nullopt;
    PacketName parsed;
    parsed.league = name.substr(0, first);
    if (!exactNumber(name.substr(last + 1), parsed.sequence)) return std::nullopt;
    std::string_view address = name.substr(first + 1, last - first - 1);
    int* parts[] = {&parsed.from.zone, &parsed.from.net, &parsed.from.node, &parsed.from.point};
    for (int k = 0; k < 4; ++k) {
        const auto dash = k < 3 ? address.find('-') : address.size();
        if (dash == std::string_view::npos || !exactNumber(address.substr(0, dash), *parts[k])) return std::nullopt;
        address = k < 3 ? address.substr(dash + 1) : std::string_view();
    }
    return parsed;
}

}  // namespace kestron
