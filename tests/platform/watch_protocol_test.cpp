// The watch socket's framing: whole frames only, split reads joined, and a
// length beyond reason taken as a broken peer rather than a buffer to fill.
#include <gtest/gtest.h>

#include "platform/watch_protocol.h"

namespace kestron::platform {
namespace {

TEST(WatchFrames, SplitReadsOversizeAndBackToBack) {
    const std::string key = watchFrame(WatchMessage::Key, std::string("\0H", 2));
    const std::string done = watchFrame(WatchMessage::ShellDone);
    std::string buffer;
    bool broken = false;
    for (size_t i = 0; i + 1 < key.size(); ++i) {  // one byte short of whole: nothing yet
        buffer += key[i];
        EXPECT_FALSE(takeWatchFrame(buffer, broken));
        EXPECT_FALSE(broken);
    }
    buffer += key.back();
    buffer += done;
    auto first = takeWatchFrame(buffer, broken);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, WatchMessage::Key);
    EXPECT_EQ(first->payload, std::string("\0H", 2));
    auto second = takeWatchFrame(buffer, broken);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, WatchMessage::ShellDone);
    EXPECT_TRUE(buffer.empty());

    buffer = std::string("C\xff\xff\xff\x7f", 5);
    EXPECT_FALSE(takeWatchFrame(buffer, broken));
    EXPECT_TRUE(broken);
}

}  // namespace
}  // namespace kestron::platform
