// LINES: a horizontal or vertical line that joins the frame lines it crosses.
#pragma once
#include <string>

namespace kestron {

void drawLine(int row, int column, int length, const std::string& direction, int endStyle,
              int lineStyle, int foreground, int background);

}  // namespace kestron
