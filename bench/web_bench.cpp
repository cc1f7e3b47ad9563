// The web refresh at the end of a visit (index.html and scores.json from the player
// file, the pool, the hall of fame and, with inter-BBS play, a KESTRON.ISC of 2n
// entries) at n players; beside it, the end of a visit's own table and bulletins
// from the same player file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench_files.h"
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

// The standings' door directory with a web directory and ten years of a hall of fame.
struct DoorDirectory : bench::StandingsDirectory {
    explicit DoorDirectory(int64_t n) : StandingsDirectory(n) {
        fs::create_directory("www");
        // Ten years of months.
        std::ofstream fame("MARHOF.ASC", std::ios::binary);
        fame << "THIS BOARD\r\nKESTRON    Hall of Fame\r\n \r\n";
        for (int m = 0; m < 120; ++m)
            fame << std::string(17, ' ') << (m % 12 < 9 ? "0" : "") << m % 12 + 1 << "/" << 10 + m / 12
                 << "  PLAYER......................     " << 1000 + m << "\r\n";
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
