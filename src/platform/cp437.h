// Code page 437 and Unicode: the console stores CP437 bytes and draws UTF-8.
#pragma once
#include <cstdint>
#include <string>

namespace kestron::platform {

// The glyph of a CP437 byte as drawn on the PC screen (0 is blank).
char32_t cp437ToUnicode(uint8_t code);
// The CP437 byte showing this character, or -1 when the code page has none.
int unicodeToCp437(char32_t character);
void appendUtf8(std::string& out, char32_t character);

}  // namespace kestron::platform
