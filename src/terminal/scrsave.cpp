// SCRSAVE: captures the local text screen and sends a captured screen back.
#include "terminal/scrsave.h"

#include <string>

#include "platform/console.h"
#include "terminal/display.h"
#include "terminal/local_screen.h"

namespace kestron {

// Copies the console into a buffer and later resends its first 23 rows through displayText.
// repaintScreen gathers neighbouring cells of equal colour into runs, using colorsOf to compare
// them and writeRun to send them.
void saveScreen(SavedScreen& screen) { platform::consoleSnapshot(screen); }

namespace {

struct CellColors {
    int foreground = 0, background = 0, blink = 0;
    bool operator==(const CellColors&) const = default;
};

CellColors colorsOf(uint16_t cell) {
    auto [foreground, background] = splitAttribute((cell >> 8) & 0xFF);
    CellColors colors{foreground, background, 0};
    // splitAttribute folds blink into the foreground; displayText takes it separately, so 28
    // becomes foreground 12 with blink 1.
    if (colors.foreground >= 16) {
        colors.foreground -= 16;
        colors.blink = 1;
    }
    return colors;
}

void writeRun(const std::string& text, const CellColors& colors, int newLine) {
    displayText(text, colors.foreground, colors.background, colors.blink, 0, 0, 0, newLine, 0, 0,
                0);
}

}  // namespace

void repaintScreen(const SavedScreen& screen) {
    clearScreen();
    CellColors previous = colorsOf(screen[0]);
    std::string run;
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const uint16_t cell = screen[(row - 1) * 80 + (column - 1)];
            const char character = static_cast<char>(cell & 0xFF);
            const CellColors colors = colorsOf(cell);
            if (colors == previous) {
                run.push_back(character);
            } else {
                writeRun(run, previous, 0);
                // The cell that changes colour is sent alone, and the run restarts with the cell
                // after it.
                writeRun(std::string(1, character), colors, 0);
                run.clear();
            }
            previous = colors;
        }
        // Sent even when the run is empty, because this call also carries the line break; row 23
        // gets none.
        writeRun(run, previous, row < 23 ? 1 : 0);
        run.clear();
    }
}

}  // namespace kestron
