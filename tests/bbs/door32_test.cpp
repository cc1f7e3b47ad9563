// DOOR32.SYS as the BBSes write it, and the caller's line it leads to.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bbs/exit.h"
#include "bbs/line_choice.h"
#include "bbs_fixture.h"
#include "platform/line.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "support/socket_helpers.h"

namespace kestron::testing {
namespace {

using namespace std::string_literals;

std::string waitingBytes(int fd, int ms) { return readFor(fd, ms); }

class Door32Test : public BbsTest {
protected:
    void TearDown() override {
        platform::lineClose();
        for (int fd : pair_)
            if (fd >= 0) close(fd);
        BbsTest::TearDown();
    }
    void writeConfiguration(const std::string& dropName) {
        writeBytes(dir_ / "kestron.cfg", (dir_ / dropName).string() + "\r\nThe Dice Palace\r\nSam\r\nSysop\r\nG1\r\n");
    }
    void start(const std::vector<std::string>& arguments) {
        callerInfo = CallerInfo{};
        callerInfo.doorName = "KESTRON";
        startUp(arguments);
    }
    // A connected pair: the door's end goes into line 2.
    int doorEnd() {
        if (pair_[0] < 0) socketpair(AF_UNIX, SOCK_STREAM, 0, pair_);
        return pair_[0];
    }
    int callerEnd() const { return pair_[1]; }
    int pair_[2] = {-1, -1};
};

TEST_F(Door32Test, EveryWriterStyleIsRead) {
    struct Case {
        const char* style;
        const char* name;
        std::string bytes;
        std::string userName, realName, bbs;
        int minutes, node, emulation;
        bool colour;
    };
    const Case cases[] = {
        {"telnet socket", "DOOR32.SYS",
         "2\r\n7\r\n38400\r\nSynchronet 3.20\r\n14\r\nJohn Smith\r\nJohnny\r\n50\r\n45\r\n1\r\n3\r\n",
         "Johnny", "John Smith", "Synchronet 3.20", 45, 3, 1, true},
        {"lower-case name, LF line ends", "door32.sys",
         "2\n-1\n115200\nMystic BBS 1.12\n3\nAnn Lee\nAnnie\n20\n30\n1\n2\n",
         "Annie", "Ann Lee", "Mystic BBS 1.12", 30, 2, 1, true},
        {"seconds on line 9, board name on line 4", "DOOR32.SYS",
         "0\r\n0\r\n0\r\nThe Dice Palace\r\n2\r\nBo Diddley\r\nBo\r\n10\r\n3600\r\n0\r\n1\r\n",
         "Bo", "Bo Diddley", "The Dice Palace", 60, 1, 0, false},
        // WWIV writes seconds: 480 is its caller's 8 minutes.
        {"WWIV, seconds on line 9", "DOOR32.SYS",
         "0\r\n5\r\n38400\r\nwwiv 5.9.0\r\n1\r\nDee Dee\r\nDee\r\n30\r\n480\r\n1\r\n1\r\n",
         "Dee", "Dee Dee", "wwiv 5.9.0", 8, 1, 1, true},
        {"short file, no alias", "DOOR32.SYS", "2\r\n-1\r\n9600\r\nWWIV\r\n5\r\nCy Young\r\n",
         "Cy Young", "Cy Young", "WWIV", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove(dir_ / "DOOR32.SYS", ignored);
        fs::remove(dir_ / "door32.sys", ignored);
        writeBytes(dir_ / c.name, c.bytes);
        dropFileOpenPath = (dir_ / "DOOR32.SYS").string();
        callerInfo = CallerInfo{};
        readDoor32Sys();
        const CallerInfo& ci = callerInfo;
        EXPECT_EQ(ci.dropFileType, kDoor32SysType) << c.style;
        EXPECT_EQ(ci.userName, c.userName) << c.style;
        EXPECT_EQ(ci.realName, c.realName) << c.style;
        EXPECT_EQ(ci.dropBbsName, c.bbs) << c.style;
        EXPECT_EQ(ci.minutesLeft, c.minutes) << c.style;
        EXPECT_EQ(ci.nodeNumber, c.node) << c.style;
        EXPECT_EQ(ci.emulation, c.emulation) << c.style;
        EXPECT_EQ(ci.colorAllowed, c.colour) << c.style;
        EXPECT_TRUE(ci.screenDisplay) << c.style;
        EXPECT_EQ(ci.logonTime.size(), 5u) << c.style;  // HH:MM of the clock
    }
    EXPECT_EQ(callerInfo.commHandleText, "-1");
    EXPECT_EQ(callerInfo.commHandle, -1);
    EXPECT_EQ(callerInfo.securityLevel, 0);  // the missing lines give empty text and 0
    EXPECT_EQ(callerInfo.timesOn, 0);
}

TEST_F(Door32Test, SocketOnLineTwoIsTheLineAndLineFourSaysWhatItCarries) {
    struct Case {
        const char* bbs;
        const char* switchWord;  // nullptr: none
        std::string sent, caller;  // what 255 becomes; what the caller's IAC NOP 1 gives the door
    };
    const Case cases[] = {
        {"Synchronet 3.20", nullptr, "\xff", "\xff\xf1" "1"},  // its own pass-through socket: raw
        {"SYNCHRONET", nullptr, "\xff", "\xff\xf1" "1"},
        {"WWIV 5.9", nullptr, "\xff\xff", "1"},                // the caller's telnet connection
        {"The Dice Palace", nullptr, "\xff", "1"},             // another BBS: telnet taken out only
        {"Synchronet 3.20", "--telnet", "\xff\xff", "1"},
        {"WWIV 5.9", "--raw", "\xff", "\xff\xf1" "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bbs) + (c.switchWord ? std::string(" ") + c.switchWord : ""));
        const int fd = doorEnd();
        const std::string bytes = "2\r\n" + std::to_string(fd) + "\r\n38400\r\n" + c.bbs +
                                  "\r\n14\r\nJohn Smith\r\nJohnny\r\n50\r\n45\r\n1\r\n3\r\n";
        writeBytes(dir_ / "door32.sys", bytes);
        writeConfiguration("DOOR32.SYS");
        std::vector<std::string> arguments = {"kestron.cfg"};
        if (c.switchWord) arguments.push_back(c.switchWord);
        start(arguments);
        EXPECT_FALSE(callerInfo.localMode);
        EXPECT_FALSE(callerInfo.useFossil);
        ASSERT_TRUE(platform::lineIsOpen());
        platform::lineSend("\xff");
        // Nothing of the door's own before the data: the session's telnet is the BBS's.
        EXPECT_EQ(waitingBytes(callerEnd(), 500), c.sent);
        ASSERT_EQ(write(callerEnd(), "\xff\xf1" "1", 3), 3);
        std::string got;
        for (int i = 0; i < 50 && got.size() < c.caller.size(); ++i) {
            platform::waitForInput(20);
            while (platform::lineDataWaiting()) got += static_cast<char>(platform::lineReadByte());
        }
        EXPECT_EQ(got, c.caller);

        callerInfo.minutesLeftNow = 30;
        EXPECT_EQ(exitDoor("Y"), 0);
        EXPECT_EQ(readBytes(dir_ / "door32.sys"), bytes);  // never written back
        EXPECT_EQ(wholeScreen().find("Error writing"), std::string::npos);
        close(pair_[0]);
        close(pair_[1]);
        pair_[0] = pair_[1] = -1;
    }
}

// WWIV relays a live socket on line 2 to the door's standard input/output itself.
TEST(LineChoiceTest, StandardInputOutputSwitchWinsOverALiveSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(chooseLine(false, true, false, pair[0]).kind, LineKind::Stdio);
    EXPECT_EQ(chooseLine(false, false, false, pair[0]).kind, LineKind::Socket);
    EXPECT_EQ(chooseLine(false, false, false, -1).kind, LineKind::Stdio);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(Door32Test, SocketOfAnotherBbsUnderCommTypeZero) {
    const int fd = doorEnd();
    writeBytes(dir_ / "DOOR32.SYS", "0\r\n" + std::to_string(fd) + "\r\n0\r\nBBS\r\n1\r\nA\r\nB\r\n10\r\n30\r\n1\r\n1\r\n");
    writeConfiguration("DOOR32.SYS");
    start({"kestron.cfg"});
    ASSERT_TRUE(platform::lineIsOpen());
    platform::lineSend("\xff");
    EXPECT_EQ(waitingBytes(callerEnd(), 1000), "\xff");  // nothing asked, nothing doubled

    // The caller's socket on standard error as well: no log line goes there.
    const int savedError = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    platform::logEvent(platform::LogLevel::Error, "not for the caller");
    const bool callers = platform::standardErrorIsCallersLine();
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    EXPECT_TRUE(callers);
    EXPECT_EQ(waitingBytes(callerEnd(), 200), "");
}

TEST_F(Door32Test, ConnectBackSwitch) {
    int portNumber = 0;
    const int listener = loopbackListener(portNumber);
    ASSERT_GE(listener, 0);
    const std::string port = std::to_string(portNumber);

    copyFixture("doorsys");  // COM2: a serial port, not opened when the BBS listens for the door
    writeConfiguration("doorsys/DOOR.SYS");
    // "localhost" holds LOCAL: it must not turn the visit into a local one.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"kestron.cfg", "--connect", "localhost:" + port, "--utf8"},
          std::vector<std::string>{"kestron.cfg", "--connect=" + port}}) {
        start(arguments);
        EXPECT_FALSE(startedLocal());
        EXPECT_FALSE(callerInfo.localMode);
        EXPECT_EQ(commandLine, "kestron.cfg");
        const int bbs = accept(listener, nullptr, nullptr);
        ASSERT_GE(bbs, 0);
        platform::lineSend("\xff");
        EXPECT_EQ(waitingBytes(bbs, 1000), "\xff");  // raw: no telnet
        close(bbs);
        platform::lineClose();
    }
    EXPECT_EQ(callerInfo.characterSet, CallerInfo::CharacterSet::Unknown);  // --utf8 was the first run's

    try {
        start({"kestron.cfg", "--connect", "localhost:99999"});
        ADD_FAILURE();
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "N");
    }
    EXPECT_NE(wholeScreen().find("Unable to connect to the BBS!"), std::string::npos);
    close(listener);
}

TEST(LineSwitchesTest, ConnectTargets) {
    struct Case {
        std::vector<std::string> arguments;
        std::string host;
        int port;
        bool bad;
    };
    const Case cases[] = {
        {{"--connect", "5000"}, "", 5000, false},
        {{"--CONNECT", "bbs.example:23"}, "bbs.example", 23, false},
        {{"--connect=[::1]:2323"}, "::1", 2323, false},
        {{"--connect", "99999"}, "", 0, true},
        {{"--connect", "host:"}, "host", 0, true},
        {{"--connect"}, "", 0, true},
        {{"--connect", "::1:2000"}, "::1", 2000, false},
        {{"--connect", "+80"}, "", 0, true},
        {{"--connect", "0"}, "", 0, true},
        {{"--connect", "[::1]"}, "", 0, true},
        {{"--connect", "host:80 "}, "", 0, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"kestron.cfg"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("/FD");
        EXPECT_EQ(takeLineSwitches(arguments), (std::vector<std::string>{"kestron.cfg", "/FD"}));
        EXPECT_TRUE(lineSwitches.connect);
        if (!c.bad) {
            EXPECT_EQ(lineSwitches.host, c.host) << c.arguments.back();
        }
        EXPECT_EQ(lineSwitches.port, c.port) << c.arguments.back();
        EXPECT_EQ(lineSwitches.connectError.empty(), !c.bad) << c.arguments.back();
    }
    callerInfo = CallerInfo{};
    takeLineSwitches({"kestron.cfg", "--cp437"});
    EXPECT_FALSE(lineSwitches.connect);
    EXPECT_EQ(callerInfo.characterSet, CallerInfo::CharacterSet::Cp437);
}

}  // namespace
}  // namespace kestron::testing
