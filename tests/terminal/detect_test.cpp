#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <map>
#include <memory>

#include "output_fixture.h"
#include "platform/clock.h"
#include "terminal/display.h"
#include "terminal/prompts.h"

namespace kestron::testing {
namespace {

// A caller's terminal that answers the cursor-position request: from the given
// request on (1 the first, 0 never) with the given bytes.
class AnsweringLine : public MemoryLine {
public:
    AnsweringLine(std::shared_ptr<MemoryLineData> data, int answerFrom, std::string answer)
        : MemoryLine(data),
          data_(std::move(data)),
          answerFrom_(answerFrom),
          answer_(std::move(answer)) {}
    void send(std::string_view bytes) override {
        MemoryLine::send(bytes);
        if (bytes.find("\x1b[6n") == std::string_view::npos) return;
        if (++requests_ >= answerFrom_ && answerFrom_ > 0) typeText(*data_, answer_);
    }

private:
    std::shared_ptr<MemoryLineData> data_;
    int answerFrom_;
    std::string answer_;
    int requests_ = 0;
};

// Both questions in one write: the ANSI one, then a UTF-8 character printed at
// column 1 and the position asked again, the cells blanked after.
const std::string kBoth = "\x1b[6n\r\xc3\xa9\x1b[6n\r              \r";

class TerminalDetection : public OutputTest {
protected:
    std::shared_ptr<MemoryLineData> installAnswering(int answerFrom, const std::string& answer) {
        auto data = std::make_shared<MemoryLineData>();
        platform::lineInstall(std::make_unique<AnsweringLine>(data, answerFrom, answer));
        return data;
    }
};

TEST_F(TerminalDetection, PromptReplyIsDetectedAndConsumed) {
    callerInfo.ansiActive = false;
    callerInfo.characterSet = CallerInfo::CharacterSet::Cp437;  // chosen: no second question
    auto caller = installAnswering(1, "\x1b[24;80R");
    typeText(*caller, "stale");
    detectTerminal();
    EXPECT_TRUE(callerInfo.ansiActive);
    EXPECT_EQ(caller->sent, bytes("ESC[6n"));
    EXPECT_TRUE(caller->incoming.empty());
}

TEST_F(TerminalDetection, LateReplyIsAskedForAgain) {
    callerInfo.ansiActive = false;
    callerInfo.characterSet = CallerInfo::CharacterSet::Cp437;
    auto caller = installAnswering(2, "\x1b[1;1R");
    detectTerminal();
    EXPECT_TRUE(callerInfo.ansiActive);
    EXPECT_EQ(caller->sent, bytes("ESC[6nESC[6n"));
    EXPECT_TRUE(caller->incoming.empty());
}

TEST_F(TerminalDetection, BytesWithoutBracketAreNoAnsi) {
    callerInfo.ansiActive = false;
    auto caller = installAnswering(1, "6n");
    detectTerminal();
    EXPECT_FALSE(callerInfo.ansiActive);
    EXPECT_EQ(callerInfo.characterSet, CallerInfo::CharacterSet::Cp437);  // no answer: CP437
    EXPECT_EQ(caller->sent, kBoth + kBoth);
    EXPECT_TRUE(caller->incoming.empty());
}

// A caller who sends without pause: the attempts end, nothing grows without end.
class FloodingLine : public MemoryLine {
public:
    explicit FloodingLine(std::shared_ptr<MemoryLineData> data) : MemoryLine(std::move(data)) {}
    bool dataWaiting() override { return true; }
    int readByte() override { return 'x'; }
    void flushInput() override {}
};

TEST_F(TerminalDetection, EndlessNoiseEndsTheAttemptsAsNoAnsi) {
    callerInfo.ansiActive = false;
    auto data = std::make_shared<MemoryLineData>();
    platform::lineInstall(std::make_unique<FloodingLine>(data));
    detectTerminal();
    EXPECT_FALSE(callerInfo.ansiActive);
    EXPECT_EQ(data->sent, kBoth + kBoth);
}

TEST_F(TerminalDetection, LocalModeIsAnsiWithoutAsking) {
    callerInfo.localMode = true;
    callerInfo.ansiActive = false;
    detectTerminal();
    EXPECT_TRUE(callerInfo.ansiActive);
    EXPECT_EQ(line->sent, "");
}

// A terminal that keeps its cursor and its cells: UTF-8 terminals take a
// multi-byte character as one cell, CP437 ones every byte as a cell.
class CursorTerminal : public MemoryLine {
public:
    CursorTerminal(std::shared_ptr<MemoryLineData> data, bool utf8, int row, int column)
        : MemoryLine(data), data_(std::move(data)), utf8_(utf8), row_(row), column_(column) {}
    void send(std::string_view bytes) override {
        MemoryLine::send(bytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t end = i + 2;
                while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
                const std::string args(bytes.substr(i + 2, end - i - 2));
                if (bytes[end] == 'n') {
                    typeText(*data_, "\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R");
                } else if (bytes[end] == 'H') {
                    row_ = args.empty() ? 1 : std::stoi(args);
                    column_ = args.empty() ? 1 : std::stoi(args.substr(args.find(';') + 1));
                }
                i = end;
            } else if (c == '\r') {
                column_ = 1;
            } else if (!(utf8_ && c >= 0x80 && c < 0xC0)) {
                cells[{row_, column_++}] = c == ' ' ? ' ' : '#';
            }
        }
    }
    int row() const { return row_; }
    int column() const { return column_; }
    std::map<std::pair<int, int>, char> cells;

private:
    std::shared_ptr<MemoryLineData> data_;
    bool utf8_;
    int row_, column_;
};

TEST_F(TerminalDetection, Utf8IsToldByHowFarTheCursorMoves) {
    using CharacterSet = CallerInfo::CharacterSet;
    struct Case {
        bool utf8Terminal;
        int column;
        CharacterSet chosen, expected;
    };
    const Case cases[] = {
        {true, 10, CharacterSet::Unknown, CharacterSet::Utf8},
        {false, 10, CharacterSet::Unknown, CharacterSet::Cp437},
        {true, 80, CharacterSet::Unknown, CharacterSet::Utf8},  // at the edge: probed at column 1
        {false, 80, CharacterSet::Unknown, CharacterSet::Cp437},
        {false, 10, CharacterSet::Utf8, CharacterSet::Utf8},    // --utf8: never asked
        {true, 10, CharacterSet::Cp437, CharacterSet::Cp437},   // --cp437
    };
    for (const Case& c : cases) {
        callerInfo.ansiActive = false;
        callerInfo.characterSet = c.chosen;
        auto data = std::make_shared<MemoryLineData>();
        auto terminal = std::make_unique<CursorTerminal>(data, c.utf8Terminal, 5, c.column);
        CursorTerminal& screen = *terminal;
        platform::lineInstall(std::move(terminal));
        detectTerminal();
        flushOutputPiece();  // the cursor's way back goes with the next output
        const std::string what = std::string(c.utf8Terminal ? "UTF-8" : "CP437") + " terminal at column " +
                                 std::to_string(c.column);
        EXPECT_TRUE(callerInfo.ansiActive) << what;
        EXPECT_EQ(callerInfo.characterSet, c.expected) << what;
        // Nothing left on the screen, the cursor where it was, no reply left as keys.
        for (const auto& [cell, shown] : screen.cells) EXPECT_EQ(shown, ' ') << what;
        EXPECT_EQ(screen.row(), 5) << what;
        EXPECT_EQ(screen.column(), c.column) << what;
        EXPECT_TRUE(data->incoming.empty()) << what;
        if (c.chosen != CharacterSet::Unknown) {
            EXPECT_EQ(data->sent, bytes("ESC[6n")) << what;
        } else {
            EXPECT_EQ(data->writes.front(), kBoth) << what;  // one write, one round trip
        }
        // The line now sends the door's CP437 in the caller's character set.
        data->sent.clear();
        platform::lineSend("\xC4");
        EXPECT_EQ(data->sent, c.expected == CharacterSet::Utf8 ? "\xE2\x94\x80" : "\xC4") << what;
        platform::lineSetUtf8(false);
    }
}

// The cursor's way back costs no write of its own: it leaves with the first screen.
TEST_F(TerminalDetection, CursorGoesBackInTheFirstScreensWrite) {
    callerInfo.ansiActive = false;
    callerInfo.characterSet = CallerInfo::CharacterSet::Unknown;
    auto data = std::make_shared<MemoryLineData>();
    platform::lineInstall(std::make_unique<CursorTerminal>(data, true, 7, 33));
    detectTerminal();
    ASSERT_EQ(data->writes.size(), 1u);
    clearScreen();
    ASSERT_EQ(data->writes.size(), 2u);
    EXPECT_EQ(data->writes[1].substr(0, 7), bytes("ESC[7;33H"));
    EXPECT_NE(data->writes[1].find("\x1b[2J"), std::string::npos);
    platform::lineSetUtf8(false);
}

// A link whose round trip is longer than the attempt's wait: the first attempt's
// answers arrive during the second wait and are the answers; the second attempt's
// come later still and are never taken for keys.
class SlowTerminal : public CursorTerminal {
public:
    SlowTerminal(std::shared_ptr<MemoryLineData> data, bool utf8, double delay)
        : CursorTerminal(data, utf8, 3, 20), data_(std::move(data)), delay_(delay) {}
    void send(std::string_view bytes) override {
        CursorTerminal::send(bytes);
        // What the terminal answered arrives after the round trip.
        const double due = platform::monotonicSeconds() + delay_;
        for (int byte : data_->incoming) late_.push_back({due, byte});
        data_->incoming.clear();
    }
    bool dataWaiting() override {
        const double now = platform::monotonicSeconds();
        while (!late_.empty() && late_.front().first <= now) {
            data_->incoming.push_back(late_.front().second);
            late_.pop_front();
        }
        return CursorTerminal::dataWaiting();
    }
    void flushInput() override {
        dataWaiting();
        CursorTerminal::flushInput();
    }

private:
    std::shared_ptr<MemoryLineData> data_;
    double delay_;
    std::deque<std::pair<double, int>> late_;
};

TEST_F(TerminalDetection, AnswersSlowerThanTheWaitAreMatchedToTheirQuestions) {
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "CP437 terminal");
        callerInfo.ansiActive = false;
        callerInfo.characterSet = CallerInfo::CharacterSet::Unknown;
        auto data = std::make_shared<MemoryLineData>();
        platform::lineInstall(std::make_unique<SlowTerminal>(data, utf8, 2.5));
        detectTerminal();
        EXPECT_TRUE(callerInfo.ansiActive);
        EXPECT_EQ(callerInfo.characterSet,
                  utf8 ? CallerInfo::CharacterSet::Utf8 : CallerInfo::CharacterSet::Cp437);
        EXPECT_EQ(data->sent, kBoth + kBoth);  // asked again once, as the wait ran out
        flushOutputPiece();
        platform::lineSetUtf8(false);
    }
}

}  // namespace
}  // namespace kestron::testing
