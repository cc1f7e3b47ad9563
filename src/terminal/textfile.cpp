// Shows a text file to the caller, page by page, or an ANSI animation in one piece.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/spool.h"
#include "platform/system_log.h"
#include "state/caller_info.h"
#include "state/terminal_state.h"
#include "terminal/display.h"
#include "terminal/prompts.h"
#include "terminal/timekeeping.h"
#include "text/text_case.h"
#include "text/text_lines.h"
#include "text/text_trim.h"

namespace kestron {

namespace {

constexpr int kPageLines = 21;

// Text lines ending in CR LF (a bare LF is taken as well). A Ctrl-Z marks the end
// of a DOS text file; nothing after it is shown, and a CR cut off from its LF there
// is not shown either.
std::vector<std::string> textLines(std::string content) {
    if (auto eof = content.find('\x1a'); eof != std::string::npos) content.resize(eof);
    std::vector<std::string> lines = splitLines(content);
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\r' &&
        content.back() != '\n')
        lines.back().pop_back();
    return lines;
}

// Cursor up, down, right, left without a count, or cursor save.
bool movesCursor(const std::string& line) {
    const std::string upper = upperCase(line);
    for (const char* code : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"})
        if (upper.find(code) != std::string::npos) return true;
    return false;
}

void showAnimated(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line;
    writeLocal(joined + "\r\n");
    sendToCaller(joined + std::string(1, '\0'));
    terminalState.cursorRow = static_cast<int>(lines.size());
}

// False when the caller chose to stop.
bool showPaged(const std::vector<std::string>& lines) {
    int onPage = 0;
    for (const std::string& line : lines) {
        if (callerInfo.screenDisplay) {
            platform::consoleSetColors(15, 0);
            platform::consoleWrite(line + "\r\n");
        }
        sendToCaller(line + std::string(1, '\0') + "\r\n");
        ++terminalState.cursorRow;
        terminalState.cursorColumn = 1;
        if (++onPage == kPageLines) {
            endOutputPiece();  // the page goes out before the caller is asked
            std::string answer = pressEnterOrExit();
            beginOutputPiece();
            if (answer == "E" || answer == "e") return false;
            clearScreen();
            onPage = 0;
        }
    }
    return true;
}

}  // namespace

void showTextFile(const std::string& name, int pauseAtEnd, int clearFirst) {
    const std::string wanted = trimBlanks(name);
    const std::vector<std::string> found =
        wanted.empty() ? std::vector<std::string>{} : platform::fileFind(wanted);
    if (found.empty()) {
        // The caller sees only "File not found!": the sysop learns which file and where.
        platform::logEvent(platform::LogLevel::Warning,
                           "the caller asked for " + (wanted.empty() ? std::string("a text file") : wanted) +
                               ", which is not in " + platform::absolutePath(".") +
                               " (any case of the name): \"File not found!\" shown");
        newLines(1);
        displayText("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
        pauseSeconds(2);
        return;
    }

    // Each screen, with the clearing before it, is one piece of output.
    OutputPiece screen;
    if (clearFirst == 1) clearScreen();
    else putAt("", 15, 0, 1, 1);

    const std::vector<std::string> lines = textLines(platform::fileReadAll(found.front()));
    bool animated = false;
    for (const std::string& line : lines) {
        if (movesCursor(line)) {
            animated = true;
            break;
        }
    }
    if (animated) showAnimated(lines);
    else showPaged(lines);
    screen.end();

    if (pauseAtEnd == 1) pressEnter();
}

}  // namespace kestron
