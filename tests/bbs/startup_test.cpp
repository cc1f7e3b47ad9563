// Start-up: the command line, the configuration lines, the reader chosen by
// name, local mode and the opening of the caller's line.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bbs/exit.h"
#include "bbs_fixture.h"
#include "platform/line.h"
#include "platform/run_time_error.h"
#include "state/caller_info.h"
#include "state/ending.h"

namespace kestron::testing {
namespace {

// A pseudo-terminal that stands in for the serial device of a COM port.
struct FakeSerialPort {
    explicit FakeSerialPort(int comPort) : variable("KESTRON_COM" + std::to_string(comPort)) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            setenv(variable.c_str(), ptsname(master), 1);
    }
    ~FakeSerialPort() {
        platform::lineClose();
        unsetenv(variable.c_str());
        if (master >= 0) close(master);
    }
    std::string variable;
    int master = -1;
};

class StartUpTest : public BbsTest {
protected:
    void TearDown() override {
        unsetenv("PCBDIR");
        unsetenv("PCBNODE");
        unsetenv("IRQ");
        BbsTest::TearDown();
    }
    // A door configuration file: the four BBS lines, then game lines G1, G2, ...
    fs::path writeConfiguration(const std::string& dropPath,
                                const std::vector<std::string>& extra = {}) {
        std::string text = dropPath + "\r\nThe Dice Palace  \r\n  Sam\r\nSysop\r\n";
        for (const std::string& line : extra) text += line + "\r\n";
        for (int g = 1; g <= 3; ++g) text += "G" + std::to_string(g) + "\r\n";
        fs::path path = dir_ / "kestron.cfg";
        writeBytes(path, text);
        return path;
    }
    void start(const std::vector<std::string>& arguments) {
        callerInfo = CallerInfo{};
        callerInfo.doorName = "KESTRON";
        startUp(arguments);
    }
};

TEST_F(StartUpTest, CommandLineSwitches) {
    setenv("IRQ", "7", 1);
    struct Case {
        std::vector<std::string> arguments;
        bool fossil;
        int irq;
        bool local;
    } cases[] = {
        {{"kestron.cfg"}, false, 0, false},
        {{"kestron.cfg", "/FD"}, true, 0, false},
        {{"kestron.cfg", "/5"}, false, 5, false},
        {{"kestron.cfg", "/fd", "%IRQ%"}, true, 7, false},
        {{"kestron.cfg", "local"}, false, 0, true},
        {{"LOCAL"}, false, 0, true},
        // With /FD standard input/output is the caller's: LOCAL beside it must not
        // hand the caller the sysop's terminal and keys.
        {{"kestron.cfg", "/FD", "LOCAL"}, true, 0, false},
        {{"LOCAL", "/fd"}, true, 0, false},
        // A path is no switch: /usr/local/... neither means local mode nor an
        // interrupt line, and a directory named fd is no FOSSIL switch.
        {{"/usr/local/fd/kestron.cfg"}, false, 0, false},
    };
    for (const Case& c : cases) {
        bool threw = false;
        try {
            start(c.arguments);
        } catch (const RunTimeError& failure) {
            threw = true;
            EXPECT_EQ(failure.errorNumber, 53);  // no such configuration file here
        }
        EXPECT_EQ(callerInfo.useFossil, c.fossil) << c.arguments[0];
        EXPECT_EQ(callerInfo.irqNumber, c.irq) << c.arguments[0];
        EXPECT_EQ(startedLocal(), c.local) << c.arguments[0];
        EXPECT_EQ(threw, !c.local);
    }
    start({" ", "kestron.cfg", "Local"});
    EXPECT_EQ(commandLine, "kestron.cfg Local");
}

TEST_F(StartUpTest, LocalModeValuesAndTheGameLinesOfTheNamedFile) {
    writeConfiguration("/bbs/DOOR.SYS");
    start({"kestron.cfg", "LOCAL"});
    const CallerInfo& c = callerInfo;
    EXPECT_EQ(c.userName, "SysOp");
    EXPECT_EQ(c.firstName, "SysOp");
    EXPECT_EQ(c.bbsName, "Local");
    EXPECT_EQ(c.minutesLeft, 999);
    EXPECT_TRUE(c.localMode && c.isSysop && c.ansiActive && c.colorAllowed && c.screenDisplay);
    EXPECT_EQ(c.baudRate, "LOCAL");
    EXPECT_EQ(c.lockedRate, "LOCAL");
    EXPECT_EQ(c.comPort, 1);
    EXPECT_EQ(c.nodeNumber, 1);
    EXPECT_EQ(c.dropFileType, 0);
    EXPECT_EQ(c.lastCallDate, clockDateMMDDYY(""));
    EXPECT_EQ(c.lastCallDate.size(), 6u);
    ASSERT_TRUE(configurationOpen());
    EXPECT_EQ(readConfigurationLine(0), "G1");

    start({"missing.cfg", "LOCAL"});
    EXPECT_FALSE(configurationOpen());  // the game uses its defaults
}

TEST_F(StartUpTest, ConfigurationFileMissingOrShort) {
    try {
        start({"nothere.cfg"});
        ADD_FAILURE();
    } catch (const RunTimeError& failure) {
        EXPECT_EQ(failure.errorNumber, 53);
    }
    writeBytes(dir_ / "short.cfg", "/bbs/DOOR.SYS\r\nBBS\r\nSam\r\n");
    try {
        start({"short.cfg"});
        ADD_FAILURE();
    } catch (const RunTimeError& failure) {
        EXPECT_EQ(failure.errorNumber, 62);
    }
}

TEST_F(StartUpTest, NoConfigurationPathEndsTheProgram) {
    EXPECT_THROW(start({}), ProgramEnd);
    EXPECT_EQ(screenRow(20, 20), "No Configuration file has been specified!");
}

// Environment references in any case, backslashes as separators, and the file
// found by its name in another case; the configuration goes on at line 5.
TEST_F(StartUpTest, DropFilePathWithReferencesAndDosSeparators) {
    copyFixture("doorsys_lf");
    setenv("PCBDIR", dir_.c_str(), 1);
    setenv("PCBNODE", "doorsys_lf", 1);
    writeConfiguration("  %pcbdir%\\%PCBNODE%\\DOOR.SYS  ");
    platform::lineClose();
    start({"kestron.cfg"});
    EXPECT_EQ(callerInfo.dropFilePath, upperCase(dir_.string()) + "/DOORSYS_LF/DOOR.SYS");
    EXPECT_EQ(dropFileText.path, (dir_ / "doorsys_lf" / "door.sys").string());
    EXPECT_EQ(callerInfo.dropFileType, 3);
    EXPECT_EQ(callerInfo.bbsName, "The Dice Palace");
    EXPECT_EQ(callerInfo.sysopName, "Sam Sysop");
    EXPECT_EQ(callerInfo.firstName, "Sam");  // from the caller's name
    EXPECT_TRUE(callerInfo.localMode);       // COM0:
    EXPECT_FALSE(platform::lineIsOpen());
    EXPECT_EQ(readConfigurationLine(0), "G1");
}

TEST_F(StartUpTest, DorInfoNames) {
    std::string local = readBytes(fs::path(KESTRON_FIXTURES) / "dorinfo_local" / "DORINFO.DEF");
    writeBytes(dir_ / "DORINFO1.DEF", local);
    writeBytes(dir_ / "node" / "dorinfo.def", local);
    for (const char* name : {"DORINFO1.DEF", "node\\DORINFO.DEF"}) {
        writeConfiguration((dir_ / name).string());
        start({"kestron.cfg"});
        EXPECT_EQ(callerInfo.dropFileType, 6) << name;
    }
    writeConfiguration((dir_ / "DORINFO10.DEF").string());
    EXPECT_THROW(start({"kestron.cfg"}), ProgramEnd);
    std::string screen = wholeScreen();
    EXPECT_NE(screen.find("Configuration error!  You must specify the path to one of the "
                          "following:\nUSERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, "
                          "USERINFO.DAT,\nDORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."),
              std::string::npos)
        << screen;
}

TEST_F(StartUpTest, GtUserTakesPortAndNodeFromTheConfiguration) {
    writeBytes(dir_ / "gt" / "GTUSER.BBS", "z EVE ; X 2400,LOCAL ANSI 01-02-93 30 45 12:00\r\n");
    writeConfiguration((dir_ / "gt" / "GTUSER.BBS").string(), {"COM2", "3"});
    start({"kestron.cfg"});
    const CallerInfo& c = callerInfo;
    EXPECT_EQ(c.dropFileType, 9);
    EXPECT_EQ(c.comPortText, "COM2");
    EXPECT_EQ(c.comPort, 2);
    EXPECT_EQ(c.nodeNumber, 3);
    EXPECT_EQ(c.securityLevel, 1);
    EXPECT_EQ(c.userName, "EVE  ");  // a lone ";" is a blank last name
    EXPECT_FALSE(c.isSysop);
    EXPECT_EQ(c.baudRate, "LOCAL");
    EXPECT_TRUE(c.localMode);
    EXPECT_EQ(readConfigurationLine(0), "G1");  // the game starts at line 7

    // Without lines 5 and 6 the port and node are 1.
    writeBytes(dir_ / "bare.cfg", (dir_ / "gt" / "GTUSER.BBS").string() + "\r\nB\r\nS\r\nS\r\n");
    start({"bare.cfg"});
    EXPECT_EQ(callerInfo.comPort, 1);
    EXPECT_EQ(callerInfo.nodeNumber, 1);
}

TEST_F(StartUpTest, GtUserSecurityLevelFromTheFirstCharacter) {
    struct Case {
        char first;
        int level;
    } cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27}, {'a', 26}, {'z', 1}, {'#', 63}};
    for (const Case& c : cases) {
        writeBytes(dir_ / "GTUSER.BBS", std::string(1, c.first) + " A B X LOCAL ANSI D 1 1 00:00");
        useDropFile(dir_ / "GTUSER.BBS");
        callerInfo = CallerInfo{};
        readGtUserBbs();
        EXPECT_EQ(callerInfo.securityLevel, c.level) << c.first;
    }
}

// USERINFO.DAT: DOOR.SYS beside it is read first, then overwritten where both
// carry a field; the caller's line is opened on the port DOOR.SYS names.
TEST_F(StartUpTest, UserInfoAfterDoorSysOnAnOpenLine) {
    FakeSerialPort port(2);
    fs::path folder = copyFixture("userinfo");
    const std::string doorSys = readBytes(folder / "DOOR.SYS");
    writeConfiguration((folder / "USERINFO.DAT").string());
    start({"kestron.cfg"});
    const CallerInfo& c = callerInfo;
    EXPECT_EQ(c.dropFileType, 8);
    EXPECT_EQ(c.city, "SPRINGFIELD, IL");  // from DOOR.SYS
    EXPECT_EQ(c.userName, "ALICE ALIAS");
    EXPECT_EQ(c.baudRate, "28800");
    EXPECT_EQ(c.aliasName, "Ally");
    EXPECT_EQ(c.logonTime, "10:15");
    EXPECT_EQ(c.minutesLeft, 33);
    EXPECT_EQ(c.userInfoLine17, 170000);
    EXPECT_FALSE(c.localMode);
    EXPECT_TRUE(platform::lineIsOpen());

    callerInfo.minutesLeftNow = 30;
    EXPECT_EQ(exitDoor("N"), 0);
    EXPECT_FALSE(platform::lineIsOpen());
    EXPECT_EQ(readBytes(folder / "DOOR.SYS"), doorSys);
    std::string userInfo = readBytes(folder / "USERINFO.DAT");
    EXPECT_NE(userInfo.find("\r\nU7\r\n30\r\nU9\r\n"), std::string::npos) << userInfo;
}

// A drop file that calls the caller local (DORINFO's COM0) on the connection the
// BBS hands over ("/FD") leaves the caller remote and no sysop, while the write-back
// keeps the file's marker; without "/FD" the caller is at the sysop's console.
TEST_F(StartUpTest, ADropFilesLocalMarkerOnTheBbsConnection) {
    struct Case {
        std::vector<std::string> arguments;
        bool localMode, isSysop, lineOpen;
    };
    const Case cases[] = {
        {{"kestron.cfg", "/FD"}, false, false, true},
        {{"kestron.cfg"}, true, true, false},
    };
    for (const Case& want : cases) {
        copyFixture("dorinfo_local");
        fs::rename(dir_ / "dorinfo_local" / "DORINFO.DEF", dir_ / "DORINFO1.DEF");
        fs::remove_all(dir_ / "dorinfo_local");
        writeConfiguration((dir_ / "DORINFO1.DEF").string());
        // The caller's connection on standard input/output: a socket here.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const int savedIn = dup(STDIN_FILENO), savedOut = dup(STDOUT_FILENO);
        dup2(pair[0], STDIN_FILENO);
        dup2(pair[0], STDOUT_FILENO);
        bool localMode = false, isSysop = false, lineOpen = false;
        std::string baudRate;
        try {
            start(want.arguments);
            localMode = callerInfo.localMode;
            isSysop = callerInfo.isSysop;
            lineOpen = platform::lineIsOpen();
            baudRate = callerInfo.baudRate;
            callerInfo.minutesLeftNow = 90;
            exitDoor("N");
        } catch (...) {
        }
        platform::lineClose();
        dup2(savedIn, STDIN_FILENO);
        dup2(savedOut, STDOUT_FILENO);
        for (int fd : {savedIn, savedOut, pair[0], pair[1]}) close(fd);

        const std::string args = want.arguments.size() > 1 ? "/FD" : "no /FD";
        EXPECT_EQ(localMode, want.localMode) << args;
        EXPECT_EQ(isSysop, want.isSysop) << args;
        EXPECT_EQ(lineOpen, want.lineOpen) << args;
        EXPECT_EQ(baudRate, "LOCAL") << args;
        EXPECT_NE(readBytes(dir_ / "DORINFO1.DEF").find("\r\nSYSOP\r\nCOM0\r\n"),
                  std::string::npos)
            << args;
    }
}

TEST_F(StartUpTest, LineThatCannotBeOpenedEndsInOrder) {
    setenv("KESTRON_COM2", (dir_ / "no-such-device").c_str(), 1);
    copyFixture("doorsys");
    writeConfiguration((dir_ / "doorsys" / "DOOR.SYS").string());
    try {
        start({"kestron.cfg"});
        ADD_FAILURE();
    } catch (const ExitRequest& request) {
        EXPECT_EQ(request.mode, "N");
    }
    unsetenv("KESTRON_COM2");
    EXPECT_EQ(screenRow(10, 1).find("Unable to open COM2!"), 29u);  // centred: column 30
}

}  // namespace
}  // namespace kestron::testing
