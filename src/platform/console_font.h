// The 8 x 8 font loader behind consoleFontGlyph.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestron::platform {

using FontGlyph = std::array<uint8_t, 8>;

// Builds the 256 CP437 glyphs from the given PSF font files (gzip'd or not), in
// order of preference, completed by the built-in letters.
std::array<FontGlyph, 256> loadConsoleFont(const std::vector<std::string>& fontPaths);

}  // namespace kestron::platform
