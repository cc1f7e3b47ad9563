// Splitting file bytes into lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestron {

// LF ends a line, a CR right before it belongs to the line end, a last line without
// its end still counts. lineEnd gets the file's style: CR LF when the file had any
// (or no line end at all), else LF.
std::vector<std::string> splitLines(std::string_view bytes, std::string* lineEnd = nullptr);

}  // namespace kestron
