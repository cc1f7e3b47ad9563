// The visit from start to exit, and the one trap that every ending reaches.
#include "game/flow.h"

#include <string>
#include <vector>

#include "bbs/startup.h"
#include "game/board.h"
#include "game/flow_steps.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/saved_game.h"
#include "game/scoring.h"
#include "game/settings.h"
#include "game/trap.h"
#include "game/turn_loop.h"
#include "game/version.h"
#include "game/visit.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/system_log.h"
#include "records/blackout.h"
#include "records/player_file.h"
#include "records/standings.h"
#include "records/top_players.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "state/game_state.h"
#include "terminal/boxit.h"
#include "terminal/clreol.h"
#include "terminal/display.h"
#include "terminal/input.h"
#include "terminal/prompts.h"
#include "terminal/timekeeping.h"
#include "text/text_case.h"

namespace kestron {

namespace {

const char* const kBanner = " Kestron Software ";
const char* const kInstructionsFile = "KESTRON.INS";
const char* const kDoorLogFile = "KESTRON.LOG";

void offerInstructions() {
    for (;;) {
        clrEol(22, 1, 0);
        putCentred(" Want Instructions? <%}y/n}> ", 0, 7, 22, 0, 1);
        std::string key = readKey();
        if (key == "Y") {
            showTextFile(kInstructionsFile, 1, 1);
            return;
        }
        if (key == "N") return;
    }
}

[[noreturn]] void showTimeExpired() {
    clearScreen();
    boxIt(8, 20, 16, 61, 2, 7, 1, 1, 4, 176, 0, "", 0, 0);
    putAt(" Your  Game  Time  Has  Expired ! ", 7, 1, 10, 24);
    putAt(" Thank  You  For  Playing ", 7, 1, 12, 28);
    putAt(" Please  Come  Back  Soon ", 7, 1, 14, 28);
    getInput(1, 5, 7, 0, 1, "", 0, 0, 0, 0, 0);
    visitState.timedOut = false;
    throw EndVisitRequest{"game time expired"};
}

void runVisit(const std::vector<std::string>& arguments) {
    startUp(arguments);
    readGameConfiguration();
    requireWritableDoorDirectory();
    seedRandomForProcess();
    detectTerminal();
    if (!callerInfo.ansiActive) askAboutAnsi();
    checkBlackout();
    applyGameConfiguration();
    visitState.playerKey = makePlayerKey(callerInfo.userName);
    visitState.firstNameKey = makeFirstNameKey(callerInfo.userName);
    setUpDailyLimits();
    attachBoardDrawing();
    // A saved game loaded for a visit that the daily limit then refuses is kept.
    setRefusedLoadedGameHook(keepLoadedGame);
    showTitleScreen();
    checkGameTime();
    offerInstructions();
    findSavedGame();
    startNextGame();
}

}  // namespace

void askAboutAnsi() {
    newLines(5);
    putLine("I was not able to detect the use of ANSI.", 7, 0);
    putLine("You will need ANSI to play this Door!", 7, 0);
    newLines(1);
    putLine("Want to (C)ontinue or (R)eturn to BBS?", 7, 0);
    std::string answer = upperCase(getInput(1, 30, 7, 0, 1, "", 0, 0, 0, 0, 1));
    if (answer == "-1" || answer == "R") throw ExitRequest{"N", "no ANSI: the caller went back"};
    callerInfo.ansiActive = true;
}

void setUpDailyLimits() {
    resetDailyLimitMarks();  // the visit's carry-over and retest are still to come
    updateTime();
    DailyLimits limits = dailyLimits(gameSettings, callerInfo.securityLevel, callerInfo.isSysop,
                                     callerInfo.minutesLeftNow);
    visitState.gamesAllowed = limits.gamesAllowed;
    gameSettings.gamesPerDayText = limits.gamesPerDayText;
    gameSettings.carryOverDays = limits.carryOverDays;
    visitState.gameMinutes = limits.gameMinutes;
    visitState.visitStartMinute = callerInfo.clockMinute;
}

void showTitleScreen() {
    visitState.titleShown = true;
    clearScreen();
    putCentred(kBanner, 15, 4, 1);
    putCentred("Presents", 14, 0, 3);
    boxIt(5, 26, 9, 52, 2, 11, 0, 0, 0, 32, 0, "", 0, 0);
    putCentred(kDoorTitle, 10, 0, 7);
    putCentred(std::string(" %{Inter-BBS{   ") + (gameSettings.interBbsActive ? "Active " : "Capable "),
               15, 1, 11, 0, 1);
    putAt("Version:", 2, 0, 16, 24);
    putAt(callerInfo.doorVersion, 15, 0, 16, 32);
    putAt("Date: ", 2, 0, 16, 41);
    putAt(kDoorVersionDate, 15, 0, 16, 47);
}

int runDoor(const std::vector<std::string>& arguments) {
    callerInfo.doorName = "KESTRON";
    callerInfo.doorVersion = std::string(" ") + kDoorVersion;
    // From the first moment: a hang-up or SIGTERM during a start-up wait ends the
    // door in order too.
    platform::installSignalHandlers();
    // The sysop's own log, beside KESTRON.USR, whatever the host logs elsewhere.
    platform::logSetContext(0, {});
    platform::logSetDoorFile(kDoorLogFile);
    // The local console may show on the terminal the door was started in; start-up
    // says whether that terminal is the sysop's.
    platform::consoleOpen(true);
    int code = runTrapped([&] { runVisit(arguments); });
    platform::keyboardClose();
    platform::consoleClose();
    return code;
}

int checkGameTime() {
    updateTime();
    int left = gameMinutesLeft(callerInfo.clockMinute, visitState.visitStartMinute,
                               visitState.gameMinutes);
    if (left < 0) showTimeExpired();
    visitState.minutesRemaining = left;
    return left;
}

std::string readKey() {
    flushInput(0);
    std::string key = getInput(1, gameSettings.keyboardTimeout, 15, 0, 1, "", 0, 0, 0, 0, 1);
    if (key == "-1") throw EndVisitRequest{"no key in time"};
    return upperCase(key);
}

void startNextGame() {
    for (;;) {
        lookUpPlayer();
        if (visitState.followOnGame) {
            visitState.followOnGame = false;
        } else {
            drawFrame();
            openJackpot();
        }
        if (!visitState.loadedGame) newGame();
        playGame();
    }
}

void endVisit() {
    closeOpenFiles();
    if (!visitState.timedOut) {
        // With standings on, the local table would be built for nothing: neither
        // the screen nor the bulletins show it.
        if (!gameSettings.interBbsActive) rebuildScoreTable(RebuildMode::TableOnly);
        clearScreen();
        if (gameSettings.interBbsActive) updateStandings();
        showTopPlayers();
        if (gameSettings.interBbsActive)
            writeStandingsBulletins();
        else
            writeTopPlayersBulletins();
        closeOpenFiles();
    }
    clearScreen();
    throw ExitRequest{"Y"};
}

}  // namespace kestron
