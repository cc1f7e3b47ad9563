// A door test that runs in a fresh, empty working directory of its own.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include "game/board.h"
#include "game/rules.h"
#include "game/scoring.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "records/player_file.h"
#include "support/door_fixture.h"
#include "terminal/timekeeping.h"

namespace kestron::testing {

class GameTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        home_ = std::filesystem::current_path();
        directory_ = std::filesystem::temp_directory_path() /
                     ("kestron-game-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        std::filesystem::current_path(directory_);
        // A caller with time to spare, so the input routine's checks let it play.
        auto now = platform::clockNow();
        callerInfo.minutesLeft = 500;
        callerInfo.doorStartMinute = now.hour * 60 + now.minute;
        callerInfo.logonMinute = callerInfo.doorStartMinute;
        updateTime();
        visitState.visitStartMinute = 0;
        visitState.gameMinutes = 3000;
        resetDailyLimitMarks();
    }
    void TearDown() override {
        closeJackpot();
        closePlayerFile();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(directory_);
        DoorTest::TearDown();
    }
    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Characters of a row of the local console from a column.
    static std::string screenText(int row, int column, int length) {
        std::string text;
        for (int c = column; c < column + length; ++c)
            text += static_cast<char>(platform::consoleCell(row, c) & 0xFF);
        return text;
    }
    static int attributeAt(int row, int column) { return platform::consoleCell(row, column) >> 8; }

private:
    std::filesystem::path home_, directory_;
};

// A game just begun with the board's drawing attached to the rules.
class BoardDrawingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        callerInfo.doorVersion = " 4.2";
        visitState.gamesAllowed = 999;
        newGame();
        attachBoardDrawing();
    }
    void TearDown() override {
        ruleDrawing = RuleDrawing{};
        GameTest::TearDown();
    }
};

}  // namespace kestron::testing
