// CLREOL: clears the rest of a row on both screens.
#pragma once

namespace kestron {

void clrEol(int row, int column, int background);

}  // namespace kestron
