// The ways BBSes write the port in their drop files.
#include <gtest/gtest.h>

#include "bbs/getsys/getsys.h"

namespace kestron {
namespace {

TEST(PortNumber, AcceptsTheWaysBbsesWriteThePort) {
    struct Case {
        const char* text;
        int port;
    } cases[] = {{"COM1:", 1}, {"COM2", 2}, {"1", 1}, {" 3 ", 3}, {"COM0:", 0},
                 {"COM", 0},   {"", 0},     {"COM15", 15}, {"COM16", 16}};
    for (const Case& c : cases) EXPECT_EQ(portNumber(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace kestron
