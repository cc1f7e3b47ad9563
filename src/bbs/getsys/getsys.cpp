#include "bbs/getsys/getsys.h"

#include <climits>
#include <cstdio>

#include "bbs/caller_info.h"
#include "bbs/local_text.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_time_error.h"

namespace kestron {

DropFileText dropFileText;
std::string dropFileOpenPath;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string trimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::vector<std::string> splitLines(std::string_view bytes, std::string* lineEnd) {
    std::vector<std::string> lines;
    bool anyCrLf = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t newline = bytes.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        std::size_t end = newline;
        if (end > start && bytes[end - 1] == '\r') {
            --end;
            anyCrLf = true;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = newline + 1;
    }
    if (lineEnd) {
        bool anyLf = bytes.find('\n') != std::string_view::npos;
        *lineEnd = (anyCrLf || !anyLf) ? "\r\n" : "\n";
    }
    return lines;
}

int portNumber(std::string_view portText) {
    std::string text = trimBlanks(portText);
    if (!text.empty() && (isDigit(text[0]) || text[0] == '-' || text[0] == '+'))
        return toInt(numberValue(text));
    return text.size() > 3 ? toInt(numberValue(std::string_view(text).substr(3))) : 0;
}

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
    std::string_view minutes = hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm;
    return toInt(numberValue(hours) * 60 + numberValue(minutes));
}

std::string clockTimeHHMM() {
    platform::ClockReading now = platform::clockNow();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
    return text;
}

int clockMinuteOfDay() {
    platform::ClockReading now = platform::clockNow();
    return now.hour * 60 + now.minute;
}

std::string clockDateMMDDYY(const char* separator) {
    platform::ClockReading now = platform::clockNow();
    char text[32];
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", now.month % 100, separator,
                  now.day % 100, separator, now.year % 100);
    return text;
}

std::vector<std::string> readDropFileLines(int readerNumber, std::size_t count, bool trimmed) {
    const std::string& written = dropFileOpenPath.empty() ? callerInfo.dropFilePath
                                                          : dropFileOpenPath;
    std::string path = platform::fileResolveCase(written);
    if (path.empty() || !platform::fileExists(path)) {
        platform::consoleBeep();
        localTextAt(19, 20, "Error reading System File!!", 12, 0);
        localWait(3, true);
        throw RunTimeError(kFileNotFound, readerNumber, written);
    }
    std::string bytes = platform::fileReadAll(path, readerNumber);
    dropFileText = DropFileText{};
    dropFileText.read = true;
    dropFileText.path = path;
    dropFileText.lines = splitLines(bytes, &dropFileText.lineEnd);

    std::vector<std::string> lines(count);
    for (std::size_t i = 0; i < count && i < dropFileText.lines.size(); ++i)
        lines[i] = trimmed ? trimBlanks(dropFileText.lines[i]) : dropFileText.lines[i];
    return lines;
}

// PCBoard's fixed-layout files have their readers still to come; until then the
// door says so plainly instead of reading them as something they are not.
void readPcboardSys() {
    callerInfo.dropFileType = 1;
    throw RunTimeError(kIllegalFunctionCall, kPcboardReader,
                       "PCBoard drop files are not supported yet");
}

void readUsersSys() {
    callerInfo.dropFileType = 2;
    throw RunTimeError(kIllegalFunctionCall, kPcboardReader,
                       "PCBoard drop files are not supported yet");
}

}  // namespace kestron
