// The 8 x 8 font for the block letters: the system console font when one is
// installed (first found per character, by its Unicode table), else a small
// built-in set. Loaded once, on first use.
#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/console.h"
#include "platform/console_font.h"
#include "platform/cp437.h"

namespace kestron::platform {

namespace {

using Glyph = FontGlyph;

struct BuiltIn {
    char character;
    Glyph rows;
};

// Hand-drawn letters, digits and a little punctuation; lower case uses the capitals.
constexpr BuiltIn kBuiltIn[] = {
    {'0', {0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00}},
    {'1', {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00}},
    {'2', {0x7C, 0xC6, 0x06, 0x1C, 0x70, 0xC0, 0xFE, 0x00}},
    {'3', {0x7C, 0xC6, 0x06, 0x3C, 0x06, 0xC6, 0x7C, 0x00}},
    {'4', {0x0C, 0x1C, 0x2C, 0x4C, 0xFE, 0x0C, 0x0C, 0x00}},
    {'5', {0xFE, 0xC0, 0xFC, 0x06, 0x06, 0xC6, 0x7C, 0x00}},
    {'6', {0x3C, 0x60, 0xC0, 0xFC, 0xC6, 0xC6, 0x7C, 0x00}},
    {'7', {0xFE, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00}},
    {'8', {0x7C, 0xC6, 0xC6, 0x7C, 0xC6, 0xC6, 0x7C, 0x00}},
    {'9', {0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0x0C, 0x78, 0x00}},
    {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
    {'B', {0xFC, 0xC6, 0xC6, 0xFC, 0xC6, 0xC6, 0xFC, 0x00}},
    {'C', {0x7C, 0xC6, 0xC0, 0xC0, 0xC0, 0xC6, 0x7C, 0x00}},
    {'D', {0xF8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0xF8, 0x00}},
    {'E', {0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xFE, 0x00}},
    {'F', {0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xC0, 0x00}},
    {'G', {0x7C, 0xC6, 0xC0, 0xCE, 0xC6, 0xC6, 0x7E, 0x00}},
    {'H', {0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
    {'I', {0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00}},
    {'J', {0x0E, 0x06, 0x06, 0x06, 0xC6, 0xC6, 0x7C, 0x00}},
    {'K', {0xC6, 0xCC, 0xD8, 0xF0, 0xD8, 0xCC, 0xC6, 0x00}},
    {'L', {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFE, 0x00}},
    {'M', {0xC6, 0xEE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6, 0x00}},
    {'N', {0xC6, 0xE6, 0xF6, 0xDE, 0xCE, 0xC6, 0xC6, 0x00}},
    {'O', {0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}},
    {'P', {0xFC, 0xC6, 0xC6, 0xFC, 0xC0, 0xC0, 0xC0, 0x00}},
    {'Q', {0x7C, 0xC6, 0xC6, 0xC6, 0xD6, 0xCC, 0x76, 0x00}},
    {'R', {0xFC, 0xC6, 0xC6, 0xFC, 0xD8, 0xCC, 0xC6, 0x00}},
    {'S', {0x7C, 0xC6, 0xC0, 0x7C, 0x06, 0xC6, 0x7C, 0x00}},
    {'T', {0xFE, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
    {'U', {0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}},
    {'V', {0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x10, 0x00}},
    {'W', {0xC6, 0xC6, 0xC6, 0xD6, 0xFE, 0xEE, 0xC6, 0x00}},
    {'X', {0xC6, 0x6C, 0x38, 0x38, 0x38, 0x6C, 0xC6, 0x00}},
    {'Y', {0xCC, 0xCC, 0xCC, 0x78, 0x30, 0x30, 0x30, 0x00}},
    {'Z', {0xFE, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xFE, 0x00}},
    {'!', {0x18, 0x3C, 0x3C, 0x18, 0x18, 0x00, 0x18, 0x00}},
    {'#', {0x6C, 0x6C, 0xFE, 0x6C, 0xFE, 0x6C, 0x6C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x30}},
    {':', {0x00, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18, 0x00}},
    {'?', {0x7C, 0xC6, 0x06, 0x1C, 0x18, 0x00, 0x18, 0x00}},
    {'/', {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x00}},
    {'+', {0x00, 0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x00}},
    {'=', {0x00, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00, 0x00}},
    {'*', {0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00}},
    {'(', {0x0C, 0x18, 0x30, 0x30, 0x30, 0x18, 0x0C, 0x00}},
    {')', {0x30, 0x18, 0x0C, 0x0C, 0x0C, 0x18, 0x30, 0x00}},
    {'\'', {0x18, 0x18, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

struct Font {
    std::vector<Glyph> glyphs;
    std::vector<std::vector<char32_t>> unicode;  // per glyph; empty table: CP437 order
};

std::string readGzip(const std::string& path) {
    std::string data;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return data;
    char chunk[8192];
    int n = 0;
    while ((n = gzread(file, chunk, sizeof chunk)) > 0) {
        data.append(chunk, static_cast<size_t>(n));
        if (data.size() > (1u << 22)) break;  // no console font is this large
    }
    gzclose(file);
    return data;
}

uint32_t le32(const std::string& d, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
    return v;
}

// PSF1 (magic 36 04) or PSF2 (magic 72 b5 4a 86), 8 pixels wide and 8 rows high.
bool parseFont(const std::string& d, Font& font) {
    size_t count = 0, glyphSize = 0, offset = 0;
    bool hasTable = false, psf2 = false;
    if (d.size() >= 4 && static_cast<uint8_t>(d[0]) == 0x36 && static_cast<uint8_t>(d[1]) == 0x04) {
        const auto mode = static_cast<uint8_t>(d[2]);
        glyphSize = static_cast<uint8_t>(d[3]);
        count = (mode & 0x01) ? 512 : 256;
        hasTable = (mode & 0x06) != 0;
        offset = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864ab572u) {
        psf2 = true;
        offset = le32(d, 8);
        hasTable = (le32(d, 12) & 1) != 0;
        count = le32(d, 16);
        glyphSize = le32(d, 20);
        if (le32(d, 24) != 8 || le32(d, 28) != 8) return false;
    } else {
        return false;
    }
    if (glyphSize != 8 || count < 256 || count > 65536 || offset + count * glyphSize > d.size()) return false;
    font.glyphs.resize(count);
    for (size_t g = 0; g < count; ++g) std::memcpy(font.glyphs[g].data(), d.data() + offset + g * 8, 8);
    if (!hasTable) return true;

    font.unicode.assign(count, {});
    size_t at = offset + count * glyphSize;
    for (size_t g = 0; g < count && at < d.size(); ++g) {
        bool inSequence = false;
        if (!psf2) {
            while (at + 1 < d.size()) {
                const uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
                at += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) inSequence = true;
                else if (!inSequence) font.unicode[g].push_back(v);
            }
        } else {
            while (at < d.size()) {
                const auto lead = static_cast<uint8_t>(d[at]);
                if (lead == 0xFF) {
                    ++at;
                    break;
                }
                if (lead == 0xFE) {
                    inSequence = true;
                    ++at;
                    continue;
                }
                size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
                for (size_t i = 1; i < length && at + i < d.size(); ++i) {
                    c = (c << 6) | (static_cast<uint8_t>(d[at + i]) & 0x3F);
                }
                at += length;
                if (!inSequence) font.unicode[g].push_back(c);
            }
        }
    }
    return true;
}

std::vector<std::string> candidateFonts() {
    static const char* const kDirectories[] = {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts",
                                               "/usr/lib/kbd/consolefonts"};
    // The PC's own 8-line font first, then the widest coverage of code page 437.
    static const char* const kPreferred[] = {"default8x8.psfu.gz", "default8x8.psf.gz", "Uni2-VGA8.psf.gz",
                                             "FullGreek-VGA8.psf.gz", "Lat2-VGA8.psf.gz", "Lat15-VGA8.psf.gz"};
    std::vector<std::string> paths;
    for (const char* directory : kDirectories) {
        for (const char* name : kPreferred) paths.push_back(std::string(directory) + "/" + name);
        if (DIR* dir = opendir(directory)) {
            std::vector<std::string> others;
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.find("VGA8.") != std::string::npos || name.find("8x8") != std::string::npos) {
                    others.push_back(std::string(directory) + "/" + name);
                }
            }
            closedir(dir);
            std::sort(others.begin(), others.end());
            paths.insert(paths.end(), others.begin(), others.end());
        }
    }
    std::vector<std::string> unique;
    for (const std::string& p : paths) {
        if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
    }
    return unique;
}

// primaryOnly: the character must be the glyph's own (first listed), not one the
// font merely approximates with it (fonts draw double box lines as single ones).
int glyphFor(const Font& font, uint8_t code, bool primaryOnly) {
    if (font.unicode.empty()) return code;
    const char32_t wanted = cp437ToUnicode(code);
    for (size_t g = 0; g < font.unicode.size(); ++g) {
        const auto& list = font.unicode[g];
        for (size_t i = 0; i < list.size() && (!primaryOnly || i == 0); ++i) {
            if (list[i] == wanted) return static_cast<int>(g);
        }
    }
    return -1;
}

}  // namespace

std::array<FontGlyph, 256> loadConsoleFont(const std::vector<std::string>& fontPaths) {
    std::array<Glyph, 256> table{};
    std::array<bool, 256> found{};
    found[0] = found[32] = found[255] = true;  // blanks
    std::vector<Font> fonts;
    for (const std::string& path : fontPaths) {
        Font font;
        if (parseFont(readGzip(path), font)) fonts.push_back(std::move(font));
    }
    for (const bool primaryOnly : {true, false}) {
        for (const Font& font : fonts) {
            for (int code = 0; code < 256; ++code) {
                if (found[code]) continue;
                const int g = glyphFor(font, static_cast<uint8_t>(code), primaryOnly);
                if (g < 0) continue;
                table[code] = font.glyphs[static_cast<size_t>(g)];
                found[code] = true;
            }
        }
    }
    for (const BuiltIn& b : kBuiltIn) {
        const auto upper = static_cast<uint8_t>(b.character);
        if (!found[upper]) {
            table[upper] = b.rows;
            found[upper] = true;
        }
        if (upper >= 'A' && upper <= 'Z' && !found[upper + 32]) {
            table[upper + 32] = b.rows;
            found[upper + 32] = true;
        }
    }
    if (!found[219]) table[219].fill(0xFF);
    return table;
}

const std::array<uint8_t, 8>& consoleFontGlyph(uint8_t character) {
    static const std::array<Glyph, 256> font = loadConsoleFont(candidateFonts());
    return font[character];
}

}  // namespace kestron::platform
