// The daily limit: the carry-over rule, the once-per-run marks and the limit screen.
#include "records/daily_limit.h"

#include <string>

#include "bbs/ending.h"
#include "game/game_state.h"
#include "records/player_file.h"
#include "records/player_file_io.h"
#include "terminal/boxit.h"
#include "terminal/display.h"
#include "terminal/prompts.h"

namespace kestron {

namespace {

bool carryOverDone = false;
bool retestDone = false;
RefusedLoadedGameHook refusedLoadedGameHook = nullptr;

void setGamesAllowed(long long games) {
    visitState.gamesAllowed = static_cast<int>(games);
    gameSettings.gamesPerDayText = std::to_string(games);
}

// The games-per-day text as the limit screen shows it: two characters.
std::string limitField() {
    const std::string& full = gameSettings.gamesPerDayText;
    const size_t start = full.find_first_not_of(' ');
    std::string text = start == std::string::npos ? std::string() : full.substr(start);
    if (text.size() > 2) text = "99";
    return std::string(2 - text.size(), ' ') + text;
}

}  // namespace

void resetDailyLimitMarks() {
    carryOverDone = false;
    retestDone = false;
}

void setRefusedLoadedGameHook(RefusedLoadedGameHook hook) { refusedLoadedGameHook = hook; }

bool limitRetestDone() { return retestDone; }
void markLimitRetestDone() { retestDone = true; }

void applyCarryOver() {
    if (carryOverDone) return;
    carryOverDone = true;
    const long long days = gameSettings.carryOverDays;
    if (days == 0) return;
    const long long perDay = visitState.gamesAllowed;
    const long long cap = perDay * (days + 1);
    long long allowed = perDay * dayOfMonthToday() - playerBuffer.gamesThisMonth +
                        playerBuffer.gamesToday + 1;
    if (allowed > cap) allowed = cap;
    setGamesAllowed(allowed);
}

void refuseGame() {
    closePlayerFile();
    if (visitState.loadedGame && refusedLoadedGameHook != nullptr) refusedLoadedGameHook();
    showDailyLimit();
}

void showDailyLimit() {
    clearScreen();
    boxIt(7, 15, 14, 65, 2, 15, 1, 15, 4, 176, 0, "", 0, 0);
    displayText("You have  played the  maximum number  of games", 15, 1, 0, 0, 9, 18, 0, 0, 0, 0);
    displayText(" (" + limitField() + ")  for today.  You can play again tomorrow", 15, 1, 0, 0, 10,
                18, 0, 0, 0, 0);
    displayText("but in the interim,  please try the other Door", 15, 1, 0, 0, 11, 18, 0, 0, 0, 0);
    displayText("programs or participate  in the message bases.", 15, 1, 0, 0, 12, 18, 0, 0, 0, 0);
    pressEnter();
    throw EndVisitRequest{};
}

}  // namespace kestron
