#include "platform/telnet.h"

namespace kestron::platform {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
void say(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

// Every request is refused; a request to switch off is confirmed only while the
// door has not said so already, so two sides never loop on each other.
void negotiate(TelnetState& s, uint8_t verb, uint8_t option, std::string& replies) {
    if (!s.answers) return;
    switch (verb) {
    case kDo:
    case kDont:
        if (verb == kDo || !s.oursOff[option]) say(replies, kWont, option);
        s.oursOff[option] = true;
        break;
    case kWill:
    case kWont:
        if (verb == kWill || !s.theirsOff[option]) say(replies, kDont, option);
        s.theirsOff[option] = true;
        break;
    default: break;
    }
}

void takeData(TelnetState& s, uint8_t byte, std::string& data) {
    // CR NUL and CR LF are how telnet sends Enter: one CR for the door.
    if (s.afterCr && (byte == 0 || byte == '\n')) {
        s.afterCr = false;
        return;
    }
    s.afterCr = byte == '\r';
    data += static_cast<char>(byte);
}

}  // namespace

void telnetReceive(TelnetState& s, std::string_view raw, std::string& data, std::string& replies) {
    using Phase = TelnetState::Phase;
    for (char c : raw) {
        const uint8_t byte = static_cast<uint8_t>(c);
        if (s.phase == Phase::SubCommand) {
            if (byte == kSe) {
                s.phase = Phase::Data;
                continue;
            }
            if (byte == kIac) {
                s.phase = Phase::Sub;  // an escaped 255 inside the subnegotiation
                continue;
            }
            s.phase = Phase::Command;  // no SE: the subnegotiation ends before this command
        } else if (s.phase == Phase::Sub && s.subLength >= kTelnetSubLimit) {
            s.phase = Phase::Data;  // never closed: given up, and this byte is data again
        }
        switch (s.phase) {
        case Phase::Data:
            if (byte == kIac) s.phase = Phase::Command;
            else takeData(s, byte, data);
            break;
        case Phase::Command:
            if (byte == kIac) {
                takeData(s, byte, data);
                s.phase = Phase::Data;
            } else if (byte >= kWill && byte <= kDont) {
                s.verb = byte;
                s.phase = Phase::Option;
            } else if (byte == kSb) {
                s.phase = Phase::Sub;
                s.subLength = 0;
            } else {
                s.phase = Phase::Data;  // NOP, GA, AYT and the rest: nothing for the game
            }
            break;
        case Phase::Option:
            negotiate(s, s.verb, byte, replies);
            s.phase = Phase::Data;
            break;
        case Phase::Sub:
            ++s.subLength;
            if (byte == kIac) s.phase = Phase::SubCommand;
            break;
        case Phase::SubCommand: break;  // taken before the switch
        }
    }
}

std::string telnetEscape(std::string_view data) {
    std::string out;
    out.reserve(data.size() + 8);
    for (char c : data) {
        out += c;
        if (static_cast<uint8_t>(c) == kIac) out += c;
    }
    return out;
}

}  // namespace kestron::platform
