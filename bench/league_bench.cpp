// The league tool at the hub, with B boards of 1,000 players each: an import of one
// packet from every board into a KESTRON.ISC that holds the last table, beside the
// least work of it (the packets and the table read, the new table written and
// flushed); and an export of the whole table to every board, with the bytes it
// writes beside those of one table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench_files.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/league_tool.h"
#include "league/packet.h"
#include "platform/clock.h"
#include "records/standings_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;
using bench::writeDurably;

constexpr int kPlayers = 1000;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }


// Bytes this process has written so far (every write call, to any file).
int64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

std::string boardName(int b) { return "BOARD " + std::to_string(b); }

// The hub's directory: the table as the last import left it, a packet of new
// scores from every board in the inbound, and what the tool remembers.
struct HubDirectory {
    fs::path previous = fs::current_path();
    fs::path dir;
    LeagueConfig config;
    std::string standings, state;
    std::map<std::string, std::string> packets;  // inbound name -> bytes

    explicit HubDirectory(int boards) {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        fs::create_directories(dir / "in");
        const auto now = platform::clockNow();
        char month[16], day[16];
        std::snprintf(month, sizeof month, "%04d-%02d", now.year, now.month);
        std::snprintf(day, sizeof day, "%02d-%02d", now.month, now.day);
        std::ostringstream text;
        text << "league KDL\nboard HUB BOARD\nlocation HUB\nhub self\nmember 1:999/1 HUB BOARD\n";
        for (int b = 0; b < boards; ++b) text << "member 1:999/" << b + 2 << " " << boardName(b) << "\n";
        text << "inbound " << (dir / "in").string() << "\noutbound " << (dir / "out").string() << "\n";
        config = parseLeagueConfig(text.str(), "league.cfg");

        StandingsContents table{newStandingsHeader(), {}};
        LeagueState known;
        known.sequence = 1;
        known.month = month;
        for (int b = 0; b < boards; ++b) {
            LeaguePacket packet;
            packet.league = "KDL";
            packet.board = boardName(b);
            packet.location = "B" + std::to_string(b % 100);
            packet.location.resize(3, ' ');
            packet.month = month;
            packet.sequence = 2;
            for (int i = 0; i < kPlayers; ++i) {
                StandingsEntry entry = newStandingsEntry();
                entry.entryBbs = boardName(b);
                entry.entryName = "PLAYER " + std::to_string(i);
                entry.entryScore = (i * 7 + b) % 5000;
                entry.entryDate = day;
                entry.entryLoc = packet.location;
                entry.entryPlays = "    5";
                table.entries.push_back(entry);
                entry.entryScore += 10;
                packet.entries += encodeStandingsEntry(entry);
            }
            const FtnAddress from{1, 999, b + 2, 0};
            packets[packetFileName({"KDL", from, packet.sequence})] = encodeLeaguePacket(packet);
            known.seen[formatFtnAddress(from)] = 1;
        }
        rewriteStandingsFile(table);
        writeLeagueState(known);
        standings = readAll(kStandingsFileName);
        state = readAll(kLeagueStateFileName);
    }
    // Back to the state before an import.
    void restore() const {
        writeAll(kStandingsFileName, standings);
        writeAll(kLeagueStateFileName, state);
        for (const auto& [name, bytes] : packets) writeAll(dir / "in" / name, bytes);
    }
    ~HubDirectory() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

void import(benchmark::State& state) {
    HubDirectory hub(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        hub.restore();
        state.ResumeTiming();
        leagueImport(hub.config);
    }
    state.counters["table_MB"] = static_cast<double>(fs::file_size(kStandingsFileName)) / 1e6;
}

// The least an import can do: every packet and the table read, and a table of the
// same size written and flushed.
void importLeast(benchmark::State& state) {
    HubDirectory hub(static_cast<int>(state.range(0)));
    hub.restore();
    for (auto _ : state) {
        for (const auto& [name, bytes] : hub.packets) benchmark::DoNotOptimize(readAll(hub.dir / "in" / name).data());
        const std::string table = readAll(kStandingsFileName);
        writeDurably("LEAST.ISC", table);
    }
}

// The hub's table to every board; written_MB beside table_MB, the packet's size.
void exportTable(benchmark::State& state) {
    HubDirectory hub(static_cast<int>(state.range(0)));
    hub.restore();
    leagueImport(hub.config);
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(hub.dir / "out");
        const int64_t before = bytesWritten();
        state.ResumeTiming();
        leagueExport(hub.config);
        state.PauseTiming();
        written = bytesWritten() - before;
        state.ResumeTiming();
    }
    const std::string name = packetFileName({"KDL", {1, 999, 1, 0}, readLeagueState().sequence});
    state.counters["written_MB"] = static_cast<double>(written) / 1e6;
    state.counters["table_MB"] =
        static_cast<double>(fs::file_size(hub.dir / "out/kestron-league/1-999-2-0" / name)) / 1e6;
}

// The least an export can do: one table written and flushed.
void exportLeast(benchmark::State& state) {
    HubDirectory hub(static_cast<int>(state.range(0)));
    hub.restore();
    leagueImport(hub.config);
    const std::string table = readAll(kStandingsFileName);
    for (auto _ : state) writeDurably("LEAST.ISC", table);
}

BENCHMARK(import)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(importLeast)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(exportTable)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(exportLeast)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
