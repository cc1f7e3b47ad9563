// DORINFOx.DEF: the 13-line drop file of RBBS-PC and QuickBBS; x is the node.
#include "bbs/getsys/getsys.h"
#include "bbs/line_choice.h"
#include "state/caller_info.h"

namespace kestron {

void readDorInfoDef() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 6;
    std::vector<std::string> line = readDropFileLines(kDorInfoReader, 13, true);
    auto text = [&](int n) { return line[n - 1]; };

    c.dropBbsName = text(1);
    c.dropSysopFirstName = text(2);
    c.dropSysopLastName = text(3);
    const bool portInRange = takePortText(text(4));
    if (portInRange) c.localMode = false;
    else if (!connectionGiven(lineChoice.kind)) c.isSysop = true;  // at the sysop's console
    c.baudParamsText = text(5);
    if (portInRange) {
        std::size_t blank = c.baudParamsText.find(' ');
        if (blank != std::string::npos) {
            c.baudRate = c.baudParamsText.substr(0, blank);
        } else {
            // Newer BBSes write the bare rate ("57600") without " BAUD,N,8,1".
            std::size_t digits = 0;
            while (digits < c.baudParamsText.size() && c.baudParamsText[digits] >= '0' &&
                   c.baudParamsText[digits] <= '9')
                ++digits;
            if (digits > 0) c.baudRate = c.baudParamsText.substr(0, digits);
        }
    }
    c.recordLockingText = text(6);
    c.firstName = text(7);
    c.lastName = text(8);
    c.userName = c.firstName + " " + c.lastName;
    c.city = text(9);
    c.graphicsText = text(10);
    c.colorAllowed = c.graphicsText != "0";
    c.securityLevel = numberValue(text(11));
    c.minutesLeft = toInt(numberValue(text(12)));
    c.dorInfoLine13 = text(13);

    // The node is the digit of the file name: DORINFO3.DEF is node 3.
    const std::string& path = c.dropFilePath;
    std::string lastTwelve = path.size() > 12 ? path.substr(path.size() - 12) : path;
    int node = lastTwelve.size() >= 8 ? toInt(numberValue(lastTwelve.substr(7, 1))) : 0;
    c.nodeNumber = node < 1 ? 1 : node;

    c.screenDisplay = true;
    c.lockedRate = c.baudRate;
    c.logonTime = clockTimeHHMM();
    c.logonMinute = minuteOfTime(c.logonTime);
    c.timesOn = 1;
    c.lastCallDate = "01-01-80";
}

}  // namespace kestron
