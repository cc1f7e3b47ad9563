// The web refresh at the end of a visit (index.html and scores.json from the player
// file, the pool, the hall of fame and, with inter-BBS play, a KESTRON.ISC of 2n
// entries) at n players; beside it, the end of a visit's own table and bulletins
// from the same player file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/scoring.h"
#include "records/hall_of_fame.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "records/standings_file.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "tools/web_command.h"

namespace {

namespace fs = std::filesystem;
using namespace kestron;

struct DoorDirectory {
    fs::path previous = fs::current_path();
    fs::path dir;
    explicit DoorDirectory(int64_t n) {
        char pattern[] = "/tmp/kestron-bench-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        fs::create_directory("www");
        callerInfo.bbsName = "THIS BOARD";
        std::ofstream players("KESTRON.USR", std::ios::binary);
        std::ofstream standings("KESTRON.ISC", std::ios::binary);
        standings << encodeStandingsHeader(newStandingsHeader());
        const std::string today = recordDateToday();
        for (int64_t i = 0; i < n; ++i) {
            std::string name = "PLAYER " + std::to_string(i);
            name.resize(30, ' ');
            players << encodePlayerRecord({today.substr(0, 2), name, static_cast<double>(i % 5000), 5, today, 1});
            for (const char* bbs : {"ANOTHER BOARD", "THIS BOARD"}) {
                StandingsEntry entry = newStandingsEntry();
                entry.entryBbs = bbs;
                entry.entryName = name.substr(0, 25);
                entry.entryScore = static_cast<double>(i % 7000);
                entry.entryDate = today.substr(0, 5);
                entry.entryPlays = "    5";
                standings << encodeStandingsEntry(entry);
            }
        }
        // Ten years of months.
        std::ofstream fame("MARHOF.ASC", std::ios::binary);
        fame << "THIS BOARD\r\nKESTRON    Hall of Fame\r\n \r\n";
        for (int m = 0; m < 120; ++m)
            fame << std::string(17, ' ') << (m % 12 < 9 ? "0" : "") << m % 12 + 1 << "/" << 10 + m / 12
                 << "  PLAYER......................     " << 1000 + m << "\r\n";
    }
    ~DoorDirectory() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

void refresh(benchmark::State& state) {
    DoorDirectory files(state.range(0));
    const bool interBbs = state.range(1) != 0;
    for (auto _ : state) {
        if (!refreshWebScores("www", callerInfo.bbsName, interBbs)) state.SkipWithError("not written");
    }
    state.counters["page_KB"] = static_cast<double>(fs::file_size("www/index.html")) / 1e3;
    state.counters["json_KB"] = static_cast<double>(fs::file_size("www/scores.json")) / 1e3;
}

// What every visit's end does already: the table rebuilt and both bulletins written.
void visitEndBulletins(benchmark::State& state) {
    DoorDirectory files(state.range(0));
    gameSettings.topPlayersBulletinPath = "TOP.ASC";
    gameSettings.ansiBulletinPath = "TOP.ANS";
    for (auto _ : state) {
        // A new build each pass, as after a visit's last game.
        scoreTable = ScoreTable{};
        rebuildScoreTable(RebuildMode::TableOnly);
        writeTopPlayersBulletins();
    }
    scoreTable = ScoreTable{};
}

BENCHMARK(refresh)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->ArgNames({"players", "interbbs"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(visitEndBulletins)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
