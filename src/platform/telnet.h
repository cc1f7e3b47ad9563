// Telnet on a socket line: the door's option requests, the caller's commands
// taken out of the input, and data byte 255 doubled on the way out.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestron::platform {

struct TelnetState {
    enum class Phase : uint8_t { Data, Command, Option, Sub, SubCommand };
    Phase phase = Phase::Data;
    uint8_t verb = 0;        // WILL, WONT, DO or DONT waiting for its option byte
    uint16_t subLength = 0;  // bytes of the subnegotiation in progress
    bool afterCr = false;    // a CR was the last data byte: a NUL or LF after it is dropped
    // Per option: 0 off, 1 on, 2 asked for and not yet answered.
    std::array<uint8_t, 256> ours{};    // options the door performs (WILL)
    std::array<uint8_t, 256> theirs{};  // options the caller's side performs (DO)
};

// What the door asks for at the start: binary both ways, suppress-go-ahead both
// ways, and the door echoes.
std::string telnetOpening(TelnetState& state);

// Takes raw bytes from the caller: data bytes are appended to data, the answers
// the door owes to the caller's negotiation to replies. A subnegotiation ends at
// IAC SE, at an IAC followed by another command (that command is then taken), or
// after kTelnetSubLimit bytes: a client that never closes one cannot swallow the
// caller's keys, and the bytes past the limit are data again.
constexpr uint16_t kTelnetSubLimit = 512;
void telnetReceive(TelnetState& state, std::string_view raw, std::string& data,
                   std::string& replies);

// The door's data as telnet sends it: every byte 255 doubled.
std::string telnetEscape(std::string_view data);

}  // namespace kestron::platform
