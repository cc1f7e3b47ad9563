// The game in progress, the values of one visit, and the validated game settings.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kestron {

// Arrays are sized so that the game's own numbering (dice 1..4, sums 2..12,
// position slots 1..13, cells 1..12) indexes them directly; slot 0 is unused.
struct GameState {
    std::array<int, 5> dice{};                // [1..4], each 1..6
    std::array<int, 7> pairSums{};            // [1..6]
    std::array<int, 13> heights{};            // [2..12]
    std::array<int, 14> positions{};          // [1..13]; slots 1 and 13 stay 0
    std::array<std::array<std::string, 13>, 13> cells{};  // [2..12][1..height]
    std::array<std::string, 13> labels{};     // [2..12]
    std::array<int, 13> active{};             // [2..12]
    int activeCount = 0;
    int limitShown = 0;
    int movesPossible = 0;                    // 0 none found yet, 1 a move exists, 9 roll lost
    bool moveMade = false;
    int blockedCount = 0;
    bool fromSave = false;                    // loaded from a save file; saved again even unmoved
};

struct VisitState {
    std::string playerKey;     // userName upper-cased, first 30 characters, blank-padded to 30,
                               // control bytes as "?" (makePlayerKey)
    std::string firstNameKey;
    int gamesAllowed = 0;
    int gameMinutes = 0;
    int visitStartMinute = 0;
    int minutesRemaining = 0;
    double playerScore = 0;
    int gameNumber = 0;
    bool followOnGame = false;
    bool loadedGame = false;
    bool timedOut = false;
    bool titleShown = false;   // the visit is under way: start-up is over
    int gamesStarted = 0;      // games begun in this visit
    double scoreAtStart = 0;   // the caller's score before the first of them
};

struct GameSettings {
    int gamesPerDay = 2;
    std::string gamesPerDayText = "2";
    int carryOverDays = 0;
    std::string topPlayersBulletinPath = "NONE";   // G4
    std::string ansiBulletinPath = "NONE";         // G5
    std::string hallOfFameBulletinPath = "NONE";   // G6
    std::string ansiHallOfFameBulletinPath = "NONE";  // G7
    int keyboardTimeout = 299;                     // seconds, G9
    int columnsToWin = 3;                          // G10
    std::array<int64_t, 13> deductions{};          // slots [2..12], G11..G21
    std::string monthlyMaintenance = "Y";          // G23
    std::string sysopUnlimited;                    // G24
    std::array<std::string, 11> limitLines{};      // [1..10], G25..G34
    std::array<std::string, 6> blackoutLines{};    // [1..5], G35..G39
    bool interBbsActive = false;                   // G40
};

extern GameState gameState;
extern VisitState visitState;
extern GameSettings gameSettings;

}  // namespace kestron
