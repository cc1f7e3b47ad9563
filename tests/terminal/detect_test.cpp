#include <gtest/gtest.h>

#include <memory>

#include "output_fixture.h"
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
    auto caller = installAnswering(1, "\x1b[24;80R");
    typeText(*caller, "stale");
    detectTerminal();
    EXPECT_TRUE(callerInfo.ansiActive);
    EXPECT_EQ(caller->sent, bytes("ESC[6n"));
    EXPECT_TRUE(caller->incoming.empty());
}

TEST_F(TerminalDetection, LateReplyIsAskedForAgain) {
    callerInfo.ansiActive = false;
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
    EXPECT_EQ(caller->sent, bytes("ESC[6nESC[6n"));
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
    EXPECT_EQ(data->sent, bytes("ESC[6nESC[6n"));
}

TEST_F(TerminalDetection, LocalModeIsAnsiWithoutAsking) {
    callerInfo.localMode = true;
    callerInfo.ansiActive = false;
    detectTerminal();
    EXPECT_TRUE(callerInfo.ansiActive);
    EXPECT_EQ(line->sent, "");
}

}  // namespace
}  // namespace kestron::testing
