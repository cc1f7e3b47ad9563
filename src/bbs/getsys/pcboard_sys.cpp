// PCBOARD.SYS: PCBoard's 128-byte record of the caller and the node. Today's BBSes
// write it longer (144 or 148 bytes); the bytes after the record are kept as read.
#include "bbs/getsys/getsys.h"
#include "bbs/getsys/pcboard.h"
#include "platform/files.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/ending.h"
#include "text/record_bytes.h"

namespace kestron {

namespace {

// "LOCAL" in any case is the BBS's own console; anything else is a remote caller,
// a modem rate or a connection type ("Telne", "SSH"), shown as the BBS wrote it.
std::string connectRate(const std::string& text) {
    return upperCase(text) == "LOCAL" ? "LOCAL" : text;
}

// The node byte's value (32 is node 32, not a blank: the file is written with a
// caller online). 255 stands for a node beyond the byte: the longer form holds it
// as a 16-bit number; a file without that number, or with none there, gives node 1.
int nodeOf(const std::string& image) {
    const int byte = byteAt(image, pcbSys::kNode);
    if (byte != 255) return byte;
    if (image.size() < pcbSys::kLongNodeEnd) return 1;
    const int64_t node = int16At(image, pcbSys::kLongNode) & 0xFFFF;
    return node > 0 ? static_cast<int>(node) : 1;
}

// An ASCII digit, or the binary port number some BBSes write.
int portOf(int byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    return byte >= 1 && byte <= 15 ? byte : 0;
}

// Minutes the caller cannot have less of than none.
int minutes(int64_t value) { return value < 0 ? 0 : static_cast<int>(value); }

}  // namespace

void takePcboardSysFields(bool pcboardSysEntry) {
    CallerInfo& c = callerInfo;
    const std::string& s = c.pcbSysImage;
    auto on = [&](std::size_t offset) { return bytesAt(s, offset, 2) == "-1"; };

    c.baudRate = connectRate(cleanTextAt(s, 18, 5));
    c.lockedRate = cleanTextAt(s, 13, 5);
    if (c.baudRate.empty()) {  // the BBS has no caller for the door
        platform::logEvent(platform::LogLevel::Notice, "PCBOARD.SYS gives no connect rate: no caller, the door ends");
        throw ProgramEnd{};
    }

    c.screenDisplay = on(pcbSys::kDisplay);
    c.printerOn = on(pcbSys::kPrinter);
    c.pageBell = on(pcbSys::kPageBell);
    c.callerAlarm = on(pcbSys::kCallerAlarm);
    c.sysopNextFlag = cleanTextAt(s, pcbSys::kSysopNext, 1);
    c.errorCorrecting = on(9);
    c.colorAllowed = bytesAt(s, pcbSys::kGraphics, 1) == "Y";
    c.graphicsText = c.colorAllowed ? 'Y' : 'N';
    c.nodeChatStatus = bytesAt(s, pcbSys::kNodeChat, 1);
    c.userRecordNumber = static_cast<int>(int16At(s, 23));
    c.isSysop = c.userRecordNumber == 1;
    c.firstName = cleanTextAt(s, 25, 15);
    c.logonMinute = static_cast<int>(int16At(s, 52));
    c.logonTime = bytesAt(s, 56, 5);
    c.timeAllowed = minutes(int16At(s, 61));
    c.bytesAllowed = int16At(s, pcbSys::kKBytesAllowed) * 1024;
    c.conferenceNumber = std::string(1, static_cast<char>(byteAt(s, 65)));
    c.minutesLeft = minutes(int16At(s, pcbSys::kMinutesLeft));
    c.nodeNumber = nodeOf(s);
    c.comPort = portOf(byteAt(s, 125));
    if (pcboardSysEntry) {
        c.password = cleanTextAt(s, 40, 12);
        c.minutesUsed = minutes(int16At(s, pcbSys::kMinutesUsed));
        c.languageExtension = bytesAt(s, pcbSys::kLanguage, 4);
        c.userName = cleanTextAt(s, 84, 25);
    }
}

void readPcboardSys() {
    CallerInfo& c = callerInfo;
    c.dropFileType = 1;
    pcboardFiles = PcboardFiles{};
    const std::string written = writtenDropFilePath();
    pcboardFiles.pcboardSysPath = requireDropFile(written, kPcboardReader);
    c.pcbSysImage = platform::fileReadAll(pcboardFiles.pcboardSysPath, kPcboardReader);
    takePcboardSysFields(true);

    readPcboardDat(written.substr(0, written.size() - 3) + "DAT");  // PCBOARD.DAT beside it
    readUsersFileRecord();
    const std::string& u = c.pcbUserImage;
    c.city = cleanTextAt(u, pcbUser::kCity, 24);
    c.dataPhone = cleanTextAt(u, pcbUser::kDataPhone, 13);
    c.homePhone = cleanTextAt(u, pcbUser::kHomePhone, 13);
    c.expertMode = bytesAt(u, pcbUser::kExpert, 1);
    c.defaultProtocol = bytesAt(u, pcbUser::kProtocol, 1);
    c.securityLevel = byteAt(u, pcbUser::kSecurity);
    c.timesOn = int16At(u, pcbUser::kTimesOn);
    c.pageLength = byteAt(u, pcbUser::kPageLength);
    c.uploads = int16At(u, pcbUser::kUploads);
    c.downloads = int16At(u, pcbUser::kDownloads);
    c.userComment = bytesAt(u, pcbUser::kComment, 30);
    c.elapsedMinutesToday = static_cast<int>(int16At(u, 183));
    takeUsersFileDates();
}

}  // namespace kestron
