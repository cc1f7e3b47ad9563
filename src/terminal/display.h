// DISPLAY: the door's one output path. Every text goes to the caller over the
// line and to the local console as the same bytes.
#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace kestron {

void displayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int colorCodes);

// Short forms for the common shapes; each still sets all eleven values.
inline void putAt(const std::string& text, int foreground, int background, int row, int column,
                  int blink = 0, int colorCodes = 0) {
    displayText(text, foreground, background, blink, 0, row, column, 0, 0, 0, colorCodes);
}

inline void putCentred(const std::string& text, int foreground, int background, int row,
                       int blink = 0, int colorCodes = 0) {
    displayText(text, foreground, background, blink, 0, row, 0, 0, 1, 0, colorCodes);
}

// At the tracked position, followed by a line break.
inline void putLine(const std::string& text, int foreground, int background) {
    displayText(text, foreground, background, 0, 0, 0, 0, 1, 0, 0, 0);
}
// background is normalised in place.
void clearScreen(int& background);
void clearScreen();  // background 0
void newLines(int count);

// Foreground part (ESC + "[0;34;") and background part ("40m") of one SGR sequence.
std::pair<std::string, std::string> ansiColorCodes(int foreground, int background);
std::string stripColorCodes(const std::string& text);
// The text as the caller reads it: colour markers and their modifiers removed.
std::string plainText(const std::string& text);

// Raw sends used by the screen routines: to the caller when one is attached (the
// carrier-loss notification is acted on right after), and to the local console
// when the local display is on.
void sendToCaller(std::string_view bytes);
void writeLocal(std::string_view bytes);
// The bytes with a cursor home after every clear (ESC [2J) not already followed by one.
std::string homeAfterClears(std::string_view bytes);

// A piece of output (a displayText call, a screen of a file) reaches the caller in
// one write: sends between begin and end are gathered and go out at the end, with
// the carrier check after them. Pieces nest; the outermost end sends.
void beginOutputPiece();
void endOutputPiece();
// Leaves a piece without sending it (an ending thrown inside it): the outermost
// one forgets what was gathered.
void dropOutputPiece();
// Sends what the open pieces gathered so far (before a wait: nothing waits unsent).
void flushOutputPiece();
// Bytes for the caller that go out in front of the next output, in its write (or
// before the next wait): a small fix-up that need not cost a write of its own.
void sendWithNextOutput(std::string_view bytes);

// One piece for the scope: end() sends it; leaving the scope without end() (an
// exception) drops it, so a scope that returns early ends it first.
struct OutputPiece {
    OutputPiece() { beginOutputPiece(); }
    ~OutputPiece() {
        if (!ended) dropOutputPiece();
    }
    void end() {
        ended = true;
        endOutputPiece();
    }
    OutputPiece(const OutputPiece&) = delete;
    OutputPiece& operator=(const OutputPiece&) = delete;
    bool ended = false;
};

}  // namespace kestron
