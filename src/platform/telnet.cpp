#include "platform/telnet.h"

namespace kestron::platform {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
constexpr uint8_t kOff = 0, kOn = 1, kAsked = 2;

bool weSupport(uint8_t option) {
    return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}
bool theySupport(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

void say(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

// Answers only when the state changes, so two sides never loop on each other.
void negotiate(TelnetState& s, uint8_t verb, uint8_t option, std::string& replies) {
    switch (verb) {
    case kDo:
        if (!weSupport(option)) {
            say(replies, kWont, option);
        } else {
            if (s.ours[option] == kOff) say(replies, kWill, option);
            s.ours[option] = kOn;
        }
        break;
    case kDont:
        if (s.ours[option] == kOn) say(replies, kWont, option);
        s.ours[option] = kOff;
        break;
    case kWill:
        if (!theySupport(option)) {
            say(replies, kDont, option);
        } else {
            if (s.theirs[option] == kOff) say(replies, kDo, option);
            s.theirs[option] = kOn;
        }
        break;
    case kWont:
        if (s.theirs[option] == kOn) say(replies, kDont, option);
        s.theirs[option] = kOff;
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

std::string telnetOpening(TelnetState& s) {
    std::string out;
    for (uint8_t option : {kBinary, kSuppressGoAhead, kEcho}) {
        say(out, kWill, option);
        s.ours[option] = kAsked;
    }
    for (uint8_t option : {kBinary, kSuppressGoAhead}) {
        say(out, kDo, option);
        s.theirs[option] = kAsked;
    }
    return out;
}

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
