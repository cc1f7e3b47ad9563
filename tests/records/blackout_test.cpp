// The blackout periods: the verdict at the edges, the refusal screen, the setting errors.
#include <tuple>

#include "records/blackout.h"
#include "records_fixture.h"
#include "state/ending.h"
#include "state/game_state.h"

namespace kestron::testing {
namespace {

class BlackoutTest : public RecordsTest {};

TEST(Blackout, PeriodsAgainstTheClock) {
    auto settings = [](std::vector<std::string> periods) {
        std::array<std::string, 6> s;
        for (int i = 1; i <= 5; ++i) s[i] = kNoBlackout;
        for (size_t i = 0; i < periods.size(); ++i) s[i + 1] = periods[i];
        return s;
    };
    using V = BlackoutVerdict;
    const std::vector<std::tuple<std::vector<std::string>, int, V>> cases = {
        {{}, 1200, V::Open},
        {{"0200/0430"}, 200, V::Closed},
        {{"0200/0430"}, 315, V::Closed},
        {{"0200/0430"}, 430, V::Closed},
        {{"0200/0430"}, 431, V::Open},
        {{"0200/0430"}, 159, V::Open},
        {{"1000/1100", "0200/0430"}, 300, V::Closed},
        {{"2300/0100"}, 1200, V::SettingError},
        {{"1200/1200"}, 900, V::SettingError},
        {{"200/0430"}, 900, V::SettingError},
        {{"0200-0430"}, 900, V::SettingError},
        {{"0200/0430", "bad"}, 300, V::SettingError}};
    for (const auto& [periods, now, verdict] : cases)
        EXPECT_EQ(judgeBlackout(settings(periods), now), verdict) << now;
    EXPECT_EQ(blackoutPeriodText("0200/0430"), "02:00 and 04:30");
}

TEST_F(BlackoutTest, BlackoutRefusalListsEveryPeriod) {
    for (int i = 1; i <= 5; ++i) gameSettings.blackoutLines[i] = kNoBlackout;
    gameSettings.blackoutLines[2] = "0000/2359";  // the whole day
    gameSettings.blackoutLines[4] = "0100/0200";
    typeText(*line, "\r");
    try {
        checkBlackout();
        FAIL() << "the door opened";
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "Y");
    }
    EXPECT_NE(line->sent.find("This Door is Not Available"), std::string::npos);
    EXPECT_NE(line->sent.find("Between  00:00 and 23:59"), std::string::npos);
    EXPECT_NE(line->sent.find("         01:00 and 02:00"), std::string::npos);
    EXPECT_NE(line->sent.find("Please Try Again Later"), std::string::npos);
}

TEST_F(BlackoutTest, NoBlackoutOpensTheDoor) {
    for (int i = 1; i <= 5; ++i) gameSettings.blackoutLines[i] = kNoBlackout;
    EXPECT_NO_THROW(checkBlackout());
    EXPECT_TRUE(line->sent.empty());
}

}  // namespace
}  // namespace kestron::testing
