// GTUSER.BBS: GT Power's one line of blank-separated fields. The port and node
// come from the door configuration file (start-up).
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

namespace {

int64_t securityFromCharacter(unsigned char c) {
    if (c >= '0' && c <= '9') return 110 - c;
    if (c >= 'A' && c <= 'Z') return 117 - c;
    if (c >= 'a' && c <= 'z') return 123 - c;
    return 63;
}

}  // namespace

void readGtUserBbs() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 9;
    const std::string line = readDropFileLines(kGtUserReader, 1, true)[0];
    const std::size_t end = line.size();

    // b[1]..b[9]: the blanks that open the fields; b7 is searched from two
    // characters after b6. A blank that is not there sits at the end of the line.
    std::size_t b[10] = {};
    auto blankFrom = [&](std::size_t from) {
        std::size_t at = from < end ? line.find(' ', from) : std::string::npos;
        return at == std::string::npos ? end : at;
    };
    b[1] = blankFrom(0);
    for (int k = 2; k <= 9; ++k) b[k] = blankFrom(b[k - 1] + (k == 7 ? 2 : 1));
    auto field = [&](int k) {
        if (b[k] >= end) return std::string();
        return trimBlanks(std::string_view(line).substr(b[k], b[k + 1] - b[k]));
    };

    c.securityLevel = line.empty() ? 63 : securityFromCharacter(static_cast<unsigned char>(line[0]));
    c.firstName = field(1);
    c.lastName = field(2);
    if (c.lastName == ";") c.lastName = " ";
    c.userName = c.firstName + " " + c.lastName;
    if (line.find(" SY ") != std::string::npos) c.isSysop = true;

    std::string rate = field(4);
    std::size_t comma = rate.find(',');
    if (comma != std::string::npos) {
        c.lockedRate = trimBlanks(rate.substr(0, comma));
        c.baudRate = trimRight(rate.substr(comma + 1));
    } else {
        c.baudRate = rate;
    }
    if (rate.find("LOCAL") != std::string::npos) {
        c.baudRate = "LOCAL";
        c.localMode = true;
    }
    c.colorAllowed = field(5) == "ANSI";
    c.lastCallDate = field(6);
    int64_t limitA = numberValue(field(7));
    int64_t limitB = numberValue(field(8));

    c.logonTime = end >= 5 ? line.substr(end - 5) : line;
    c.logonMinute = minuteOfTime(c.logonTime);
    // Minutes since logon; a logon before midnight counts across it.
    int64_t sinceLogon = clockMinuteOfDay() - c.logonMinute;
    if (sinceLogon < 0) sinceLogon += 1440;
    c.minutesLeft = toInt((limitA < limitB ? limitA : limitB) - sinceLogon);
    c.screenDisplay = true;
}

}  // namespace kestron
