#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "game/trap.h"
#include "game_fixture.h"
#include "platform/keyboard.h"
#include "platform/run_time_error.h"

namespace kestron {
namespace {

class TrapTest : public testing::GameTest {};

TEST_F(TrapTest, EveryFailureReachesTheErrorHandler) {
    struct Case {
        const char* name;
        std::function<void()> visit;
        const char* logged;
    };
    const Case cases[] = {
        {"run-time error", [] { throw RunTimeError(kFileNotFound, 77, "Jackpot"); },
         "ERROR #  53  in Line 77 "},
        {"out of memory", [] { throw std::bad_alloc(); }, "ERROR #  7  in Line"},
        {"other exception", [] { throw std::out_of_range("x"); }, "ERROR #  5  in Line"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("QUORVN.ERR");
        platform::keyboardInject("x");  // ends the banner's wait
        EXPECT_EQ(runTrapped(c.visit), 0) << c.name;
        EXPECT_NE(readFile("QUORVN.ERR").find(c.logged), std::string::npos)
            << c.name << ": " << readFile("QUORVN.ERR");
    }
}

}  // namespace
}  // namespace kestron
