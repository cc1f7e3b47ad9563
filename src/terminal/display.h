// DISPLAY: the door's one output path. Every text goes to the caller over the
// line and to the local console as the same bytes.
#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace kestron {

void displayText(const std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int center, int caseMode, int colorCodes);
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
// The bytes with a cursor home after every clear (ESC [2J) not already followed by one.
std::string homeAfterClears(std::string_view bytes);
void writeLocal(std::string_view bytes);

}  // namespace kestron
