// The daily limit: the carry-over rule, the once-per-run marks and the limit screen.
#include "records/daily_limit.h"

#include <string>

#include "records/player_file.h"
#include "records/player_file_io.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/boxit.h"
#include "terminal/display.h"
#include "terminal/prompts.h"
#include "text/text_trim.h"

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
    std::string text = trimLeft(gameSettings.gamesPerDayText);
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

long long carryOverGames(long long perDay, long long carryDays, long long dayOfMonth,
                         long long gamesThisMonth, long long gamesToday) {
    // The "+ 1" lets a caller start perDay x day + 1 games up to and including today.
    const long long allowed = perDay * dayOfMonth - gamesThisMonth + gamesToday + 1;
    const long long cap = perDay * (carryDays + 1);
    return allowed > cap ? cap : allowed;
}

void applyCarryOver() {
    if (carryOverDone) return;
    carryOverDone = true;
    if (gameSettings.carryOverDays == 0) return;
    setGamesAllowed(carryOverGames(visitState.gamesAllowed, gameSettings.carryOverDays,
                                   dayOfMonthToday(), playerBuffer.gamesThisMonth,
                                   playerBuffer.gamesToday));
}

void refuseGame() {
    closePlayerFile();
    if (visitState.loadedGame && refusedLoadedGameHook != nullptr) refusedLoadedGameHook();
    showDailyLimit();
}

void showDailyLimit() {
    clearScreen();
    boxIt(7, 15, 14, 65, 2, 15, 1, 15, 4, 176, 0, "", 0, 0);
    putAt("You have  played the  maximum number  of games", 15, 1, 9, 18);
    putAt(" (" + limitField() + ")  for today.  You can play again tomorrow", 15, 1, 10, 18);
    putAt("but in the interim,  please try the other Door", 15, 1, 11, 18);
    putAt("programs or participate  in the message bases.", 15, 1, 12, 18);
    pressEnter();
    throw EndVisitRequest{"daily limit reached"};
}

}  // namespace kestron
