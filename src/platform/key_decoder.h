// Turns the bytes a terminal sends for its keys into the PC's keys: one byte for
// a plain key, NUL + scan code for the function, cursor and Alt keys.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestron::platform {

using KeySequences = std::vector<std::pair<std::string, std::string>>;  // bytes -> key

// The terminfo entries of TERM (when known) followed by the common xterm/linux forms.
KeySequences terminalKeySequences(bool useTerminfo);

// Decodes the key at the start of input. Returns the bytes it takes; 0 when the
// bytes so far may still grow into a longer sequence and complete is false.
// key is "" for a recognised sequence of a key the door has no use for.
size_t decodeKey(std::string_view input, bool complete, const KeySequences& sequences,
                 std::string& key);

}  // namespace kestron::platform
