/*
 * Finds and reads the drop file for the format readers, and turns its port and time texts into
 * numbers. A reader asks for a fixed count of lines; the path is chosen, resolved and checked, and
 * a missing file ends in a RunTimeError before anything is recorded. The file as read stays in the
 * shared dropFileText, which each later read replaces. dropFileOpenPath must be set before a read
 * that is to use it.
 */
#include "bbs/getsys/getsys.h"

#include <climits>

#include "bbs/local_text.h"
#include "bbs/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "state/caller_info.h"

namespace kestron {

DropFileText dropFileText;
std::string dropFileOpenPath;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test guards the subtraction, which would wrap around for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Text that starts with a digit or sign is converted whole; otherwise the first three characters
// are skipped unread, so "COM2:" is converted from "2:". Three characters or fewer without a
// leading digit or sign give 0.
int portNumber(std::string_view portText) {
    std::string text = trimBlanks(portText);
    if (!text.empty() && (isDigit(text[0]) || text[0] == '-' || text[0] == '+'))
        return toInt(numberValue(text));
    return text.size() > 3 ? toInt(numberValue(std::string_view(text).substr(3))) : 0;
}

// On success localMode and baudRate are left alone, so a reader that wants localMode off must
// clear it itself, as readDorInfoDef does.
bool takePortText(const std::string& portText) {
    CallerInfo& c = callerInfo;
    c.comPortText = portText;
    c.comPort = portNumber(portText);
    if (c.comPort >= 1 && c.comPort <= 15) return true;
    c.comPort = 0;
    c.localMode = true;
    c.baudRate = "LOCAL";
    return false;
}

int minuteOfTime(std::string_view hhmm) {
    std::string_view hours = hhmm.substr(0, 2);
    // A text shorter than two characters is used whole, since size() - 2 would wrap around.
    std::string_view minutes = hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm;
    return toInt(numberValue(hours) * 60 + numberValue(minutes));
}

std::string writtenDropFilePath() {
    return dropFileOpenPath.empty() ? callerInfo.dropFilePath : dropFileOpenPath;
}

std::string requireDropFile(const std::string& written, int readerNumber) {
    std::string path = platform::fileResolveCase(written);
    if (path.empty() || !platform::fileExists(path)) {
        platform::consoleBeep();
        localTextAt(19, 20, "Error reading System File!!", 12, 0);
        localWait(3, true);
        const std::string& configuration = configurationFilePath();
        // The reader number becomes the failure's location, which tells the formats apart in the
        // log.
        throw RunTimeError(kFileNotFound, readerNumber,
                           "drop file " + written + " does not exist" +
                               (configuration.empty() ? std::string()
                                                      : " (named by line 1 of " + configuration + ")"));
    }
    return path;
}

std::vector<std::string> readDropFileLines(int readerNumber, std::size_t count, bool trimmed) {
    return readDropFileLinesAt(writtenDropFilePath(), readerNumber, count, trimmed);
}

std::vector<std::string> readDropFileLinesAt(const std::string& written, int readerNumber,
                                             std::size_t count, bool trimmed) {
    std::string path = requireDropFile(written, readerNumber);
    std::string bytes = platform::fileReadAll(path, readerNumber);
    // Replaced only after the file was found and read, so a failure there leaves the earlier
    // record standing.
    dropFileText = DropFileText{};
    dropFileText.read = true;
    dropFileText.path = path;
    dropFileText.lines = splitLines(bytes, &dropFileText.lineEnd);

    std::vector<std::string> lines(count);
    // Trimming touches the returned copies only; dropFileText keeps the lines untrimmed, with
    // those beyond count.
    for (std::size_t i = 0; i < count && i < dropFileText.lines.size(); ++i)
        lines[i] = trimmed ? trimBlanks(dropFileText.lines[i]) : dropFileText.lines[i];
    return lines;
}

}  // namespace kestron
