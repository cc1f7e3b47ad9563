// Routines that work on the local console alone.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace kestron {

std::pair<int, int> localBackspace();  // row and column of the erased cell
void drawBigText(const std::string& text, const std::string& fillText, int row, int column,
                 int attribute);
int makeAttribute(int foreground, int background);
std::pair<int, int> splitAttribute(int attribute);  // foreground (+16 blink), background

}  // namespace kestron
