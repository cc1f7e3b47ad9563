// SCRSAVE: captures the local text screen and sends a captured screen back.
#pragma once
#include <array>
#include <cstdint>

namespace kestron {

using SavedScreen = std::array<uint16_t, 2000>;  // 80 x 25, low byte char, high byte attribute

void saveScreen(SavedScreen& screen);
void repaintScreen(const SavedScreen& screen);

}  // namespace kestron
