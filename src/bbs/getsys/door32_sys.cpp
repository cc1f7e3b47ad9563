// DOOR32.SYS: the 11-line drop file of BBSes that hand a socket to the door.
// Read only: BBSes do not read it back.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"
#include "text/text_case.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

// Some BBSes write the time left in seconds. WWIV always does (60 times the
// minutes); for the others more than a day's minutes cannot be minutes left for
// one call, so such a value is taken as seconds.
constexpr int64_t kMinutesPerDay = 1440;

}  // namespace

bool door32BbsIs(const std::string& line4, std::string_view software) {
    return upperCase(trimBlanks(line4)).starts_with(upperCase(software));
}

void readDoor32Sys() {
    CallerInfo& c = callerInfo;
    c.dropFileType = kDoor32SysType;
    std::vector<std::string> line = readDropFileLines(kDoor32SysReader, 11, true);
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };

    c.commType = toInt(number(1));
    c.commHandleText = text(2);
    c.commHandle = toInt(number(2));
    c.baudRate = text(3);
    c.dropBbsName = text(4);  // the software and version, or on some BBSes the board's name
    c.userRecordNumber = toInt(number(5));
    c.isSysop = c.userRecordNumber == 1;
    c.realName = text(6);
    // The alias is the name the door uses; a BBS that leaves it empty still has a caller.
    c.userName = text(7).empty() ? c.realName : text(7);
    c.aliasName = text(7);
    c.securityLevel = number(8);
    int64_t left = number(9);
    if (left > kMinutesPerDay || door32BbsIs(c.dropBbsName, "WWIV")) left /= 60;
    c.minutesLeft = toInt(left);
    c.emulation = toInt(number(10));
    c.colorAllowed = c.emulation >= 1;  // ANSI, Avatar, RIP and Max Graphics all draw colour
    c.nodeNumber = toInt(number(11));

    c.screenDisplay = true;
    c.logonTime = clockTimeHHMM();
    c.logonMinute = minuteOfTime(c.logonTime);
}

}  // namespace kestron
