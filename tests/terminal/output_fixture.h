// Fixture and helpers for the output-side tests: a caller with time to spare,
// and readable spellings of the bytes the caller receives.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "support/door_fixture.h"
#include "terminal/input.h"

namespace kestron::testing {

// "ESC" in the text stands for byte 27.
inline std::string bytes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "ESC") {
            out.push_back('\x1b');
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

inline int cellChar(int row, int column) { return platform::consoleCell(row, column) & 0xFF; }
inline int cellAttr(int row, int column) { return platform::consoleCell(row, column) >> 8; }

// The characters of one console row from column first to last.
inline std::string rowText(int row, int first = 1, int last = 80) {
    std::string out;
    for (int column = first; column <= last; ++column)
        out.push_back(static_cast<char>(cellChar(row, column)));
    return out;
}

inline size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

class OutputTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        // Plenty of time, so that prompts waiting in getInput are not ended by the time limit.
        callerInfo.minutesLeft = 100000;
        callerInfo.minutesLeftNow = 100000;
        platform::consoleSetScrollRegion(1, 23);
        platform::keyboardFlush();
        flushInput(3);
        platform::lineEnableCarrierEvent(false);
        platform::lineClearCarrierEvent();
    }
};

}  // namespace kestron::testing
