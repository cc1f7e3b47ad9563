// SFDOORS.DAT: the 33-line drop file of Spitfire.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

// Values from the clock and fixed defaults go in first, then the file's lines; the logon time is
// the one default that a line replaces further down.
void readSfDoorsDat() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 7;
    c.screenDisplay = true;
    c.lastCallDate = clockDateMMDDYY("-");
    c.logonTime = clockTimeHHMM();
    c.logonMinute = minuteOfTime(c.logonTime);
    c.timesOn = 1;

    std::vector<std::string> line = readDropFileLines(kSfDoorsReader, 33, true);
    // n is the line number counted from 1. Neither helper checks its index, so both depend on the
    // read giving all 33 lines.
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };

    c.userRecordNumber = toInt(number(1));
    c.userName = text(2);
    c.password = text(3);
    c.firstName = text(4);
    // A rate whose number is 0 means a local caller; any other rate is kept as the text the file
    // gives.
    c.baudRate = number(5) != 0 ? text(5) : "LOCAL";
    c.comPort = toInt(number(6));
    c.minutesLeft = toInt(number(7));
    c.sfDoorsLine8 = number(8);
    c.sfDoorsLine9 = text(9);
    c.sfDoorsLine10 = text(10);
    if (upperCase(c.sfDoorsLine10) == "TRUE") {
        c.ansiActive = true;
        c.colorAllowed = true;
    }
    c.securityLevel = number(11);
    c.uploads = number(12);
    c.downloads = number(13);
    c.timeAllowed = toInt(number(14));
    // Seconds since midnight: 33300 gives 9:15 and 32700 gives 9:5.
    c.logonSeconds = number(15);
    // Whole hours and minutes without leading zeros: 9:15, or 9:5.
    c.logonTime = std::to_string(c.logonSeconds / 3600) + ":" +
                  std::to_string(c.logonSeconds % 3600 / 60);
    c.sfDoorsLine16 = number(16);
    c.sfDoorsLine17 = text(17);
    c.sfDoorsLine18 = text(18);
    c.sfDoorsLine19 = text(19);
    c.sfDoorsLine20 = text(20);
    c.errorCorrecting = upperCase(text(21)) == "TRUE";
    c.sfDoorsLine22 = text(22);
    c.sfDoorsLine23 = text(23);
    c.nodeNumber = toInt(number(24));
    c.sfDoorsLine25 = number(25);
    c.filesToday = number(26);
    c.downloadKBytesLimit = number(27);
    c.downloadKBytesToday = number(28);
    c.uploadKBytes = number(29);
    c.downloadKBytes = number(30);
    c.homePhone = text(31);
    c.city = text(32);
    // An empty last line leaves the earlier value in place.
    if (!text(33).empty()) c.dorInfoLine13 = text(33);
}

}  // namespace kestron
