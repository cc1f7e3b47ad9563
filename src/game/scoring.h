// The end of a game: points, the deduction, the shared pool in the "Jackpot"
// file, and the another-game prompt.
#pragma once
#include <string>

namespace kestron {

constexpr int kJackpotRecordLength = 58;
constexpr double kPoolFloor = 100;
extern const char* const kJackpotFileName;

struct JackpotRecord {
    double pool = 0;
    std::string unused = std::string(50, '\0');  // written back as it was read
};

// A pool that is not a finite, whole, non-negative number reads as 0 (and is
// then raised to the floor where the floor applies).
JackpotRecord decodeJackpot(const std::string& bytes);
std::string encodeJackpot(const JackpotRecord& record);

// The pool in directory's "Jackpot" file, read-only under a shared lock of its
// record (for the tools beside the door); 0 when there is no file.
double readPoolIn(const std::string& directory);

void openJackpot();    // opens the file for the visit and raises the pool to its floor
double readJackpot();  // the pool, for the display
void closeJackpot();
// One locked read-modify-write of record 1: adds amount to the pool.
void addToPool(double amount);
// One locked read-modify-write of record 1: returns the pool and resets it to the floor.
double takePool();

int pointsFor(int column);                 // the points table
int deductionSlot(double score);           // 0 for no deduction, else 2..12
double winPoints();                        // the points of the complete columns

// The points of a won game, the pool included when columns 2 and 12 are
// complete (the pool is then reset to its floor).
double settleWin();
// A lost game: the deduction for playerScore, paid into the pool; returns the
// result to credit (minus the deduction, 0 at a score of 100 or less).
double settleLoss();

// won: complete columns reached columnsToWin; otherwise the roll was lost.
// Returns only when the caller wants another game (followOnGame is then set).
void scoreGame(bool won);
void applyResult(double result);
void askAnotherGame();

}  // namespace kestron
