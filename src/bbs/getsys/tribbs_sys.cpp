// TRIBBS.SYS: the 18-line drop file of TriBBS; its lines are kept as read.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

void readTriBbsSys() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 10;
    std::vector<std::string> line = readDropFileLines(kTriBbsReader, 18, false);
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };

    c.userRecordNumber = toInt(number(1));
    c.isSysop = c.userRecordNumber == 1;
    c.userName = text(2);
    std::size_t blank = c.userName.find(' ');
    if (blank != std::string::npos) c.firstName = c.userName.substr(0, blank);
    c.password = text(3);
    c.securityLevel = number(4);
    c.expertMode = trimBlanks(text(5));
    c.ansiActive = trimBlanks(text(6)) == "Y";
    c.minutesLeft = toInt(number(7));
    c.homePhone = text(8);
    c.city = text(9);
    c.birthDate = text(10);
    c.nodeNumber = toInt(number(11));
    c.comPort = toInt(number(12));
    // The rate lines are compared without their blanks but kept as read, so that
    // they go back unchanged.
    c.baudRate = trimBlanks(text(13)) == "0" ? "LOCAL" : text(13);
    c.lockedRate = trimBlanks(text(14)) == "0" ? c.baudRate : text(14);
    c.triBbsLine15 = text(15);
    c.errorCorrecting = trimBlanks(text(16)) == "Y";
    c.dropBbsName = text(17);
    c.sysopName = trimBlanks(text(18));
    blank = c.sysopName.find(' ');
    if (blank != std::string::npos) {
        c.sysopFirstName = c.sysopName.substr(0, blank);
        c.sysopLastName = c.sysopName.substr(blank + 1);
    }

    c.screenDisplay = true;
    c.logonTime = clockTimeHHMM();
    c.logonMinute = minuteOfTime(c.logonTime);
    c.timesOn = 1;
    c.lastCallDate = "01-01-80";
}

}  // namespace kestron
