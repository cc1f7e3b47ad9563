#include "game/turn_loop.h"

#include "game/board.h"
#include "game/flow.h"
#include "game/rules.h"
#include "game/saved_game.h"
#include "game/scoring.h"
#include "records/standings.h"
#include "records/top_players.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/display.h"
#include "terminal/input.h"
#include "terminal/prompts.h"
#include "terminal/timekeeping.h"
#include "text/text_case.h"

namespace kestron {

namespace {

const char* const kInstructionsFile = "KESTRON.INS";

// What the prompt led to.
enum class Step { AskAgain, TurnOver, GameOver };

std::string promptKey() {
    return upperCase(getInput(1, gameSettings.keyboardTimeout, 15, 0, 1, "", 0, 0, 0, 0, 1));
}

[[noreturn]] void saveAndQuit() {
    // A loaded game is saved again even before a move: its file went when it was loaded.
    if (gameState.moveMade || gameState.fromSave) saveGame();
    throw EndVisitRequest{"the caller quit"};
}

void showScores() {
    if (gameSettings.interBbsActive) {
        updateStandings();
        showStandings();
    } else {
        rebuildScoreTable(RebuildMode::TableOnly);
        showTopPlayers();
    }
}

// The answers both keys of the prompt take alike: a time-out or "Q" saves and
// quits, "R" redraws the board. True when the prompt is to be asked again.
bool isSharedAnswer(const std::string& answer) {
    if (answer == "-1") {
        visitState.timedOut = true;
        saveAndQuit();
    }
    if (answer == "Q") {
        rebuildScoreTable(RebuildMode::TableOnly);
        saveAndQuit();
    }
    if (answer != "R") return false;
    refreshScreen();
    return true;
}

Step promptOnce() {
    putAt("({Q{)uit  ({R{)efresh Screen  ({S{)cores  ({I{)nstructions", 11, 0, 21, 1, 0, 1);
    putAt("Choose a Pair of Dice:" + std::string(24, ' '), 13, 0, 19, 9);
    checkGameTime();
    putAt("", 15, 0, 19, 33);

    std::string answer = promptKey();
    if (isSharedAnswer(answer)) return Step::AskAgain;
    if (answer == "I") {
        showTextFile(kInstructionsFile, 1, 1);
        refreshScreen();
        return Step::AskAgain;
    }
    if (answer == "S") {
        showScores();
        refreshScreen();
        return Step::AskAgain;
    }
    int first = dieNumberOf(answer);
    if (first < 1 || first > 4) return Step::AskAgain;

    putAt(" and ", 15, 4, 19, 35);
    answer = promptKey();
    if (isSharedAnswer(answer)) return Step::AskAgain;
    int second = dieNumberOf(answer);
    if (second < 1 || second > 4 || second == first) return Step::AskAgain;

    switch (applySelection(first, second)) {
        case Selection::Invalid:
            clearPromptArea();
            putAt("Invalid Dice Pair Selection.. Try Again!", 15, 0, 21, 6, 1);
            pauseSeconds(3);
            clearPromptArea();
            return Step::AskAgain;
        case Selection::Won:
            scoreGame(true);
            return Step::GameOver;
        case Selection::Accepted:
            break;
    }
    return Step::TurnOver;
}

// One roll; true when the game is over.
bool playTurn() {
    checkGameTime();
    showField(StatusField::Time, visitState.minutesRemaining);
    rollDice();
    if (checkMovesPossible() == 9) {
        clearPromptArea();
        putAt(" Sorry, No Moves Possible ! ", 15, 4, 20, 13, 1);
        pauseSeconds(4);
        gameState.movesPossible = 9;
        scoreGame(countComplete() >= gameSettings.columnsToWin);
        return true;
    }
    showField(StatusField::Pool, readJackpot());
    for (;;) {
        switch (promptOnce()) {
            case Step::AskAgain: continue;
            case Step::TurnOver: return false;
            case Step::GameOver: return true;
        }
    }
}

}  // namespace

int dieNumberOf(const std::string& answer) {
    if (answer.size() != 1 || answer[0] < '0' || answer[0] > '9') return 0;
    return answer[0] - '0';
}

void clearPromptArea() {
    for (int row = 19; row <= 22; ++row) putAt(std::string(50, ' '), 7, 0, row, 1);
}

void playGame() {
    drawLabels();
    drawColumns(visitState.loadedGame ? DrawMode::Loaded : DrawMode::Fresh);
    visitState.loadedGame = false;
    showField(StatusField::Score, visitState.playerScore);
    showField(StatusField::Game, visitState.gameNumber);
    while (!playTurn()) {
    }
}

}  // namespace kestron
