/*
 * Checks the platform layer against the running system: the clock against the C library's local
 * time, a wait that a local key cuts short, and environment lookups.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace kestron::platform {
namespace {

TEST(Clock, ReadsLocalTime) {
    // The fine clock the door reads, not time()'s coarse one, which can lag it by a
    // tick across a second's boundary.
    auto fineSecond = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
    };
    time_t before = fineSecond();
    const ClockReading r = clockNow();
    time_t after = fineSecond();
    tm local{};
    localtime_r(&before, &local);
    // The expected fields come from the earlier reading, so they hold only if the second did not
    // turn around clockNow.
    if (before != after) GTEST_SKIP() << "second boundary";
    EXPECT_EQ(r.year, local.tm_year + 1900);
    EXPECT_EQ(r.month, local.tm_mon + 1);
    EXPECT_EQ(r.day, local.tm_mday);
    EXPECT_EQ(r.hour, local.tm_hour);
    EXPECT_EQ(r.minute, local.tm_min);
    EXPECT_EQ(r.second, local.tm_sec);
    EXPECT_GE(r.millisecond, 0);
    EXPECT_LT(r.millisecond, 1000);
}

TEST(Clock, PendingLocalKeyEndsTheWaitAndStaysPending) {
    keyboardFlush();
    keyboardInject("x");
    // The key is already waiting, so the 30 is not waited out. Reading it afterwards empties the
    // queue, and the short second wait then ends without a key.
    EXPECT_TRUE(sleepUnlessLocalKey(30));
    EXPECT_EQ(keyboardRead(), "x");
    EXPECT_FALSE(sleepUnlessLocalKey(0.01));
}

TEST(System, VersionAndEnvironment) {
    EXPECT_GE(systemMajorVersion(), 3);
    setenv("KESTRON_TEST_VALUE", "C:\\PCB", 1);
    EXPECT_EQ(environmentValue("KESTRON_TEST_VALUE"), "C:\\PCB");
    unsetenv("KESTRON_TEST_VALUE");
    // An unset variable reads as an empty string.
    EXPECT_EQ(environmentValue("KESTRON_TEST_VALUE"), "");
}

}  // namespace
}  // namespace kestron::platform
