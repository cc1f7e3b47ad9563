// The inter-BBS standings at size: this board's update from a player file of n
// players into a KESTRON.ISC already holding n entries of another board and n of
// this one (the update that runs at every visit's end), loading and ranking that
// file for the screen, and the whole end of a visit with standings on (update,
// first page of the screen, both bulletins); beside them, the bare read of that
// file, its read-and-sort, and the least work of a visit's end (the two files
// read, the bulletins' bytes written).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench_caller.h"
#include "bench_files.h"
#include "game/flow.h"
#include "platform/line.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings.h"
#include "records/standings_file.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "support/memory_line.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;
using bench::StandingsDirectory;
using bench::writeDurably;

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}


// A visit's end: this board's entries already up to date but for one player.
void update(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    updateStandings();
    for (auto _ : state) {
        state.PauseTiming();
        openPlayerFile();
        playerBuffer = readPlayerRecords(1, 1).front();
        playerBuffer.score += 1;
        writePlayerRecord(1);
        closePlayerFile();
        state.ResumeTiming();
        updateStandings();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first update after the entries of most players went stale (the month's new
// scores): nearly every entry of this board is written.
void updateStale(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    const std::string stale = readAll("KESTRON.ISC");
    for (auto _ : state) {
        state.PauseTiming();
        { std::ofstream("KESTRON.ISC", std::ios::binary) << stale; }
        state.ResumeTiming();
        updateStandings();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void loadAndRank(benchmark::State& state) {
    StandingsDirectory files(state.range(0));
    for (auto _ : state) {
        loadStandingsTable();
        benchmark::DoNotOptimize(standingsTable.standScore.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

// A bare read: the file in one piece, nothing looked at.
void read(benchmark::State& state) {
    StandingsDirectory files(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(readAll("KESTRON.ISC").data());
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

// The caller at the visit's end, standings on.
std::shared_ptr<testing::MemoryLineData> callerAtVisitEnd() {
    callerInfo.userName = "PLAYER 17";
    auto line = bench::callerOnMemoryLine("STAND.ASC", "STAND.ANS");
    gameSettings.interBbsActive = true;
    return line;
}

// A visit's end as the caller sees it, with one player's score changed since the
// last: the update, the standings' first page (left with "E") and both bulletins.
void visitEnd(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    auto line = callerAtVisitEnd();
    updateStandings();
    for (auto _ : state) {
        state.PauseTiming();
        openPlayerFile();
        playerBuffer = readPlayerRecords(17, 1).front();
        playerBuffer.score += 1;
        writePlayerRecord(17);
        closePlayerFile();
        line->sent.clear();
        line->writes.clear();
        testing::typeText(*line, "e");
        state.ResumeTiming();
        try {
            endVisit();
        } catch (const ExitRequest&) {
        }
    }
    platform::lineClose();
    standingsTable = StandingsTable{};
    state.SetItemsProcessed(state.iterations() * state.range(0));
}


// The least a visit's end can do: both files read, and the bulletins' bytes (as
// a visit's end wrote them) written to two files, each flushed and renamed into place.
void visitEndLeast(benchmark::State& state) {
    callerInfo.recordLocking = true;
    StandingsDirectory files(state.range(0));
    auto line = callerAtVisitEnd();
    testing::typeText(*line, "e");
    try {
        endVisit();
    } catch (const ExitRequest&) {
    }
    platform::lineClose();
    standingsTable = StandingsTable{};
    const std::string plain = readAll("STAND.ASC"), ansi = readAll("STAND.ANS");
    for (auto _ : state) {
        benchmark::DoNotOptimize(readAll("KESTRON.ISC").data());
        benchmark::DoNotOptimize(readAll("KESTRON.USR").data());
        writeDurably("LEAST.ASC", plain);
        writeDurably("LEAST.ANS", ansi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline: the same KESTRON.ISC read in one piece and its entries ranked by
// score, with nothing decoded.
void bare(benchmark::State& state) {
    StandingsDirectory files(state.range(0));
    for (auto _ : state) {
        const std::string bytes = readAll("KESTRON.ISC");
        std::vector<std::pair<double, size_t>> order;
        order.reserve(bytes.size() / kStandingsRecordLength);
        for (size_t at = kStandingsRecordLength; at + kStandingsRecordLength <= bytes.size();
             at += kStandingsRecordLength) {
            double score = 0;
            std::memcpy(&score, bytes.data() + at + 60, sizeof score);
            order.emplace_back(score, at);
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK(update)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(updateStale)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadAndRank)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(read)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(visitEnd)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(visitEndLeast)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
