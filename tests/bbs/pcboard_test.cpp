// PCBoard's binary files: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the users file.
// The fixtures are built here, byte by byte, as the BBSes write them; every byte
// the door does not write must come back as it was, and no file changes length.
#include <functional>
#include <map>

#include "bbs/putsys/putsys.h"
#include "bbs_fixture.h"
#include "platform/run_time_error.h"
#include "state/caller_info.h"
#include "state/ending.h"

namespace kestron::testing {
namespace {

using Files = std::map<std::string, std::string>;  // name in the directory -> bytes

std::string le16(int64_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

std::string le32(int64_t value) {
    return le16(value & 0xFFFF) + le16(value >> 16 & 0xFFFF);
}

std::string padded(const std::string& text, std::size_t width, char pad = ' ') {
    std::string field = text.substr(0, width);
    field.resize(width, pad);
    return field;
}

void put(std::string& image, std::size_t offset, const std::string& bytes) {
    image.replace(offset, bytes.size(), bytes);
}

// Bytes no field covers get a pattern, so that a stray write shows.
std::string filler(std::size_t length, int seed) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251 + 1);
    return bytes;
}

std::string pcboardSys(std::size_t length = 128) {
    std::string s = filler(length < 128 ? 128 : length, 3);
    put(s, 0, "-1 0-1 0");  // display on, printer off, page bell on, alarm off
    put(s, 8, " ");
    put(s, 9, "-1");
    put(s, 11, "Y");
    put(s, 12, "A");
    put(s, 13, "38400");
    put(s, 18, "14400");
    put(s, 23, le16(2));
    put(s, 25, padded("JOHN", 15));
    put(s, 40, padded("SECRET", 12, '\0'));
    put(s, 52, le16(10 * 60));
    put(s, 54, le16(5));
    put(s, 56, "10:00");
    put(s, 61, le16(60));
    put(s, 63, le16(2048));
    put(s, 65, "\x03");
    put(s, 80, "ENG ");
    put(s, 84, padded("JOHN PUBLIC", 25));
    put(s, 109, le16(45));
    put(s, 111, "\x02");
    put(s, 125, "1");
    s.resize(length);
    return s;
}

// Record n of the users file: the caller's values, or filler for the others.
std::string usersRecord(int n) {
    std::string u = filler(400, 11 * n);
    if (n != 2) return u;
    put(u, 25, padded("SPRINGFIELD", 24));
    put(u, 61, padded("555-1111", 13));
    put(u, 74, padded("555-2222", 13));
    put(u, 87, "931231");
    put(u, 98, "N");
    put(u, 99, "Z");
    put(u, 101, "931230");
    put(u, 107, "\x6E");  // security 110
    put(u, 108, le16(1234));
    put(u, 110, "\x17");  // 23 lines
    put(u, 111, le16(7));
    put(u, 113, le16(9));
    put(u, 123, padded("Nice caller", 30));
    put(u, 183, le16(12));
    put(u, 185, "991231");
    return u;
}

std::string usersFile(int records) {
    std::string bytes;
    for (int n = 1; n <= records; ++n) bytes += usersRecord(n);
    return bytes;
}

// USERS.SYS with the same caller as record 2 of the users file.
std::string usersSys(int version, std::size_t length, int aliasFlag = 1) {
    std::string u = filler(length < 285 ? 285 : length, 5);
    put(u, 0, le16(version));
    put(u, 39, std::string(1, '\0'));
    put(u, 40, padded("MARY MAJOR", 26, '\0'));
    put(u, 66, padded("SPRINGFIELD", 25));
    put(u, 91, padded("PW", 13, '\0'));
    put(u, 104, padded("555-1111", 14));
    put(u, 118, padded("555-2222", 14));
    put(u, 134, "09:30 ");
    put(u, 140, std::string(1, '\0'));  // novice
    put(u, 141, "Z");
    put(u, 145, le16(110));
    put(u, 147, le16(1234));
    put(u, 149, "\x17");
    put(u, 150, le16(7));
    put(u, 152, le16(9));
    put(u, 154, le32(123456));
    put(u, 158, padded("Nice caller", 31, '\0'));
    put(u, 220, le16(15));
    put(u, 222, le16(1111));
    put(u, 226, le16(77));
    put(u, 228, le32(-5));
    put(u, 232, le32(100000));
    put(u, 236, "\xC8");
    put(u, 250, le32(90000));  // past 16 bits
    put(u, 254, le32(70000));
    put(u, 258, std::string(1, static_cast<char>(aliasFlag)));
    put(u, 259, padded("MM", 26, '\0'));
    u.resize(length);
    return u;
}

// PCBOARD.DAT: lines 29 (users file) and 90 (record locking); `lines` long.
std::string pcboardDat(const std::string& usersPath, const std::string& locking,
                       std::size_t lines = 119, const std::string& line219 = "0") {
    std::string text;
    for (std::size_t n = 1; n <= lines; ++n) {
        text += n == 29 ? usersPath : n == 90 ? locking : n == 219 ? line219 : "0";
        text += "\r\n";
    }
    return text;
}

// The users file named as DOS software names it: drive, backslashes, upper case.
std::string dosPathOf(const fs::path& path) {
    std::string dos = "C:" + upperCase(path.string());
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

struct PcboardCase {
    const char* label;
    const char* entry;  // the drop file the configuration names
    std::function<Files(const fs::path& dir)> files;
    std::function<void(const CallerInfo&)> check;
    std::function<void(CallerInfo&)> change;  // what the visit changed
    std::function<void(Files&)> written;       // the expected files: fields the writers put
};

const PcboardCase kCases[] = {
    {"PCBOARD_SYS_128_alone", "PCBOARD.SYS",
     [](const fs::path&) { return Files{{"PCBOARD.SYS", pcboardSys()}}; },
     [](const CallerInfo& c) {
         EXPECT_EQ(c.dropFileType, 1);
         EXPECT_TRUE(c.screenDisplay);
         EXPECT_FALSE(c.printerOn);
         EXPECT_TRUE(c.pageBell);
         EXPECT_FALSE(c.callerAlarm);
         EXPECT_EQ(c.sysopNextFlag, "");
         EXPECT_TRUE(c.errorCorrecting);
         EXPECT_EQ(c.graphicsText, "Y");
         EXPECT_TRUE(c.colorAllowed);
         EXPECT_EQ(c.nodeChatStatus, "A");
         EXPECT_EQ(c.lockedRate, "38400");
         EXPECT_EQ(c.baudRate, "14400");
         EXPECT_EQ(c.userRecordNumber, 2);
         EXPECT_FALSE(c.isSysop);
         EXPECT_EQ(c.firstName, "JOHN");
         EXPECT_EQ(c.password, "SECRET");
         EXPECT_EQ(c.logonMinute, 600);
         EXPECT_EQ(c.minutesUsed, 5);
         EXPECT_EQ(c.logonTime, "10:00");
         EXPECT_EQ(c.timeAllowed, 60);
         EXPECT_EQ(c.bytesAllowed, 2048 * 1024);
         EXPECT_EQ(c.conferenceNumber, "\x03");
         EXPECT_EQ(c.languageExtension, "ENG ");
         EXPECT_EQ(c.userName, "JOHN PUBLIC");
         EXPECT_EQ(c.minutesLeft, 45);
         EXPECT_EQ(c.nodeNumber, 2);
         EXPECT_EQ(c.comPort, 1);
         // No PCBOARD.DAT and no users file: their fields keep their defaults.
         EXPECT_FALSE(c.recordLocking);
         EXPECT_EQ(c.city, "");
         EXPECT_EQ(c.securityLevel, 0);
         EXPECT_EQ(c.lastCallDate, "");
     },
     [](CallerInfo& c) { c.sysopNextFlag = 'N'; },
     [](Files& f) {
         put(f["PCBOARD.SYS"], 8, "N");
         put(f["PCBOARD.SYS"], 54, le16(17));
         put(f["PCBOARD.SYS"], 109, le16(42));
     }},
    // A later BBS's 144 bytes; PCBOARD.DAT beside it names the users file by a DOS
    // path (the file is main/users on disk) and turns record locking on.
    {"PCBOARD_SYS_144_with_users_file", "pcboard.sys",
     [](const fs::path& dir) {
         return Files{{"pcboard.sys", pcboardSys(144)},
                      {"PCBOARD.DAT", pcboardDat(dosPathOf(dir / "MAIN" / "USERS"), "-1")},
                      {"main/users", usersFile(3)}};
     },
     [](const CallerInfo& c) {
         EXPECT_TRUE(c.recordLocking);
         EXPECT_EQ(c.usersFilePath.substr(0, 3), "C:\\");
         EXPECT_EQ(c.city, "SPRINGFIELD");
         EXPECT_EQ(c.dataPhone, "555-1111");
         EXPECT_EQ(c.homePhone, "555-2222");
         EXPECT_EQ(c.lastCallDate, "12-31-93");
         EXPECT_EQ(c.expertMode, "N");
         EXPECT_EQ(c.defaultProtocol, "Z");
         EXPECT_EQ(c.lastScanDate, "931230");
         EXPECT_EQ(c.securityLevel, 110);
         EXPECT_EQ(c.timesOn, 1234);
         EXPECT_EQ(c.pageLength, 23);
         EXPECT_EQ(c.uploads, 7);
         EXPECT_EQ(c.downloads, 9);
         EXPECT_EQ(c.userComment, padded("Nice caller", 30));
         EXPECT_EQ(c.elapsedMinutesToday, 12);
         EXPECT_EQ(c.expirationDate, "991231");
     },
     [](CallerInfo& c) { c.securityLevel = 111; },  // the sysop's Level+
     [](Files& f) {
         put(f["pcboard.sys"], 54, le16(17));
         put(f["pcboard.sys"], 109, le16(42));
         put(f["main/users"], 400 + 107, "\x6F");
     }},
    // Shorter than the record: what is there is read, and only that is written.
    {"PCBOARD_SYS_100_bytes", "PCBOARD.SYS",
     [](const fs::path&) { return Files{{"PCBOARD.SYS", pcboardSys(100)}}; },
     [](const CallerInfo& c) {
         EXPECT_EQ(c.userName, "JOHN PUBLIC");  // its field is cut by the file's end
         EXPECT_EQ(c.minutesLeft, 0);
         EXPECT_EQ(c.nodeNumber, 0);
     },
     nullptr, [](Files& f) { put(f["PCBOARD.SYS"], 54, le16(17)); }},
    // Version 1530 in a file of 258 bytes: no alias, and the file stays 258 bytes.
    {"USERS_SYS_258_version_1530", "USERS.SYS",
     [](const fs::path&) {
         return Files{{"PCBOARD.SYS", pcboardSys(148)}, {"USERS.SYS", usersSys(1530, 258)}};
     },
     [](const CallerInfo& c) {
         EXPECT_EQ(c.dropFileType, 2);
         EXPECT_EQ(c.usersSysVersion, 1530);
         EXPECT_EQ(c.aliasName, "");
         EXPECT_EQ(c.userName, "MARY MAJOR");  // from USERS.SYS, not PCBOARD.SYS
         EXPECT_EQ(c.firstName, "JOHN");
         EXPECT_EQ(c.password, "PW");
         EXPECT_EQ(c.city, "SPRINGFIELD");
         EXPECT_EQ(c.expertMode, "N");
         EXPECT_EQ(c.securityLevel, 110);
         EXPECT_EQ(c.timesOn, 1234);
         EXPECT_EQ(c.userComment, "Nice caller");
         EXPECT_EQ(c.elapsedMinutesToday, 15);
         EXPECT_EQ(c.usersSysLong228, -5);
         EXPECT_EQ(c.usersSysByte236, 200);
         EXPECT_EQ(c.usersSysWord250, 90000);
         EXPECT_EQ(c.messagesLeft, 70000);
         EXPECT_EQ(c.languageExtension, "");
         EXPECT_EQ(c.expirationDate, "");  // no users file
     },
     [](CallerInfo& c) { c.timeAdjustment = 3; },
     [](Files& f) {
         put(f["PCBOARD.SYS"], 54, le16(17));
         put(f["PCBOARD.SYS"], 109, le16(42));
         put(f["USERS.SYS"], 39, "\x01");
         put(f["USERS.SYS"], 220, le16(18));
         // 222: without the users file the BBS's expiry day number stays.
     }},
    // PCBoard 14.5's 258 bytes with the users file: the expiry date becomes the day number.
    {"USERS_SYS_1450_with_users_file", "users.sys",
     [](const fs::path& dir) {
         return Files{{"PCBOARD.SYS", pcboardSys()},
                      {"users.sys", usersSys(1450, 258)},
                      {"PCBOARD.DAT", pcboardDat(dosPathOf(dir / "USERS"), "0", 90)},
                      {"USERS", usersFile(2)}};
     },
     [](const CallerInfo& c) {
         EXPECT_EQ(c.lastCallDate, "12-31-93");
         EXPECT_EQ(c.lastScanDate, "931230");
         EXPECT_EQ(c.expirationDate, "991231");
         EXPECT_FALSE(c.recordLocking);
     },
     nullptr,
     [](Files& f) {
         put(f["PCBOARD.SYS"], 54, le16(17));
         put(f["PCBOARD.SYS"], 109, le16(42));
         put(f["users.sys"], 39, "\x01");
         put(f["users.sys"], 222, le16(36524));  // 31 December 1999, past 32767
         // The users file gets USERS.SYS's values, the same caller's here.
     }},
    // PCBoard 15's own: the long record with an alias, then more data; counts past
    // 16 bits go back as read.
    {"USERS_SYS_15_long_record_and_more", "USERS.SYS",
     [](const fs::path&) {
         return Files{{"PCBOARD.SYS", pcboardSys()}, {"USERS.SYS", usersSys(1530, 400)}};
     },
     [](const CallerInfo& c) {
         EXPECT_EQ(c.aliasName, "MM");
         EXPECT_EQ(c.messagesLeft, 70000);
     },
     nullptr,
     [](Files& f) {
         put(f["PCBOARD.SYS"], 54, le16(17));
         put(f["PCBOARD.SYS"], 109, le16(42));
         put(f["USERS.SYS"], 39, "\x01");
         put(f["USERS.SYS"], 259, padded("MM", 26));
     }},
};

void PrintTo(const PcboardCase& c, std::ostream* os) { *os << c.label; }

class PcboardFormat : public BbsTest, public ::testing::WithParamInterface<PcboardCase> {
protected:
    void writeFiles(const Files& files) {
        for (const auto& [name, bytes] : files) writeBytes(dir_ / name, bytes);
    }
};

TEST_P(PcboardFormat, ReadsItsFieldsAndWritesOnlyThemBack) {
    const PcboardCase& format = GetParam();
    const Files original = format.files(dir_);
    writeFiles(original);

    callerInfo = CallerInfo{};
    useDropFile(dir_ / format.entry);
    (upperCase(format.entry) == "PCBOARD.SYS" ? readPcboardSys : readUsersSys)();
    format.check(callerInfo);

    callerInfo.minutesLeftNow = 42;
    callerInfo.minutesUsed = 17;
    if (format.change) format.change(callerInfo);
    ASSERT_TRUE(writeDropFile());

    Files expected = original;
    format.written(expected);
    for (const auto& [name, bytes] : expected) {
        std::string actual = readBytes(dir_ / name);
        if (upperCase(name) == "USERS.SYS" && actual.size() >= 140) {
            // The time of day at 134, "HH:MM" and a blank.
            std::string time = actual.substr(134, 6);
            EXPECT_TRUE(time[2] == ':' && time[5] == ' ') << time;
            put(expected[name], 134, time);
        }
        EXPECT_EQ(actual, expected[name]) << name;
    }
    // Nothing new beside them (no temporary left, no file created).
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        if (entry.is_regular_file()) ++count;
    EXPECT_EQ(count, original.size());
}

INSTANTIATE_TEST_SUITE_P(Files, PcboardFormat, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PcboardCase>& info) {
                             return std::string(info.param.label);
                         });

// Single PCBOARD.SYS bytes as today's BBSes write them.
TEST_F(BbsTest, PcboardSysFieldsAsBbsesWriteThem) {
    struct Case {
        const char* label;
        std::size_t offset;
        std::string bytes;
        std::function<void(const CallerInfo&)> check;
    } cases[] = {
        {"Local", 18, "Local", [](const CallerInfo& c) { EXPECT_EQ(c.baudRate, "LOCAL"); }},
        {"local", 18, "local",
         [](const CallerInfo& c) { EXPECT_EQ(c.baudRate, "LOCAL"); }},
        {"Telnet", 18, "Telne", [](const CallerInfo& c) { EXPECT_EQ(c.baudRate, "Telne"); }},
        {"SSH", 18, "SSH  ", [](const CallerInfo& c) { EXPECT_EQ(c.baudRate, "SSH"); }},
        {"rate and NUL", 18, std::string("3840\0", 5),
         [](const CallerInfo& c) { EXPECT_EQ(c.baudRate, "3840"); }},
        {"node 32", 111, " ", [](const CallerInfo& c) { EXPECT_EQ(c.nodeNumber, 32); }},
        {"node 255 in 128 bytes", 111, "\xFF", [](const CallerInfo& c) { EXPECT_EQ(c.nodeNumber, 1); }},
        {"node 7", 111, "\x07", [](const CallerInfo& c) { EXPECT_EQ(c.nodeNumber, 7); }},
        {"port 0", 125, "0", [](const CallerInfo& c) { EXPECT_EQ(c.comPort, 0); }},
        {"port binary 1", 125, "\x01", [](const CallerInfo& c) { EXPECT_EQ(c.comPort, 1); }},
        {"port binary 16", 125, "\x10", [](const CallerInfo& c) { EXPECT_EQ(c.comPort, 0); }},
        {"sysop flag NUL", 8, std::string(1, '\0'),
         [](const CallerInfo& c) { EXPECT_EQ(c.sysopNextFlag, ""); }},
        {"graphics 7", 11, "7", [](const CallerInfo& c) {
             EXPECT_EQ(c.graphicsText, "N");
             EXPECT_FALSE(c.colorAllowed);
         }},
        {"sysop's record", 23, le16(1), [](const CallerInfo& c) { EXPECT_TRUE(c.isSysop); }},
        {"minutes used negative", 54, le16(-30),
         [](const CallerInfo& c) { EXPECT_EQ(c.minutesUsed, 0); }},
        {"minutes left negative", 109, le16(-1),
         [](const CallerInfo& c) { EXPECT_EQ(c.minutesLeft, 0); }},
        {"seconds left", 109, le16(3600), [](const CallerInfo& c) { EXPECT_EQ(c.minutesLeft, 3600); }},
        {"kilobytes as a word", 63, le16(40000),
         [](const CallerInfo& c) { EXPECT_EQ(c.bytesAllowed, (40000 - 65536) * 1024LL); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        std::string bytes = pcboardSys();
        put(bytes, test.offset, test.bytes);
        writeBytes(dir_ / "PCBOARD.SYS", bytes);
        callerInfo = CallerInfo{};
        useDropFile(dir_ / "PCBOARD.SYS");
        readPcboardSys();
        test.check(callerInfo);
        // Whatever the field held, the file goes back with its bytes where the door
        // wrote nothing of its own.
        callerInfo.minutesUsed = 5;
        callerInfo.minutesLeftNow = static_cast<int>(callerInfo.minutesLeft);
        writeDropFile();
        std::string back = readBytes(dir_ / "PCBOARD.SYS");
        if (test.offset == 8) put(bytes, 8, " ");       // the flag goes back as a blank
        if (test.offset == 11) put(bytes, 11, "N");     // the letter as read
        if (test.offset == 109) put(bytes, 109, le16(callerInfo.minutesLeft));
        if (test.offset == 54) put(bytes, 54, le16(5));
        EXPECT_EQ(back, bytes);
    }
}

// The node byte 255 stands for a node the byte cannot hold: the 148-byte form has
// it as a 16-bit number at 146; a shorter file gives node 1.
TEST_F(BbsTest, PcboardSysNodeBeyondTheByte) {
    const struct {
        std::size_t length;
        int byte;
        int64_t longNode;
        int node;
    } cases[] = {{148, 255, 300, 300}, {148, 255, 40000, 40000}, {148, 255, 0, 1},
                 {144, 255, 300, 1},   {148, 32, 300, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, node byte " + std::to_string(c.byte));
        std::string bytes = pcboardSys(c.length);
        put(bytes, 111, std::string(1, static_cast<char>(c.byte)));
        if (c.length >= 148) put(bytes, 146, le16(static_cast<int>(c.longNode)));
        writeBytes(dir_ / "PCBOARD.SYS", bytes);
        callerInfo = CallerInfo{};
        useDropFile(dir_ / "PCBOARD.SYS");
        readPcboardSys();
        EXPECT_EQ(callerInfo.nodeNumber, c.node);
    }
}

TEST_F(BbsTest, UsersSysAliasFlag) {
    struct Case {
        int version, flag;
        std::size_t length;
        const char* alias;
    } cases[] = {
        {1530, 1, 285, "MM"}, {1500, 'Y', 285, "MM"}, {1530, 0, 285, ""},
        {1530, '0', 285, ""}, {1499, 1, 285, ""},     {1530, 1, 270, "MM"},
        {1530, 1, 258, ""},
    };
    writeBytes(dir_ / "PCBOARD.SYS", pcboardSys());
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.version) + " flag " + std::to_string(test.flag) +
                     " length " + std::to_string(test.length));
        writeBytes(dir_ / "USERS.SYS", usersSys(test.version, test.length, test.flag));
        callerInfo = CallerInfo{};
        useDropFile(dir_ / "USERS.SYS");
        readUsersSys();
        EXPECT_EQ(callerInfo.aliasName, test.alias);
    }
}

TEST(ExpiryDayNumber, DaysSince1900ByTheMonthTable) {
    struct Case {
        const char* date;
        int64_t day;
    } cases[] = {
        {"991231", 36524},  // 36159 + 31 + 334 for the months before December
        {"940115", 34348},  // January adds nothing
        {"940215", 34379},  // + 31
        {"941315", 34348},  // a month outside 2..12 adds nothing
        {"940015", 34348},
        {"000000", 0},
        {"", 0},
        {"      ", 0},
    };
    for (const Case& test : cases) EXPECT_EQ(expiryDayNumber(test.date), test.day) << test.date;
}

// The users file is the BBS's: the door writes only what it read of the caller's
// record, and never into a file it cannot read as records.
TEST_F(BbsTest, UsersFileIsWrittenOnlyWhereTheRecordWasRead) {
    // The write-back's change (another city, level 0) in a users file's record 2.
    auto changed = [](std::string users, bool level) {
        put(users, 400 + 25, padded("SHELBYVILLE", 24));
        if (level) put(users, 400 + 107, std::string(1, '\0'));
        return users;
    };
    const std::string half = usersFile(2).substr(0, 400 + 60);
    struct Case {
        const char* label;
        std::string users;   // the users file
        int record;          // the caller's record number
        std::size_t lines;   // PCBOARD.DAT's length
        std::string line219;
        std::string city;    // what the reader takes
        std::string after;   // the users file after the write-back
    } cases[] = {
        {"record past the end", usersFile(1), 2, 119, "0", "", usersFile(1)},
        {"half a record", half, 2, 119, "0", "SPRINGFIELD", changed(half, false)},
        {"no record 0", usersFile(2), 0, 119, "0", "", usersFile(2)},
        {"short PCBOARD.DAT", usersFile(2), 2, 30, "0", "SPRINGFIELD", changed(usersFile(2), true)},
        {"encrypted", usersFile(2), 2, 219, "-1", "", usersFile(2)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        std::string sys = pcboardSys();
        put(sys, 23, le16(test.record));
        writeBytes(dir_ / "PCBOARD.SYS", sys);
        writeBytes(dir_ / "PCBOARD.DAT",
                   pcboardDat(dosPathOf(dir_ / "USERS"), "-1", test.lines, test.line219));
        writeBytes(dir_ / "USERS", test.users);
        callerInfo = CallerInfo{};
        useDropFile(dir_ / "PCBOARD.SYS");
        readPcboardSys();
        EXPECT_EQ(callerInfo.city, test.city);
        callerInfo.city = "SHELBYVILLE";
        callerInfo.securityLevel = 0;
        writeDropFile();
        EXPECT_EQ(readBytes(dir_ / "USERS"), test.after);
    }
}

// PCBDAT names PCBOARD.DAT wherever it is, by a DOS path too.
TEST_F(BbsTest, PcbdatVariableNamesPcboardDat) {
    writeBytes(dir_ / "PCBOARD.SYS", pcboardSys());
    writeBytes(dir_ / "pcb" / "pcboard.dat", pcboardDat(dosPathOf(dir_ / "pcb" / "USERS"), "-1"));
    writeBytes(dir_ / "pcb" / "users", usersFile(2));
    writeBytes(dir_ / "PCBOARD.DAT", pcboardDat("NOWHERE", "0"));  // not the one
    setenv("PCBDAT", dosPathOf(dir_ / "PCB" / "PCBOARD.DAT").c_str(), 1);
    useDropFile(dir_ / "PCBOARD.SYS");
    readPcboardSys();
    unsetenv("PCBDAT");
    EXPECT_TRUE(callerInfo.recordLocking);
    EXPECT_EQ(callerInfo.city, "SPRINGFIELD");
}

TEST_F(BbsTest, PcboardEntriesEndOnAnEmptyRateOrAMissingPcboardSys) {
    std::string noRate = pcboardSys();
    put(noRate, 18, std::string(5, ' '));
    writeBytes(dir_ / "PCBOARD.SYS", noRate);
    writeBytes(dir_ / "USERS.SYS", usersSys(1530, 285));
    const std::string usersBefore = readBytes(dir_ / "USERS.SYS");
    for (void (*read)() : {readPcboardSys, readUsersSys}) {
        callerInfo = CallerInfo{};
        useDropFile(dir_ / (read == readPcboardSys ? "PCBOARD.SYS" : "USERS.SYS"));
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(read(), ProgramEnd);
        // Never drawn for the caller with /FD: the sysop finds it in the log.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("PCBOARD.SYS gives no connect rate"),
                  std::string::npos);
    }

    // USERS.SYS with no PCBOARD.SYS beside it, or one shorter than its record.
    for (const std::string& sys : {std::string(), pcboardSys().substr(0, 127)}) {
        fs::remove(dir_ / "PCBOARD.SYS");
        if (!sys.empty()) writeBytes(dir_ / "PCBOARD.SYS", sys);
        platform::consoleOpen(false);
        platform::keyboardInject("x");  // the sysop skips the wait
        callerInfo = CallerInfo{};
        useDropFile(dir_ / "USERS.SYS");
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(readUsersSys(), ProgramEnd);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error reading PCBOARD.SYS: "),
                  std::string::npos);
        EXPECT_NE(wholeScreen().find("Error reading PCBOARD.SYS"), std::string::npos);
        EXPECT_FALSE(platform::keyboardPending());
    }
    EXPECT_EQ(readBytes(dir_ / "USERS.SYS"), usersBefore);
    EXPECT_FALSE(fs::exists(dir_ / "QUORVN.ERR"));
    EXPECT_EQ(line->sent, "");
}

// A level the users file's byte cannot hold fails the write-back before any file
// is touched.
TEST_F(BbsTest, PcboardWriteBackFailsWholeOnALevelPastAByte) {
    writeBytes(dir_ / "PCBOARD.SYS", pcboardSys());
    writeBytes(dir_ / "PCBOARD.DAT", pcboardDat("USERS", "0"));
    writeBytes(dir_ / "USERS", usersFile(2));
    useDropFile(dir_ / "PCBOARD.SYS");
    readPcboardSys();
    callerInfo.securityLevel = 256;
    callerInfo.minutesLeftNow = 1;
    EXPECT_THROW(writeDropFile(), RunTimeError);
    EXPECT_EQ(readBytes(dir_ / "USERS"), usersFile(2));
    EXPECT_EQ(readBytes(dir_ / "PCBOARD.SYS"), pcboardSys());
}

}  // namespace
}  // namespace kestron::testing
