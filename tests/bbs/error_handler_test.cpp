// The error handler: the local banner, the log line, the release of the line.
#include "bbs/error_handler.h"
#include "bbs_fixture.h"
#include "platform/line.h"

namespace kestron::testing {
namespace {

// text against a pattern in which '9' stands for any digit.
bool matches(const std::string& text, const std::string& pattern) {
    // Equal lengths keep pattern[i] in range below, and extra text at the end counts as a
    // mismatch.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        // A '9' accepts any digit, so a pattern cannot insist on a literal 9; other characters,
        // digits included, must be equal.
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

const char* const kStamp = "99-99-9999 AT 99:99:99";

TEST(ErrorLog, LineFormat) {
    struct Case {
        int number, location;
        bool exitForm;
        const char* start;
    } cases[] = {
        {53, 30, false, "Quorvane: ERROR #  53  in Line 30  ON "},
        {20, 0, false, "Quorvane: ERROR #  20  in Line 0  ON "},
        {6, -5, true, "Quorvane: ERROR #  6  AT LINE -5  ON "},
    };
    for (const Case& c : cases) {
        std::string line = errorLogLine(c.number, c.location, c.exitForm);
        std::string start = c.start;
        // Must be an ASSERT: if the line were shorter than start, the substr below would throw.
        ASSERT_EQ(line.substr(0, start.size()), start);
        EXPECT_TRUE(matches(line.substr(start.size()), kStamp)) << line;
    }
}

TEST(ErrorLog, Texts) {
    EXPECT_EQ(errorText(53), "File not found");
    EXPECT_EQ(errorText(62), "Input Past End");
    EXPECT_EQ(errorText(61), "Disk Full");
    EXPECT_EQ(errorText(76), "Path not found");
    // 20 and 0 share the fallback text.
    EXPECT_EQ(errorText(20), "Undefined error");
    EXPECT_EQ(errorText(0), "Undefined error");
}

TEST_F(BbsTest, FailuresAppendOneLineEachAndReleaseTheLine) {
    // Existing content shows that the handler appends rather than overwrites.
    writeBytes(dir_ / "QUORVN.ERR", "earlier line\r\n");
    // A key is queued before each call so that the banner's wait ends at once.
    platform::keyboardInject("x");
    EXPECT_EQ(handleFailure(30, 53, "/bbs/DOOR.SYS"), 0);
    EXPECT_EQ(screenRow(20, 20), "File not found  Aborting.......");
    // The shift drops the character and leaves the attribute, 0x8C.
    EXPECT_EQ(platform::consoleCell(20, 20) >> 8, 0x80 | 12);  // blinking light red
    EXPECT_EQ(screenRow(22, 20), "/bbs/DOOR.SYS");
    EXPECT_EQ(line->sent, "");  // nothing goes to the caller
    EXPECT_FALSE(platform::lineIsOpen());

    platform::keyboardInject("x");
    // The line is already released here, so a second failure must still be logged.
    handleFailure(0, 20);
    EXPECT_EQ(screenRow(20, 20).substr(0, 15), "Undefined error");
    std::string log = readBytes(dir_ / "QUORVN.ERR");
    const std::string stamp = kStamp;
    // The whole file is matched, so a missing or extra log line fails too.
    EXPECT_TRUE(matches(log, "earlier line\r\n"
                             "Quorvane: ERROR #  53  in Line 30  ON " + stamp + "\r\n"
                             "Quorvane: ERROR #  20  in Line 0  ON " + stamp + "\r\n"))
        << log;
}

}  // namespace
}  // namespace kestron::testing
