// BOXIT: a framed box with an optional title, fill and drop shadow.
#pragma once
#include <string>

namespace kestron {

void boxIt(int topRow, int leftColumn, int bottomRow, int rightColumn, int style,
           int borderForeground, int borderBackground, int fillForeground, int fillBackground,
           int fillCharacter, int shadowBackground, const std::string& title,
           int titleForeground, int titleBackground);

}  // namespace kestron
