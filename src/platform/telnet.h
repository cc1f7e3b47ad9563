// Telnet on a socket line: the caller's commands taken out of the input, the
// answers to the caller's requests, and data byte 255 doubled on the way out.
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
    // False: the caller's requests get no answer (the line is not the caller's
    // telnet connection, only telnet may still arrive on it).
    bool answers = true;
    // Options already said to be off, so that a DONT or WONT is confirmed once. The
    // session's options were negotiated by the BBS; the door agrees to none.
    std::array<bool, 256> oursOff{};    // WONT sent
    std::array<bool, 256> theirsOff{};  // DONT sent
};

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
