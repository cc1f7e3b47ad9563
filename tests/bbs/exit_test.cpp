// The exit: farewell, write-back, release of the line.

#include "bbs/exit.h"
#include "bbs_fixture.h"
#include "platform/line.h"
#include "state/caller_info.h"
#include "state/exit_running.h"
#include "support/full_disk.h"

namespace kestron::testing {
namespace {

class ExitTest : public BbsTest {
protected:
    // A remote caller read from DOOR.SYS, 42 minutes left.
    fs::path readRemoteDoorSys() {
        fs::path folder = copyFixture("doorsys");
        useDropFile(folder / "DOOR.SYS");
        readDoorSys();
        callerInfo.localMode = false;
        callerInfo.bbsName = "  Dice Palace!";
        callerInfo.minutesLeftNow = 42;
        return folder / "DOOR.SYS";
    }
    static std::string line19(const std::string& bytes) {
        std::size_t at = 0;
        for (int n = 1; n < 19; ++n) at = bytes.find("\r\n", at) + 2;
        return bytes.substr(at, bytes.find("\r\n", at) - at);
    }
    std::string errorLog() { return readBytes(dir_ / "QUORVN.ERR"); }
};

TEST_F(ExitTest, ModeNWritesBackWithoutFarewell) {
    fs::path file = readRemoteDoorSys();
    EXPECT_EQ(exitDoor("N"), 0);
    EXPECT_EQ(line->sent, "");
    EXPECT_EQ(line19(readBytes(file)), "42");
    EXPECT_FALSE(platform::lineIsOpen());
    EXPECT_FALSE(exitRunning());
}

// A caller without ANSI gets the lines centred by blanks: (80 - 27) / 2 = 26.5
// gives 26, (80 - 41) / 2 = 19.5 gives 20 (halves to the even neighbour).
TEST_F(ExitTest, FarewellForACallerWithoutAnsi) {
    fs::path file = readRemoteDoorSys();
    callerInfo.ansiActive = false;
    callerInfo.bbsName = "  Dice Palace!!!";  // 14 characters once trimmed
    EXPECT_EQ(exitDoor("y"), 0);
    EXPECT_EQ(line->sent, "\r\n" + std::string(26, ' ') + "Thank you for using KESTRON\r\n\r\n" +
                              std::string(20, ' ') + "Please wait while Dice Palace!!! reloads. \r\n");
    EXPECT_EQ(line19(readBytes(file)), "42");
}

TEST_F(ExitTest, FarewellForAnAnsiCallerIsCentredByTheOutput) {
    readRemoteDoorSys();
    EXPECT_EQ(exitDoor("Y"), 0);
    EXPECT_NE(line->sent.find("Thank you for using \x1b[0m\x1b[1;31;40mKESTRON"), std::string::npos)
        << line->sent;
    EXPECT_NE(line->sent.find("Dice Palace!"), std::string::npos);
}

TEST_F(ExitTest, HangUpDuringTheFarewellStillWritesBack) {
    fs::path file = readRemoteDoorSys();
    line->carrierLost = true;
    EXPECT_EQ(exitDoor("Y"), 0);
    EXPECT_EQ(line19(readBytes(file)), "42");
    EXPECT_FALSE(fs::exists(dir_ / "QUORVN.ERR"));
}

TEST_F(ExitTest, LocalCommandLineWritesNothing) {
    fs::path file = readRemoteDoorSys();
    const std::string before = readBytes(file);
    startUp({"LOCAL"});
    EXPECT_EQ(exitDoor("Y"), 0);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(line->sent, "");
    EXPECT_NE(wholeScreen().find("\nReturning you to DOS\n"), std::string::npos);
}

// Disk full while the drop file is written: the BBS gets its file as it was and
// the failure is logged like any other.
TEST_F(ExitTest, WriteBackFailureLeavesTheOldFileAndLogs) {
    fs::path file = readRemoteDoorSys();
    const std::string before = readBytes(file);
    platform::keyboardInject("x");  // the sysop skips the banner's wait
    const int code = withFileSizeLimit(200, [] { return exitDoor("N"); });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(file), before);
    const std::string log = errorLog();
    EXPECT_EQ(log.rfind("Quorvane: ERROR # ", 0), 0u) << log;
    EXPECT_NE(log.find(" in Line 30  ON "), std::string::npos) << log;
    EXPECT_EQ(log.find("S3CRET"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(platform::lineIsOpen());
}

}  // namespace
}  // namespace kestron::testing
