// PCBoard's files, shared by their readers and writers: PCBOARD.SYS (alone, or with
// USERS.SYS beside it), PCBOARD.DAT, the BBS's configuration, and the users file it
// names, the BBS's own user database. The record images in callerInfo hold the
// bytes the files gave; the write-back changes its fields in them and nothing else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

namespace kestron {

// What the readers found, for the write-back.
struct PcboardFiles {
    std::string pcboardSysPath;  // PCBOARD.SYS as opened
    std::string usersSysPath;    // USERS.SYS as opened (USERS.SYS entry only)
    std::string usersFile;       // the users file as found; empty: none to read or write
};
extern PcboardFiles pcboardFiles;

// Records of the users file.
constexpr int64_t kUsersFileRecordLength = 400;

// Field offsets the readers and the writers share.
namespace pcbSys {
constexpr std::size_t kDisplay = 0, kPrinter = 2, kPageBell = 4, kCallerAlarm = 6;
constexpr std::size_t kSysopNext = 8, kGraphics = 11, kNodeChat = 12;
constexpr std::size_t kMinutesUsed = 54, kKBytesAllowed = 63, kLanguage = 80;
constexpr std::size_t kMinutesLeft = 109;
// The node byte; 255 there means the node is the 16-bit number at kLongNode, in
// the 148-byte form today's BBSes write.
constexpr std::size_t kNode = 111, kLongNode = 146, kLongNodeEnd = 148;
}  // namespace pcbSys

namespace pcbUser {
constexpr std::size_t kCity = 25, kDataPhone = 61, kHomePhone = 74, kLastOn = 87;
constexpr std::size_t kExpert = 98, kProtocol = 99, kLastScan = 101, kSecurity = 107;
constexpr std::size_t kTimesOn = 108, kPageLength = 110, kUploads = 111, kDownloads = 113;
constexpr std::size_t kComment = 123, kExpiry = 185;
}  // namespace pcbUser

namespace usersSys {
constexpr std::size_t kProtocol = 141, kSecurity = 145, kPageLength = 149;
constexpr std::size_t kUploads = 150, kDownloads = 152, kLong154 = 154;
constexpr std::size_t kMinutesToday = 220, kWord226 = 226, kLong228 = 228, kLong232 = 232;
constexpr std::size_t kByte236 = 236, kLong250 = 250, kMessagesLeft = 254;
constexpr std::size_t kAliasFlag = 258, kAlias = 259;
constexpr int64_t kAliasVersion = 1500;  // version word from which the alias follows
}  // namespace usersSys

// Takes the PCBOARD.SYS fields from callerInfo.pcbSysImage; the PCBOARD.SYS entry
// also takes the password, minutes used, language and full name. An empty connect
// rate ends the program at once.
void takePcboardSysFields(bool pcboardSysEntry);

// Reads PCBOARD.DAT (the PCBDAT variable, else besidePath) for record locking and
// the users file. No PCBOARD.DAT, no such file where it points, or an encrypted one
// leaves pcboardFiles.usersFile empty: most BBSes writing PCBOARD.SYS have neither.
void readPcboardDat(const std::string& besidePath);

// The caller's record of the users file into callerInfo.pcbUserImage: the bytes
// the file holds of it (none for a record past its end), under a record lock when
// record locking is on.
void readUsersFileRecord();

// The dates the users file gives with either entry: date last on (as MM-DD-YY),
// date of the last file scan and expiry date.
void takeUsersFileDates();

// A path as DOS software writes it, for this system: backslashes separate
// directories, a drive prefix is dropped, and a name in another case is found.
std::string localPath(std::string dosPath);

// Opens the users file and runs transfer on the caller's record, under a record
// lock when record locking is on. `there` is how many of its bytes the file holds
// now (0 to 400; 0 or less when the record is past the end).
void onUsersFileRecord(platform::OpenMode mode,
                       const std::function<void(const platform::SharedFile& file, int64_t offset,
                                                int64_t there)>& transfer);

}  // namespace kestron
