// USERINFO.DAT: the 19-line file some BBSes write beside DOOR.SYS; DOOR.SYS is
// read first and this reader overwrites what both carry.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

// The order matters: DOOR.SYS fills callerInfo first, and the assignments below then replace the
// fields this file carries too, while the other DOOR.SYS values stay.
void readUserInfoDat(const std::string& doorSysPath) {
    readDoorSysAt(doorSysPath);
    CallerInfo& c = callerInfo;
    // Set after the DOOR.SYS read so that type 8 is the one that stands.
    c.dropFileType = 8;
    std::vector<std::string> line = readDropFileLines(kUserInfoReader, 19, true);
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };

    c.userName = text(1);
    c.baudRate = text(2);
    c.callInfoLine27 = text(3);
    c.ansiNgText = text(4);
    c.errorCorrecting = text(5) == "Y";
    c.callInfoLine11 = text(6);
    c.logonTime = trimBlanks(c.callInfoLine11.substr(0, 5));
    c.logonMinute = minuteOfTime(c.logonTime);
    c.callInfoLine10 = text(7);
    c.minutesLeft = toInt(number(8));
    c.userInfoLine9 = text(9);
    c.userInfoLine10 = number(10);
    c.userInfoLine11 = number(11);
    c.userInfoLine12 = text(12);
    c.userInfoLine13 = number(13);
    c.callInfoLine36 = text(14);
    c.aliasName = text(15);
    c.userInfoLine16 = text(16);
    c.userInfoLine17 = number(17);
    c.userInfoLine18 = number(18);
    c.lastScanDate = text(19);
}

}  // namespace kestron
