// The local console: the PC's 80 x 25 colour text screen, kept as cells of a
// code page 437 character and a PC attribute byte, fed ANSI byte strings.
// When a sysop terminal is attached, the screen is drawn on it in UTF-8.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kestron::platform {

constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;

using ConsoleCells = std::array<uint16_t, kConsoleRows * kConsoleColumns>;  // low byte char, high byte attr

// Creates the screen (blank, light grey on black, cursor at 1,1, scroll region 1..25).
// attachSysopTerminal: draw the screen on the terminal the door runs in (standard output).
void consoleOpen(bool attachSysopTerminal);
void consoleClose();   // restores the sysop terminal
bool consoleAttached();
// Start-up says whose the terminal is. The sysop's: the screen is drawn on it from
// now on and its keys are the local keyboard. Not the sysop's (the caller's
// connection, or nobody's): nothing is ever drawn on it or read from it as keys.
// Without the call the drawing starts at the door's first wait.
void consoleTerminalIsSysops(bool sysops);

// Interprets CP437 bytes with ANSI sequences at the console cursor, then redraws
// the sysop terminal.
void consoleWrite(std::string_view bytes);

void consoleSetCursor(int row, int column);  // 1-based
void consoleCursor(int& row, int& column);
void consoleSetCursorVisible(bool visible);
void consoleSetScrollRegion(int topRow, int bottomRow);  // text area, 1-based inclusive
void consoleSetColors(int foreground, int background);   // colours of later plain writes

uint16_t consoleCell(int row, int column);
void consolePutCell(int row, int column, uint8_t character, uint8_t attribute);
void consoleSnapshot(ConsoleCells& cells);
void consoleClearRows(int topRow, int bottomRow, uint8_t attribute);

void consoleBeep();  // the local speaker bell

// Hands the sysop terminal to a child program (the shell) and takes it back.
void consoleSuspend();
void consoleResume();

// The 8 x 8 font: 8 bytes per character, bit 7 the leftmost cell.
const std::array<uint8_t, 8>& consoleFontGlyph(uint8_t character);

}  // namespace kestron::platform
