// Code page 437 and Unicode: the console stores CP437 bytes and draws UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestron::platform {

// The glyph of a CP437 byte as drawn on the PC screen (0 is blank).
char32_t cp437ToUnicode(uint8_t code);
// The CP437 byte showing this character, or -1 when the code page has none.
int unicodeToCp437(char32_t character);
void appendUtf8(std::string& out, char32_t character);

// A UTF-8 caller's line: bytes 128-255 become the UTF-8 form of their glyph,
// bytes below 128 (ASCII and the control bytes) stay as they are.
std::string cp437ToUtf8Line(std::string_view bytes);

// What a UTF-8 caller types, back to CP437 one byte at a time. A character the
// code page lacks, one that would arrive as a control byte, and a broken or
// overlong sequence are dropped; a byte that breaks a sequence starts afresh.
struct Utf8Reader {
    char32_t code = 0;
    int left = 0;     // continuation bytes still to come
    int length = 0;   // bytes of the sequence in progress
};
// The CP437 byte once a character is complete; -1 while none is.
int utf8ReadByte(Utf8Reader& reader, uint8_t byte);

}  // namespace kestron::platform
