#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/system_log.h"

namespace kestron::platform {
namespace {

// Runs the rule with standard input, output and error pointing where a case says,
// then puts the test's own descriptors back before anything is reported.
class StandardDescriptors {
public:
    StandardDescriptors() {
        for (int fd = 0; fd < 3; ++fd) saved_[fd] = dup(fd);
    }
    ~StandardDescriptors() {
        for (int fd = 0; fd < 3; ++fd) {
            dup2(saved_[fd], fd);
            close(saved_[fd]);
        }
        logSetStdioIsCallers(false);
    }
    static void point(int fd, int to) {
        dup2(to, fd);
    }

private:
    int saved_[3] = {-1, -1, -1};
};

TEST(StandardError, IsTheCallersLineOnlyWhenItSharesTheCallersConnection) {
    char path[] = "/tmp/kestron-stderr-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const int sameFileAgain = open(path, O_RDWR);  // another open file, same device and inode
    char otherPath[] = "/tmp/kestron-stderr-XXXXXX";
    const int other = mkstemp(otherPath);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);

    struct Case {
        const char* name;
        bool stdioIsCallers;
        int in, out, err;
        bool expected;
    };
    const Case cases[] = {
        {"stderr the same file as stdin", true, file, other, file, true},
        {"stderr the same file as stdout", true, other, file, file, true},
        {"stderr opened anew on the caller's file", true, file, file, sameFileAgain, true},
        {"stderr a socket", true, file, file, pair[0], true},
        {"stderr a file of its own", true, file, file, other, false},
        {"stdio the sysop's terminal", false, file, file, file, false},
        {"stdio the sysop's, stderr a socket", false, file, file, pair[0], false},
    };
    std::string failures;
    {
        StandardDescriptors keep;
        for (const Case& c : cases) {
            StandardDescriptors::point(0, c.in);
            StandardDescriptors::point(1, c.out);
            StandardDescriptors::point(2, c.err);
            logSetStdioIsCallers(c.stdioIsCallers);
            if (standardErrorIsCallersLine() != c.expected) failures += std::string(c.name) + "; ";
        }
    }
    EXPECT_EQ(failures, "");
    for (int fd : {file, sameFileAgain, other, pair[0], pair[1]}) close(fd);
    unlink(path);
    unlink(otherPath);
}

TEST(StandardError, GetsTheLogLineUnlessItIsTheCallers) {
    int caller[2], err[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, caller), 0);
    ASSERT_EQ(pipe2(err, O_NONBLOCK), 0);
    std::string written, toCaller;
    {
        StandardDescriptors keep;
        StandardDescriptors::point(0, caller[0]);
        StandardDescriptors::point(1, caller[0]);
        StandardDescriptors::point(2, err[1]);
        logSetStdioIsCallers(true);
        logEvent(LogLevel::Error, "config \x1b[2Jmissing\r\n");
        StandardDescriptors::point(2, caller[0]);
        logEvent(LogLevel::Error, "never on the caller's line");
    }
    char buffer[256];
    ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n > 0) written.assign(buffer, static_cast<size_t>(n));
    fcntl(caller[1], F_SETFL, O_NONBLOCK);
    n = read(caller[1], buffer, sizeof buffer);
    if (n > 0) toCaller.assign(buffer, static_cast<size_t>(n));
    EXPECT_EQ(written, "kestron: config  [2Jmissing\n");  // one line, no control bytes
    EXPECT_EQ(toCaller, "");
    for (int fd : {caller[0], caller[1], err[0], err[1]}) close(fd);
}

}  // namespace
}  // namespace kestron::platform
