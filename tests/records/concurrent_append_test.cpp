// Nodes adding new players to the same KESTRON.USR at the same moment, and one
// caller on several nodes at once.
#include <map>

#include "records_fixture.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "support/nodes.h"

namespace kestron::testing {
namespace {

constexpr int kNodes = 3;
constexpr int kPlayersPerNode = 60;

std::string playerName(int node, int player) {
    return "NODE " + std::to_string(node) + " PLAYER " + std::to_string(player);
}

// Runs in the child: adds this node's players one lookup at a time.
void addPlayers(int node) {
    for (int player = 0; player < kPlayersPerNode; ++player) {
        visitState.playerKey = keyOf(playerName(node, player));
        resetDailyLimitMarks();
        lookUpPlayer();
    }
}

class ConcurrentAppendTest : public RecordsTest {};

TEST_F(ConcurrentAppendTest, NodesNeverShareARecordNumber) {
    // A whole file, and one with a torn tail that the first new record replaces.
    const std::string tornTail = thisMonth() + std::string(18, 'x');
    for (const std::string& initial : {std::string(), tornTail}) {
        for (bool locking : {false, true}) {
            SCOPED_TRACE((initial.empty() ? "whole file" : "torn tail") +
                         std::string(locking ? ", locking" : ""));
            callerInfo.recordLocking = locking;
            writeBytes("KESTRON.USR", initial);
            runNodes(kNodes, addPlayers);

            const std::string bytes = readBytes("KESTRON.USR");
            ASSERT_EQ(bytes.size(), 52u * kNodes * kPlayersPerNode);
            std::map<std::string, int> seen;
            for (size_t at = 0; at < bytes.size(); at += 52) {
                const PlayerRecord record = decodePlayerRecord(bytes.substr(at, 52));
                seen[record.playerName] += 1;
                EXPECT_EQ(record.gamesToday, 1);
            }
            for (int node = 0; node < kNodes; ++node)
                for (int player = 0; player < kPlayersPerNode; ++player)
                    EXPECT_EQ(seen[keyOf(playerName(node, player))], 1) << playerName(node, player);
        }
    }
}

// A dropped connection and a redial: the same new caller starts games on several
// nodes at once. With record locking on, there is one record and every start and
// every game's points are counted.
TEST_F(ConcurrentAppendTest, OneCallerOnSeveralNodesHasOneRecordWithEveryGame) {
    constexpr int kGamesPerNode = 20;
    callerInfo.recordLocking = true;
    gameSettings.gamesPerDay = 999;
    visitState.gamesAllowed = 999;
    writeBytes("KESTRON.USR", "");
    runNodes(kNodes, [](int) {
        visitState.playerKey = keyOf("JOHN DOE");
        for (int game = 0; game < kGamesPerNode; ++game) {
            resetDailyLimitMarks();
            lookUpPlayer();
            gamePointResult = 10;
            rebuildScoreTable(RebuildMode::Crediting);
        }
    });
    const std::string bytes = readBytes("KESTRON.USR");
    ASSERT_EQ(bytes.size(), 52u);
    const PlayerRecord record = decodePlayerRecord(bytes);
    EXPECT_EQ(record.gamesThisMonth, kNodes * kGamesPerNode);
    EXPECT_EQ(record.gamesToday, kNodes * kGamesPerNode);
    EXPECT_EQ(record.score, 10.0 * kNodes * kGamesPerNode);
}

}  // namespace
}  // namespace kestron::testing
