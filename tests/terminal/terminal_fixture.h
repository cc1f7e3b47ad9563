// Shared set-up of the input, time and sysop console tests.
#pragma once
#include <initializer_list>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "support/door_fixture.h"
#include "terminal/input.h"

namespace kestron::testing {

// Extended keys as the local keyboard delivers them: NUL + scan code.
inline std::string extendedKey(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}

inline const std::string kUpKey = extendedKey(72);
inline const std::string kDownKey = extendedKey(80);
inline const std::string kLeftKey = extendedKey(75);
inline const std::string kRightKey = extendedKey(77);
inline const std::string kHomeKey = extendedKey(71);
inline const std::string kF3Key = extendedKey(61);
inline const std::string kF4Key = extendedKey(62);
inline const std::string kF5Key = extendedKey(63);
inline const std::string kF7Key = extendedKey(65);
inline const std::string kF8Key = extendedKey(66);
inline const std::string kF9Key = extendedKey(67);
inline const std::string kF10Key = extendedKey(68);
inline const std::string kAltXKey = extendedKey(45);
inline const std::string kAltNKey = extendedKey(49);

// A door waiting for input with plenty of time left and no stray keys.
class TerminalTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        callerInfo.minutesLeft = 10000;
        callerInfo.minutesLeftNow = 10000;
        platform::keyboardFlush();
        flushInput(3);
        platform::lineEnableCarrierEvent(false);
        platform::lineClearCarrierEvent();
    }
    void TearDown() override {
        platform::keyboardFlush();
        DoorTest::TearDown();
    }

    static void pressKeys(std::initializer_list<std::string> keys) {
        for (const std::string& key : keys) platform::keyboardInject(key);
    }

    // The characters of one local console row, columns 1 to 80.
    static std::string rowText(int row) {
        std::string text;
        for (int column = 1; column <= platform::kConsoleColumns; ++column)
            text += static_cast<char>(platform::consoleCell(row, column) & 0xFF);
        return text;
    }
    static int attributeAt(int row, int column) {
        return platform::consoleCell(row, column) >> 8;
    }
    static std::string textAt(int row, int column, size_t length) {
        return rowText(row).substr(static_cast<size_t>(column - 1), length);
    }

    // A one-key question as the game asks it, or a line of up to maxLength.
    static std::string ask(int maxLength = 0, int autoReturn = 0, int echo = 1) {
        return getInput(maxLength, 0, 15, 0, autoReturn, "", 15, 0, 0, 0, echo);
    }
};

}  // namespace kestron::testing
