/*
 * Settles a finished game in points and keeps the jackpot pool, a single record in a file that
 * nodes share. scoreGame works out the result, hands it to the score table through
 * gamePointResult, and then asks about another game. Losses feed the pool, and a win with both
 * columns 2 and 12 complete empties it down to kPoolFloor. Pool changes go through changePool,
 * which opens the file when needed and rewrites the record.
 */
#include "game/scoring.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "game/board.h"
#include "game/flow.h"
#include "game/rules.h"
#include "game/turn_loop.h"
#include "platform/files.h"
#include "records/player_file.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/timekeeping.h"
#include "text/number_text.h"

namespace kestron {

const char* const kJackpotFileName = "Jackpot";

namespace {

enum Location { kOpenAt = 150, kReadAt = 151, kWriteAt = 152, kLockAt = 153 };

platform::SharedFile jackpotFile;

void ensureOpen() {
    if (!jackpotFile.isOpen())
        // Found in any case, like the door's other files (a board from DOS has JACKPOT).
        jackpotFile = platform::fileOpen(platform::fileResolveCase(kJackpotFileName),
                                         platform::OpenMode::ReadWrite, kOpenAt);
}

// Record 1 locked for one transfer when the BBS asks for record locking.
struct RecordOneLock {
    bool held = false;
    RecordOneLock() {
        if (callerInfo.recordLocking) {
            platform::fileLock(jackpotFile, 0, kJackpotRecordLength, kLockAt);
            held = true;
        }
    }
    ~RecordOneLock() {
        if (held) platform::fileUnlock(jackpotFile, 0, kJackpotRecordLength);
    }
    RecordOneLock(const RecordOneLock&) = delete;
    RecordOneLock& operator=(const RecordOneLock&) = delete;
};

JackpotRecord readRecord() {
    return decodeJackpot(platform::fileReadAt(jackpotFile, 0, kJackpotRecordLength, kReadAt));
}

void writeRecord(const JackpotRecord& record) {
    platform::fileWriteAt(jackpotFile, 0, encodeJackpot(record), kWriteAt);
}

template <class Change>
void changePool(Change change) {
    // The file must be open before the lock, which works on jackpotFile. With record locking on,
    // the lock spans read, change and write, so a deposit from another node cannot fall between
    // them and be lost.
    ensureOpen();
    RecordOneLock lock;
    JackpotRecord record = readRecord();
    change(record.pool);
    writeRecord(record);
}

}  // namespace

// Reads by path, without jackpotFile or its record lock, so it works before openJackpot. An empty
// directory means the current one, and no bytes read give 0. The floor is not applied here.
double readPoolIn(const std::string& directory) {
    const std::string path = platform::fileResolveCase(
        (directory.empty() ? std::string(".") : directory) + "/" + kJackpotFileName);
    const std::string bytes = platform::fileReadShared(path, 0, kJackpotRecordLength, kReadAt);
    return bytes.empty() ? 0 : decodeJackpot(bytes).pool;
}

JackpotRecord decodeJackpot(const std::string& bytes) {
    std::string record = bytes;
    record.resize(kJackpotRecordLength, '\0');
    uint64_t bits = 0;
    // The amount is stored lowest byte first, so the loop starts at the highest. For 1.0, byte 7
    // is 3F, byte 6 is F0 and the rest are zero.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(record[i]);
    double pool = std::bit_cast<double>(bits);
    JackpotRecord out;
    // Only what is no amount at all is garbage; a pool with a fraction is a pool.
    out.pool = (std::isfinite(pool) && pool >= 0) ? pool : 0;
    out.unused = record.substr(8, 50);
    return out;
}

std::string encodeJackpot(const JackpotRecord& record) {
    std::string bytes(8, '\0');
    uint64_t bits = std::bit_cast<uint64_t>(record.pool);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    // These bytes come back as they were read, so a change of pool leaves the rest of the record
    // alone; resizing keeps the record's length fixed.
    std::string unused = record.unused;
    unused.resize(50, '\0');
    return bytes + unused;
}

// A record that decodes to 0, being garbage or blank, is also raised to the floor here.
void openJackpot() {
    changePool([](double& pool) {
        if (pool < kPoolFloor) pool = kPoolFloor;
    });
}

double readJackpot() {
    ensureOpen();
    RecordOneLock lock;
    return readRecord().pool;
}

void closeJackpot() {
    if (jackpotFile.isOpen()) platform::fileClose(jackpotFile);
}

void addToPool(double amount) {
    changePool([amount](double& pool) { pool += amount; });
}

// Amount and reset belong to one locked change, so two nodes winning together cannot both be paid
// the same pool.
double takePool() {
    double won = 0;
    changePool([&won](double& pool) {
        won = pool;
        pool = kPoolFloor;
    });
    return won;
}

int pointsFor(int column) {
    static const int points[13] = {0, 0, 500, 300, 250, 200, 150, 100, 150, 200, 250, 300, 500};
    return (column >= 2 && column <= 12) ? points[column] : 0;
}

int deductionSlot(double score) {
    if (score <= 100) return 0;
    if (score < 500) return 2;
    if (score < 1000) return 3;
    if (score < 5000) return 4;
    if (score < 10000) return 5;
    // The upper bounds run from 20000 for slot 6 to 70000 for slot 11. A score of 25000 fails the
    // first, passes 30000 and gets slot 7.
    for (int slot = 6; slot <= 11; ++slot)
        if (score < (slot - 4) * 10000.0) return slot;
    return 12;
}

double winPoints() {
    double result = 0;
    for (int c = 2; c <= 12; ++c)
        if (columnComplete(c)) result += pointsFor(c);
    return result;
}

void applyResult(double result) {
    gamePointResult = result;
    rebuildScoreTable(RebuildMode::Crediting);
    // Cleared so that a later rebuild of the table does not find this game's result still waiting.
    gamePointResult = 0;
}

// Call once per win, since it can empty the pool. Columns 2, 7 and 12 give 500 + 100 + 500 = 1100
// plus the pool.
double settleWin() {
    double result = winPoints();
    if (columnComplete(2) && columnComplete(12)) result += takePool();
    return result;
}

// The deduction goes into the pool at once and is returned negative for applyResult to take from
// the player. Scores up to 100 lose nothing.
double settleLoss() {
    if (visitState.playerScore <= 100) return 0;
    double deduction =
        static_cast<double>(gameSettings.deductions[deductionSlot(visitState.playerScore)]);
    addToPool(deduction);
    return -deduction;
}

void scoreGame(bool won) {
    if (won) {
        clearPromptArea();
        double result = settleWin();
        putAt("}Congratulations!} You have won" + strText(result) + " points.", 15, 1, 20, 5,
              1, 1);
        applyResult(result);
        pauseSeconds(5);
    } else if (visitState.playerScore > 100) {
        applyResult(settleLoss());
    }
    askAnotherGame();
}

// Returns only for Y or an empty key; N leaves by throwing EndVisitRequest, and other keys ask
// again, with the time checked on each round.
void askAnotherGame() {
    for (;;) {
        checkGameTime();
        clearPromptArea();
        if (visitState.gameNumber >= visitState.gamesAllowed) {
            putAt("        Press   ANY   Key        ", 0, 7, 20, 10, 1);
            readKey();
            showDailyLimit();
        }
        putAt("Do You Want Another Game? <%}Y/n}>", 7, 0, 20, 10, 0, 1);
        std::string key = readKey();
        if (key == "N") throw EndVisitRequest{"the caller wanted no other game"};
        if (key == "Y" || key.empty()) {
            clearPromptArea();
            visitState.followOnGame = true;
            // Cleared so that the next game does not start with the last one's move on record.
            gameState.moveMade = false;
            return;
        }
    }
}

}  // namespace kestron
