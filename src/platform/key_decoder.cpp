#include "platform/key_decoder.h"

#include <term.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace kestron::platform {

namespace {

std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// PC scan codes of the letter keys, a..z.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct Named {
    const char* capability;
    int scan;
};

constexpr Named kTerminfoKeys[] = {
    {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},  {"kf6", 64},
    {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kcuu1", 72}, {"kcud1", 80},
    {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},  {"kpp", 73},   {"knp", 81},
    {"kich1", 82}, {"kdch1", 83},
};

struct Fixed {
    const char* bytes;
    int scan;
};

constexpr Fixed kCommonKeys[] = {
    {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62}, {"\x1b[15~", 63},
    {"\x1b[17~", 64}, {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68},
    {"\x1b[[A", 59},  {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},  {"\x1b[[E", 63},
    {"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},
    {"\x1bOA", 72},   {"\x1bOB", 80},   {"\x1bOC", 77},   {"\x1bOD", 75},
    {"\x1b[H", 71},   {"\x1bOH", 71},   {"\x1b[1~", 71},  {"\x1b[7~", 71},
    {"\x1b[F", 79},   {"\x1bOF", 79},   {"\x1b[4~", 79},  {"\x1b[8~", 79},
    {"\x1b[5~", 73},  {"\x1b[6~", 81},  {"\x1b[2~", 82},  {"\x1b[3~", 83},
};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A UTF-8 character from the terminal becomes its CP437 byte (or nothing).
size_t decodeUtf8(std::string_view input, bool complete, std::string& key) {
    const auto lead = static_cast<unsigned char>(input[0]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) {  // a stray continuation byte
        key.clear();
        return 1;
    }
    if (input.size() < length) {
        if (!complete) return 0;
        key.clear();
        return input.size();
    }
    char32_t c = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(input[i]);
        if ((next & 0xC0) != 0x80) {
            key.clear();
            return i;
        }
        c = (c << 6) | (next & 0x3F);
    }
    const int code = unicodeToCp437(c);
    key = code >= 0 ? std::string(1, static_cast<char>(code)) : std::string();
    return length;
}

}  // namespace

KeySequences terminalKeySequences(bool useTerminfo) {
    KeySequences table;
    if (useTerminfo) {
        int status = 0;
        if (cur_term != nullptr || setupterm(nullptr, STDOUT_FILENO, &status) == 0) {
            for (const Named& named : kTerminfoKeys) {
                const char* value = tigetstr(named.capability);
                if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
                if (value[0] != '\x1b' || value[1] == '\0') continue;
                table.emplace_back(value, extended(named.scan));
            }
        }
    }
    for (const Fixed& fixed : kCommonKeys) table.emplace_back(fixed.bytes, extended(fixed.scan));
    return table;
}

size_t decodeKey(std::string_view input, bool complete, const KeySequences& sequences,
                 std::string& key) {
    key.clear();
    if (input.empty()) return 0;
    const auto first = static_cast<unsigned char>(input[0]);
    if (first == 127) {  // the terminal's Backspace is the PC's BS
        key = '\b';
        return 1;
    }
    if (first >= 0x80) return decodeUtf8(input, complete, key);
    if (first != 0x1b) {
        key = std::string(1, static_cast<char>(first));
        return 1;
    }

    size_t best = 0;
    bool mayGrow = false;
    for (const auto& [bytes, mapped] : sequences) {
        if (startsWith(input, bytes)) {
            if (bytes.size() > best) {
                best = bytes.size();
                key = mapped;
            }
        } else if (startsWith(bytes, input)) {
            mayGrow = true;
        }
    }
    if (best > 0 && !(mayGrow && !complete)) return best;
    if (input.size() == 1) {
        if (!complete) return 0;
        key = '\x1b';
        return 1;
    }
    const char second = input[1];
    if (second == '[') {
        // Another control sequence (Ctrl/Shift variants, mouse, ...): parameters,
        // intermediates, then a final byte. The whole sequence is dropped.
        for (size_t i = 2; i < input.size(); ++i) {
            const auto c = static_cast<unsigned char>(input[i]);
            if (c >= 0x40 && c <= 0x7e && !(i == 2 && c == '[')) {
                key.clear();
                return i + 1;
            }
            if (c < 0x20 || c > 0x7e) break;
        }
        if (!complete) return 0;
        key = '\x1b';  // ESC then [ typed by hand
        return 1;
    }
    if (second == 'O') {
        if (input.size() >= 3) {
            key.clear();
            return 3;
        }
        if (!complete) return 0;
    }
    // ASCII letters only, whatever the locale: the table has 26 entries.
    const char letter = (second >= 'A' && second <= 'Z') ? static_cast<char>(second - 'A' + 'a') : second;
    if (letter >= 'a' && letter <= 'z') {
        key = extended(kLetterScan[letter - 'a']);
        return 2;
    }
    key = '\x1b';
    return 1;
}

}  // namespace kestron::platform
