// A caller for the benchmarks that draw screens: ANSI at 38,400 bps on a line in
// memory, the local screen kept as well, with time and games to spare. The caller
// record's other fields stay as they were; settings and visit start afresh.
#pragma once
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "state/terminal_state.h"
#include "support/memory_line.h"
#include "terminal/timekeeping.h"

namespace kestron::bench {

inline std::shared_ptr<testing::MemoryLineData> callerOnMemoryLine(const std::string& plainBulletin,
                                                                   const std::string& ansiBulletin) {
    terminalState = TerminalState{};
    visitState = VisitState{};
    gameSettings = GameSettings{};
    platform::consoleOpen(false);
    callerInfo.ansiActive = callerInfo.colorAllowed = callerInfo.screenDisplay = true;
    callerInfo.baudRate = "38400";
    callerInfo.minutesLeft = 5000;
    const auto now = platform::clockNow();
    callerInfo.doorStartMinute = callerInfo.logonMinute = now.hour * 60 + now.minute;
    updateTime();
    gameSettings.monthlyMaintenance = 'N';
    gameSettings.topPlayersBulletinPath = plainBulletin;
    gameSettings.ansiBulletinPath = ansiBulletin;
    visitState.gamesAllowed = 999;
    visitState.gameMinutes = 3000;
    terminalState.cursorRow = terminalState.cursorColumn = 1;
    return testing::installMemoryLine();
}

}  // namespace kestron::bench
