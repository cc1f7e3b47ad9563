// DOOR.SYS: the 52-line drop file most BBS programs write.
#include "bbs/getsys/getsys.h"
#include "state/caller_info.h"

namespace kestron {

namespace {

// A range that runs past the end of the text counts as not digits, so callers need not check the
// length first.
bool digits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool isSeparator(char c) { return c == '-' || c == '/'; }

// MM/DD/YY becomes MM-DD-YY; a four-digit year keeps its last two digits. A date in
// no form of these is kept as it was read (and so written back unchanged).
std::string dashedDate(const std::string& text) {
    // The length test comes first, which keeps text[2] and text[5] inside the string. The last
    // call checks the two or four digits of the year, whichever the length allows.
    const bool known = (text.size() == 8 || text.size() == 10) && digits(text, 0, 2) &&
                       isSeparator(text[2]) && digits(text, 3, 2) && isSeparator(text[5]) &&
                       digits(text, 6, text.size() - 6);
    if (!known) return text;
    // Taking the year from the end serves both lengths: "03/15/1994" and "03/15/94" both give
    // "03-15-94".
    return text.substr(0, 2) + "-" + text.substr(3, 2) + "-" + text.substr(text.size() - 2);
}

}  // namespace

void readDoorSys() {
    readDoorSysAt(writtenDropFilePath());
}

// Takes the path as a parameter so that a DOOR.SYS other than the one at the drop-file path can be
// read by the same code. It fills callerInfo line by line; a file with fewer than 52 lines gives
// empty texts for the rest.
void readDoorSysAt(const std::string& written) {
    CallerInfo& c = callerInfo;
    c.dropFileType = 3;
    std::vector<std::string> line = readDropFileLinesAt(written, kDoorSysReader, 52, true);
    auto number = [&](int n) { return numberValue(line[n - 1]); };
    auto text = [&](int n) { return line[n - 1]; };
    // Only a capital "Y" counts as yes; an empty line or a small "y" is no.
    auto flagY = [&](int n) { return line[n - 1] == "Y"; };

    takePortText(text(1));
    c.dropBaudText = text(2);
    if (c.baudRate != "LOCAL") c.baudRate = text(2);
    c.dataBits = toInt(number(3));
    c.nodeNumber = toInt(number(4));
    c.lockedRate = text(5);
    c.screenDisplay = flagY(6);
    c.printerOn = flagY(7);
    c.pageBell = flagY(8);
    c.callerAlarm = flagY(9);
    c.userName = text(10);
    c.city = text(11);
    c.homePhone = text(12);
    c.dataPhone = text(13);
    c.password = text(14);
    c.securityLevel = number(15);
    c.timesOn = number(16);
    c.lastCallDate = dashedDate(text(17));
    c.secondsLeftText = text(18);
    c.minutesLeft = toInt(number(19));
    // Upper-cased before the comparison, so "gr" turns colour on as "GR" does.
    c.graphicsText = upperCase(text(20));
    c.colorAllowed = c.graphicsText == "GR" || c.graphicsText == "RIP";
    c.pageLength = toInt(number(21));
    c.expertMode = text(22);
    c.conferencesJoined = text(23);
    c.conferenceNumber = text(24);
    c.expirationDate = text(25);
    c.userRecordNumber = toInt(number(26));
    c.isSysop = c.userRecordNumber == 1;
    c.defaultProtocol = text(27);
    c.uploads = number(28);
    c.downloads = number(29);
    c.downloadKBytesToday = number(30);
    c.downloadKBytesLimit = number(31);
    c.birthDate = text(32);
    c.mainDirectory = text(33);
    c.genDirectory = text(34);
    c.dropSysopName = text(35);
    c.aliasName = text(36);
    c.eventTime = text(37);
    c.errorCorrecting = flagY(38);
    c.ansiNgText = text(39);
    // Kept both as text and as a switch: the switch is off for everything but "Y", while the text
    // still shows what the file said.
    c.recordLockingText = text(40);
    c.recordLocking = flagY(40);
    c.defaultColor = toInt(number(41));
    c.timeCredits = number(42);
    c.lastScanDate = text(43);
    c.logonTime = text(44);
    c.logonMinute = minuteOfTime(c.logonTime);
    c.lastCallTime = text(45);
    c.filesLimit = number(46);
    c.filesToday = number(47);
    c.uploadKBytes = number(48);
    c.downloadKBytes = number(49);
    c.userComment = text(50);
    c.doorsOpened = number(51);
    c.messagesLeft = number(52);

    if (c.logonTime.empty()) {
        c.logonTime = clockTimeHHMM();
        c.logonMinute = minuteOfTime(c.logonTime);
    }
}

}  // namespace kestron
