// Each drop-file format: what its reader takes from the file, and that the
// write-back gives the file back as read except for the values the door changes.
#include <functional>
#include <map>

#include "bbs/putsys/putsys.h"
#include "bbs_fixture.h"
#include "platform/run_time_error.h"
#include "state/caller_info.h"

namespace kestron::testing {
namespace {

struct FormatCase {
    const char* label;
    const char* fixture;  // folder under fixtures
    const char* name;     // the name the configuration gives (case may differ from the file)
    void (*read)();
    int type;
    std::function<void(const CallerInfo&)> check;
    std::map<std::size_t, std::string> written;  // 1-based line -> value the writer puts there
    std::size_t lineCount;                       // lines written back
};

std::vector<std::string> rawLines(const std::string& bytes, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t at = bytes.find(end, start);
        if (at == std::string::npos) at = bytes.size();
        lines.push_back(bytes.substr(start, at - start));
        start = at + end.size();
    }
    return lines;
}

void checkDoorSysCommon(const CallerInfo& c) {
    EXPECT_EQ(c.dataBits, 8);
    EXPECT_EQ(c.nodeNumber, 3);
    EXPECT_EQ(c.lockedRate, "115200");
    EXPECT_TRUE(c.screenDisplay);
    EXPECT_FALSE(c.printerOn);
    EXPECT_TRUE(c.pageBell);
    EXPECT_EQ(c.password, "S3CRET!");
    EXPECT_EQ(c.securityLevel, 110);
    EXPECT_EQ(c.timesOn, 1234567);
    EXPECT_EQ(c.lastCallDate, "12-31-93");
    EXPECT_EQ(c.minutesLeft, 90);
    EXPECT_EQ(c.graphicsText, "GR");
    EXPECT_TRUE(c.colorAllowed);
    EXPECT_EQ(c.conferenceNumber, "4");
    EXPECT_EQ(c.uploads, 70000);
    EXPECT_EQ(c.downloadKBytesLimit, 99999);
    EXPECT_EQ(c.birthDate, "01/15/60");
}

const std::map<std::size_t, std::string> kDoorSysWritten = {
    {17, "12-31-93"}, {19, "42"}, {20, "GR"}, {24, "4"}};

const FormatCase kCases[] = {
    {"DOOR.SYS", "doorsys", "DOOR.SYS", readDoorSys, 3,
     [](const CallerInfo& c) {
         checkDoorSysCommon(c);
         EXPECT_EQ(c.comPortText, "COM2:");
         EXPECT_EQ(c.comPort, 2);
         EXPECT_EQ(c.baudRate, "38400");
         EXPECT_FALSE(c.localMode);
         EXPECT_EQ(c.userName, "JOHN Q PUBLIC");
         EXPECT_EQ(c.userRecordNumber, 57);
         EXPECT_FALSE(c.isSysop);
         EXPECT_EQ(c.mainDirectory, "C:\\BBS\\");
         EXPECT_EQ(c.genDirectory, "C:\\BBS\\GEN\\");
         EXPECT_TRUE(c.errorCorrecting);
         EXPECT_TRUE(c.recordLocking);
         EXPECT_EQ(c.logonTime, "14:05");
         EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
         EXPECT_EQ(c.downloadKBytes, 5000000000LL);
         EXPECT_EQ(c.messagesLeft, 4);
     },
     kDoorSysWritten, 52},
    // As a Linux BBS writes it for the sysop: lower-case name, LF only, COM0:, no
    // directories but the lines go on past 52, the last one without its end.
    {"DOOR.SYS local, LF, 54 lines", "doorsys_lf", "DOOR.SYS", readDoorSys, 3,
     [](const CallerInfo& c) {
         checkDoorSysCommon(c);
         EXPECT_EQ(c.comPort, 0);
         EXPECT_TRUE(c.localMode);
         EXPECT_EQ(c.baudRate, "LOCAL");
         EXPECT_EQ(c.dropBaudText, "0");
         EXPECT_TRUE(c.isSysop);
         EXPECT_EQ(c.mainDirectory, "");
         EXPECT_EQ(c.messagesLeft, 4);
     },
     kDoorSysWritten, 54},
    {"DOOR.SYS short form", "doorsys_short", "DOOR.SYS", readDoorSys, 3,
     [](const CallerInfo& c) {
         checkDoorSysCommon(c);
         EXPECT_EQ(c.mainDirectory, "");
         EXPECT_FALSE(c.recordLocking);
         EXPECT_EQ(c.messagesLeft, 0);
         EXPECT_EQ(c.logonTime.size(), 5u);  // the time of day stands in
     },
     kDoorSysWritten, 32},
    {"CALLINFO.BBS", "callinfo", "CALLINFO.BBS", readCallInfoBbs, 4,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.userName, "MARY MAJOR");
         EXPECT_EQ(c.baudRate, "9600");
         EXPECT_EQ(c.securityLevel, 50);
         EXPECT_EQ(c.minutesLeft, 45);
         EXPECT_TRUE(c.colorAllowed);
         EXPECT_EQ(c.userRecordNumber, 12);
         EXPECT_EQ(c.minutesUsed, 15);
         EXPECT_EQ(c.logonTime, "13:45");
         EXPECT_EQ(c.logonMinute, 13 * 60 + 45);
         EXPECT_EQ(c.lastCallDate, "12-20-93");
         EXPECT_EQ(c.comPort, 2);
         EXPECT_FALSE(c.localMode);
         EXPECT_EQ(c.lockedRate, "19200");
         EXPECT_TRUE(c.errorCorrecting);
         EXPECT_EQ(c.nodeNumber, 4);
         EXPECT_EQ(c.callInfoLine36, "LAST");
         EXPECT_TRUE(c.screenDisplay);
     },
     {{5, "42"}, {9, "17"}}, 36},
    // A rate outside the code table stays as text; the optional last lines are absent.
    {"CALLINFO.BBS short", "callinfo_short", "CALLINFO.BBS", readCallInfoBbs, 4,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.baudRate, "57600");
         EXPECT_FALSE(c.localMode);
         EXPECT_EQ(c.nodeNumber, 1);
         EXPECT_EQ(c.lockedRate, "");
         EXPECT_FALSE(c.errorCorrecting);
     },
     {{5, "42"}, {9, "17"}, {35, "1"}}, 36},
    // A bare rate on line 5, LF line ends; the node is the digit of the name.
    {"DORINFO3.DEF", "dorinfo", "DORINFO3.DEF", readDorInfoDef, 6,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.dropBbsName, "THE DICE PALACE");
         EXPECT_EQ(c.comPort, 1);
         EXPECT_EQ(c.baudRate, "57600");
         EXPECT_EQ(c.lockedRate, "57600");
         EXPECT_FALSE(c.localMode);
         EXPECT_EQ(c.userName, "JANE DOE");
         EXPECT_EQ(c.lastName, "DOE");
         EXPECT_TRUE(c.colorAllowed);
         EXPECT_EQ(c.securityLevel, 30);
         EXPECT_EQ(c.minutesLeft, 25);
         EXPECT_EQ(c.nodeNumber, 3);
         EXPECT_EQ(c.timesOn, 1);
         EXPECT_EQ(c.lastCallDate, "01-01-80");
     },
     {{11, " 30"}, {12, " 42"}}, 12},
    {"DORINFO.DEF local", "dorinfo_local", "DORINFO.DEF", readDorInfoDef, 6,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.comPort, 0);
         EXPECT_TRUE(c.localMode);
         EXPECT_TRUE(c.isSysop);
         EXPECT_EQ(c.baudRate, "LOCAL");
         EXPECT_EQ(c.baudParamsText, "2400 BAUD,N,8,1");
         EXPECT_FALSE(c.colorAllowed);
         EXPECT_EQ(c.nodeNumber, 1);
         EXPECT_EQ(c.dorInfoLine13, "EXTRA");
     },
     {{1, "PALACE LOCAL"}, {11, " 255"}, {12, " 42"}}, 13},
    // 39 lines: those past the table go back as read.
    {"SFDOORS.DAT", "sfdoors", "SFDOORS.DAT", readSfDoorsDat, 7,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.userRecordNumber, 33);
         EXPECT_EQ(c.userName, "BOB BUILDER");
         EXPECT_EQ(c.password, "HAMMER");
         EXPECT_EQ(c.firstName, "BOB");
         EXPECT_EQ(c.baudRate, "14400");
         EXPECT_EQ(c.comPort, 2);
         EXPECT_EQ(c.minutesLeft, 60);
         EXPECT_TRUE(c.ansiActive);
         EXPECT_TRUE(c.colorAllowed);
         EXPECT_EQ(c.logonSeconds, 33300);
         EXPECT_EQ(c.logonTime, "9:15");
         EXPECT_TRUE(c.errorCorrecting);
         EXPECT_EQ(c.nodeNumber, 5);
         EXPECT_EQ(c.downloadKBytes, 90000);
         EXPECT_EQ(c.city, "YORK");
         EXPECT_EQ(c.dorInfoLine13, "LINE33");
     },
     {{7, "42"}}, 39},
    // Lines kept as read (trailing blank in the name), and 20 lines.
    {"TRIBBS.SYS", "tribbs", "TRIBBS.SYS", readTriBbsSys, 10,
     [](const CallerInfo& c) {
         EXPECT_TRUE(c.isSysop);
         EXPECT_EQ(c.userName, "TRINA TRIBBS ");
         EXPECT_EQ(c.firstName, "TRINA");
         EXPECT_EQ(c.expertMode, "Y");
         EXPECT_TRUE(c.ansiActive);
         EXPECT_EQ(c.minutesLeft, 120);
         EXPECT_EQ(c.nodeNumber, 2);
         EXPECT_EQ(c.comPort, 1);
         EXPECT_EQ(c.baudRate, "LOCAL");
         EXPECT_EQ(c.lockedRate, "LOCAL");
         EXPECT_EQ(c.dropBbsName, "TRI BBS");
         EXPECT_EQ(c.sysopName, "Terry Sysop");
         EXPECT_EQ(c.sysopFirstName, "Terry");
         EXPECT_EQ(c.sysopLastName, "Sysop");
     },
     {{5, "Y"}, {7, "42"}}, 20},
    // Never written back.
    {"GTUSER.BBS", "gtuser", "GTUSER.BBS", readGtUserBbs, 9,
     [](const CallerInfo& c) {
         EXPECT_EQ(c.securityLevel, 52);
         EXPECT_EQ(c.userName, "JOHN SMITH");
         EXPECT_TRUE(c.isSysop);
         EXPECT_EQ(c.lockedRate, "19200");
         EXPECT_EQ(c.baudRate, "2400");
         EXPECT_TRUE(c.colorAllowed);
         EXPECT_EQ(c.lastCallDate, "12-21-93");
         EXPECT_EQ(c.logonTime, "14:30");
         int since = (clockMinuteOfDay() - (14 * 60 + 30) + 1440) % 1440;
         EXPECT_NEAR(c.minutesLeft, 60 - since, 1);
     },
     {}, 1},
};

// Failure messages and test listings show the case by its label.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class DropFileFormat : public BbsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DropFileFormat, ReadsItsFieldsAndWritesTheFileBack) {
    const FormatCase& format = GetParam();
    fs::path folder = copyFixture(format.fixture);
    fs::path file;
    for (const auto& entry : fs::directory_iterator(folder)) file = entry.path();
    const std::string original = readBytes(file);

    callerInfo = CallerInfo{};
    useDropFile(folder / format.name);
    format.read();
    EXPECT_EQ(callerInfo.dropFileType, format.type);
    format.check(callerInfo);

    callerInfo.minutesLeftNow = 42;
    callerInfo.minutesUsed = 17;
    ASSERT_TRUE(writeDropFile());

    const std::string end = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines = rawLines(original, end);
    lines.resize(format.lineCount);
    for (const auto& [number, value] : format.written) lines[number - 1] = value;
    std::string expected;
    for (const std::string& line : lines) expected += line + end;
    if (format.type == 9) expected = original;
    EXPECT_EQ(readBytes(file), expected);
    // The file found by its name in another case is the one written back.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, DropFileFormat, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(BbsTest, GarbledDropFileIsReadWithoutFailure) {
    fs::path folder = copyFixture("doorsys_bad");
    callerInfo = CallerInfo{};
    useDropFile(folder / "DOOR.SYS");
    readDoorSys();
    const CallerInfo& c = callerInfo;
    EXPECT_EQ(c.comPort, 1);
    EXPECT_EQ(c.baudRate, "9600");
    EXPECT_EQ(c.dataBits, 0);
    EXPECT_EQ(c.nodeNumber, 0);
    EXPECT_TRUE(c.screenDisplay);
    EXPECT_EQ(c.userName.size(), 5000u);
    EXPECT_EQ(c.securityLevel, 0);
    EXPECT_EQ(c.timesOn, INT64_MAX);
    EXPECT_EQ(c.minutesLeft, -12);
    EXPECT_FALSE(c.colorAllowed);
    EXPECT_EQ(c.messagesLeft, 0);

    callerInfo.minutesLeftNow = 0;
    ASSERT_TRUE(writeDropFile());
    std::vector<std::string> lines = rawLines(readBytes(folder / "DOOR.SYS"), "\r\n");
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], std::string("COM1:\0", 6));
    EXPECT_EQ(lines[9].size(), 5000u);
}

// Where the door's table stops (an empty directory line) the file's own lines go
// back as read, and a date in no known form is not rewritten.
TEST_F(BbsTest, DoorSysWriteBackKeepsTheLinesTheTableDoesNotCover) {
    const std::string fixture = readBytes(fs::path(KESTRON_FIXTURES) / "doorsys" / "DOOR.SYS");
    const std::vector<std::string> full = rawLines(fixture, "\r\n");
    ASSERT_EQ(full.size(), 52u);
    struct Case {
        const char* label;
        std::map<std::size_t, std::string> changes;  // 1-based line -> text in the file
        std::size_t tableLines;                      // lines that are the door's
        std::string date;                            // line 17 written back
    } cases[] = {
        // 31 lines and 21 empty ones; line 38 would be "N" if written from the table.
        {"31 lines + 21 empty", {}, 32, "12-31-93"},
        {"empty line 33, more after it", {{33, ""}, {38, "y"}}, 32, "12-31-93"},
        {"empty line 34", {{34, ""}, {38, "y"}}, 33, "12-31-93"},
        {"malformed line 17", {{17, "N"}}, 52, "N"},
        {"line 17, four-digit year", {{17, "12/31/1993"}}, 52, "12-31-93"},
        {"line 17, one-digit month", {{17, "1/5/93"}}, 52, "1/5/93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> lines = full;
        if (c.tableLines == 32 && c.changes.empty())
            for (std::size_t i = 31; i < 52; ++i) lines[i].clear();
        for (const auto& [number, text] : c.changes) lines[number - 1] = text;
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        const fs::path file = dir_ / "node" / "DOOR.SYS";
        writeBytes(file, bytes);

        std::vector<std::string> expected = lines;
        for (const auto& [number, value] : kDoorSysWritten)
            if (number <= c.tableLines) expected[number - 1] = value;
        expected[16] = c.date;
        std::string want;
        for (const std::string& line : expected) want += line + "\r\n";

        // Twice: what the door wrote reads back and is written again unchanged.
        for (int pass = 1; pass <= 2; ++pass) {
            callerInfo = CallerInfo{};
            dropFileText = DropFileText{};
            useDropFile(file);
            readDoorSys();
            callerInfo.minutesLeftNow = 42;
            ASSERT_TRUE(writeDropFile());
            EXPECT_EQ(readBytes(file), want) << "pass " << pass;
        }
    }
}

TEST_F(BbsTest, MissingDropFileIsReportedAndFailsWithTheReaderNumber) {
    struct Case {
        void (*read)();
        int readerNumber;
    } cases[] = {{readDoorSys, 30}, {readCallInfoBbs, 20}, {readDorInfoDef, 40},
                 {readSfDoorsDat, 120}, {readTriBbsSys, 73}, {readGtUserBbs, 45},
                 {readPcboardSys, 50},   {readUsersSys, 50}};
    for (const Case& c : cases) {
        useDropFile(dir_ / "NOWHERE" / "DOOR.SYS");
        platform::keyboardInject("x");  // the sysop skips the wait
        try {
            c.read();
            ADD_FAILURE() << "no failure for reader " << c.readerNumber;
        } catch (const RunTimeError& failure) {
            EXPECT_EQ(failure.errorNumber, 53);
            EXPECT_EQ(failure.location, c.readerNumber);
        }
        EXPECT_EQ(screenRow(19, 20), "Error reading System File!!");
        EXPECT_EQ(platform::consoleCell(19, 20) >> 8, 12);  // light red on black
        EXPECT_FALSE(platform::keyboardPending());
    }
    EXPECT_EQ(line->sent, "");
}

}  // namespace
}  // namespace kestron::testing
