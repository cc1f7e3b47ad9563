// The console's cells as the terminal emulator holds them, for the sysop view.
#pragma once
#include <cstdint>

namespace kestron::platform {

uint16_t consoleModelCell(int row, int column);  // 0-based; low byte char, high byte attr
void consoleModelCursor(int& row, int& column, bool& visible);  // 0-based

// console_view.cpp
void consoleViewOpen(bool attach);
void consoleViewClose();
void consoleViewDetach();  // silently: the terminal turned out to be the caller's
bool consoleViewAttached();  // on standard output, whether drawing yet or not
void consoleViewMarkDirty();
void consoleViewSuspend();
void consoleViewResume();
void consoleViewBeep();

}  // namespace kestron::platform
