#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

// A door directory of its own for each test, the log file in it, and no log
// file left set for the tests after it.
class DoorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestron-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        log_ = dir_ + "/KESTRON.LOG";
    }
    void TearDown() override {
        logSetDoorFile("");
        logSetContext(0, {});
        std::filesystem::remove_all(dir_);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Every line of the file: split at LF, the last one ending with it.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "a torn last line";
        return out;
    }
    std::string dir_, log_;
};

TEST_F(DoorLogTest, OneLineAnEventWithTimeNodeCallerAndLevel) {
    logSetDoorFile(log_);
    logToSystem(LogLevel::Info, "before start-up knows the caller");
    logSetContext(3, "John Smith");
    logToSystem(LogLevel::Warning, "KESTRON.CFG line 6: \"150\"");
    const std::vector<std::string> got = lines(read(log_));
    ASSERT_EQ(got.size(), 2u);
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d )");
    EXPECT_TRUE(std::regex_search(got[0], stamp, std::regex_constants::match_continuous)) << got[0];
    EXPECT_EQ(got[0].substr(26), "node - - info: before start-up knows the caller");
    EXPECT_EQ(got[1].substr(26), "node 3 \"John Smith\" warning: KESTRON.CFG line 6: \"150\"");
}

TEST_F(DoorLogTest, OutsideTextIsWrittenAsPrintableBytes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\r\nforged line", "a\\x0D\\x0Aforged line"},
        {"\x1b[2J\x07", "\\x1B[2J\\x07"},
        {"C:\\DOOR", "C:\\x5CDOOR"},
        {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},  // UTF-8 stays
        {"\xc2\x9b" "1m", "\\xC2\\x9B1m"},                  // C1 CSI does not
        {"\x81\xff\x7f", "\\x81\\xFF\\x7F"},                  // stray bytes, DEL
        {"\xe2\x94", "\\xE2\\x94"},                            // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(logPrintable(c.in), c.out) << c.in;
    logSetDoorFile(log_);
    logSetContext(1, "Eve\r\n2026-01-01T00:00:00+00:00 node 2");
    logToSystem(LogLevel::Info, "x");
    EXPECT_EQ(lines(read(log_)).size(), 1u);
}

TEST_F(DoorLogTest, ALogThatCannotBeWrittenIsNoFailure) {
    logSetDoorFile(dir_ + "/no/such/directory/KESTRON.LOG");
    logToSystem(LogLevel::Error, "lost, nothing more");
    ASSERT_EQ(symlink("/dev/full", log_.c_str()), 0);
    logSetDoorFile(log_);
    logToSystem(LogLevel::Error, "the disk is full");
    struct stat st {};
    EXPECT_EQ(lstat(log_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // a log on a device is never renamed
}

// Several nodes at once, past the limit: whole lines only, one rotation, and
// every line in KESTRON.LOG or KESTRON.LOG.1.
TEST_F(DoorLogTest, NodesAtOnceLeaveWholeLinesAndRotationLosesNone) {
    constexpr int kNodes = 6, kLines = 200;
    const std::string padding(80, 'x');
    constexpr int64_t kLimit = 100 * 1024;  // all the lines make about 170 KiB
    std::vector<pid_t> children;
    for (int node = 1; node <= kNodes; ++node) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            logSetDoorFile(log_, kLimit);
            logSetContext(node, "Caller " + std::to_string(node));
            for (int i = 0; i < kLines; ++i)
                logToSystem(LogLevel::Info, "line " + std::to_string(i) + " " + padding);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string rotated = read(log_ + ".1");
    const std::string current = read(log_);
    EXPECT_GT(static_cast<int64_t>(rotated.size()), kLimit);
    EXPECT_LE(static_cast<int64_t>(current.size()), kLimit);
    std::vector<int> seen(kNodes + 1, 0);
    const std::regex shape(R"(\S+ node (\d) "Caller \d" info: line \d+ x{80})");
    for (const std::string& text : {rotated, current}) {
        for (const std::string& line : lines(text)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
            ++seen[std::stoi(m[1])];
        }
    }
    for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(seen[node], kLines) << "node " << node;
}

}  // namespace
}  // namespace kestron::platform
