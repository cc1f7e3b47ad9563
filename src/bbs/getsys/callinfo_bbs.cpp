// CALLINFO.BBS: the 36-line drop file of Wildcat!.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

namespace {

// The codes do not run in order of speed: "0" is 2400 and "1" is 300. Text that is no known code
// comes back unchanged, so a file that gives the rate itself, such as "38400", keeps it.
std::string rateFromCode(const std::string& code) {
    if (code == "0") return "2400";
    if (code == "1") return "300";
    if (code == "2") return "1200";
    if (code == "3") return "9600";
    if (code == "4") return "19200";
    if (code == "5") return "LOCAL";
    return code;
}

}  // namespace

void readCallInfoBbs() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 4;
    // Always 36 entries, the missing ones empty, so text(36) is a valid index even for a short
    // file. The helpers below count lines from 1, as the format does.
    std::vector<std::string> line = readDropFileLines(kCallInfoReader, 36, true);
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };

    c.userName = text(1);
    c.baudRate = rateFromCode(text(2));
    if (c.baudRate == "LOCAL") c.localMode = true;
    c.city = text(3);
    c.securityLevel = number(4);
    c.minutesLeft = toInt(number(5));
    c.graphicsText = text(6);
    c.colorAllowed = c.graphicsText == "COLOR";
    c.password = text(7);
    c.userRecordNumber = toInt(number(8));
    c.isSysop = c.userRecordNumber == 1;
    c.minutesUsed = toInt(number(9));
    c.callInfoLine10 = text(10);
    c.callInfoLine11 = text(11);
    // Trimmed because minuteOfTime takes the last two characters as minutes: "14:05" gives 14 x 60
    // + 5 = 845.
    c.logonTime = trimBlanks(c.callInfoLine11.substr(0, 5));
    c.logonMinute = minuteOfTime(c.logonTime);
    c.conferencesJoined = text(12);
    c.filesToday = number(13);
    c.downloadKBytesLimit = number(14);
    c.downloadKBytesToday = number(15);
    c.callInfoLine16 = number(16);
    c.homePhone = text(17);
    c.callInfoLine18 = text(18);
    // The date is the first eight characters, with dashes for slashes; callInfoLine18 keeps the
    // line as read.
    c.lastCallDate = c.callInfoLine18.substr(0, 8);
    for (char& ch : c.lastCallDate)
        if (ch == '/') ch = '-';
    c.expertMode = text(19);
    c.defaultProtocol = text(20);
    c.lastScanDate = text(21);
    c.timesOn = number(22);
    c.pageLength = toInt(number(23));
    c.callInfoLine24 = text(24);
    c.uploads = number(25);
    c.downloads = number(26);
    c.callInfoLine27 = text(27);
    c.callInfoLine28 = text(28);
    if (upperCase(c.callInfoLine28) == "LOCAL") {
        c.baudRate = "LOCAL";
        c.localMode = true;
    }
    takePortText(text(29));
    c.birthDate = text(30);
    if (!text(31).empty()) c.lockedRate = text(31);
    if (!text(32).empty()) c.callInfoLine32 = text(32);
    if (!text(33).empty()) {
        c.errorCorrectionText = text(33);
        c.errorCorrecting = c.errorCorrectionText.find("MNP") != std::string::npos;
    }
    if (!text(34).empty()) c.callInfoLine34 = text(34);
    // An empty, zero or negative node number ends up as node 1.
    c.nodeNumber = 1;
    if (!text(35).empty()) c.nodeNumber = toInt(number(35)) < 1 ? 1 : toInt(number(35));
    if (!text(36).empty()) c.callInfoLine36 = text(36);
    c.screenDisplay = true;
}

}  // namespace kestron
