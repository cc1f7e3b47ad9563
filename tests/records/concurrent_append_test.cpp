// Nodes adding new players to the same KESTRON.USR at the same moment.
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "bbs/caller_info.h"
#include "game/game_state.h"
#include "records_fixture.h"

namespace kestron::testing {
namespace {

constexpr int kNodes = 3;
constexpr int kPlayersPerNode = 60;

std::string playerName(int node, int player) {
    return "NODE " + std::to_string(node) + " PLAYER " + std::to_string(player);
}

// Runs in the child: adds this node's players one lookup at a time.
[[noreturn]] void runNode(int node) {
    try {
        for (int player = 0; player < kPlayersPerNode; ++player) {
            visitState.playerKey = keyOf(playerName(node, player));
            resetDailyLimitMarks();
            lookUpPlayer();
        }
    } catch (...) {
        _exit(1);
    }
    _exit(0);
}

class ConcurrentAppendTest : public RecordsTest {};

TEST_F(ConcurrentAppendTest, NodesNeverShareARecordNumber) {
    // A whole file, and one with a torn tail that the first new record must not overlap.
    const std::string tornTail = thisMonth() + std::string(18, 'x');
    for (const std::string& initial : {std::string(), tornTail}) {
        for (bool locking : {false, true}) {
            SCOPED_TRACE((initial.empty() ? "whole file" : "torn tail") +
                         std::string(locking ? ", locking" : ""));
            callerInfo.recordLocking = locking;
            writeBytes("KESTRON.USR", initial);
            std::vector<pid_t> children;
            for (int node = 0; node < kNodes; ++node) {
                pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) runNode(node);
                children.push_back(pid);
            }
            for (pid_t pid : children) {
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }

            const std::string bytes = readBytes("KESTRON.USR");
            const size_t kept = initial.empty() ? 0 : 52;
            ASSERT_EQ(bytes.size(), kept + 52u * kNodes * kPlayersPerNode);
            EXPECT_EQ(bytes.substr(0, initial.size()), initial);
            std::map<std::string, int> seen;
            for (size_t at = kept; at < bytes.size(); at += 52) {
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

}  // namespace
}  // namespace kestron::testing
