// Puts the door's process-wide state back to program start for each test.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include "platform/console.h"
#include "platform/line.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "state/terminal_state.h"
#include "support/memory_line.h"

namespace kestron::testing {

// Fresh state; an ANSI colour caller on a memory line with the local display on.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        callerInfo = CallerInfo{};
        terminalState = TerminalState{};
        gameState = GameState{};
        visitState = VisitState{};
        gameSettings = GameSettings{};
        platform::consoleOpen(false);
        line = installMemoryLine();
        callerInfo.ansiActive = true;
        callerInfo.colorAllowed = true;
        callerInfo.screenDisplay = true;
        callerInfo.localMode = false;
        callerInfo.baudRate = "38400";
        callerInfo.comPort = 1;
        terminalState.cursorRow = 1;
        terminalState.cursorColumn = 1;
    }
    void TearDown() override { platform::lineClose(); }

    std::shared_ptr<MemoryLineData> line;
};

}  // namespace kestron::testing
