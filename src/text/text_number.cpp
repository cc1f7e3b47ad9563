/*
 * Scans the number at the start of a text by hand, so exponents, hexadecimal forms and words such
 * as "inf" are not taken as numbers.
 */
#include "text/text_number.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace kestron {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // strtod sees just the scanned span: "12e3" gives 12, not 12000.
    return std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
}

int64_t numberValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    uint64_t whole = 0;
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before the multiplication, which could otherwise overflow; once at limit, whole
        // stays there whatever digits follow.
        whole = whole > (limit - digit) / 10 ? limit : whole * 10 + digit;
    }
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i < text.size() && isDigit(text[i])) {
            anyDigit = true;
            int first = text[i] - '0';
            bool restNonZero = false;
            for (++i; i < text.size() && isDigit(text[i]); ++i)
                if (text[i] != '0') restNonZero = true;
            // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 2.501 gives 3 because
            // a later digit is not zero.
            roundUp = first > 5 || (first == 5 && (restNonZero || (whole & 1) != 0));
        }
    }
    if (!anyDigit) return 0;
    if (roundUp && whole < limit) ++whole;
    // whole is at most INT64_MAX, so neither the conversion nor the negation can overflow; the
    // lowest result is -INT64_MAX.
    int64_t value = static_cast<int64_t>(whole);
    return negative ? -value : value;
}

int toInt(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace kestron
