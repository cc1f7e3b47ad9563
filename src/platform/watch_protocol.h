// The messages between a door that offers its console and a `kestron watch`
// process, over the node's Unix-domain socket. Each message is a type byte, a
// 32-bit little-endian payload length and the payload.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestron::platform {

enum class WatchMessage : char {
    // watcher -> door
    Hello = 'H',      // "watch" to attach, "list" for the description only
    Key = 'K',        // one PC key as the keyboard decodes it (byte, or NUL + scan code)
    ShellDone = 'D',  // the shell asked for by RunShell has ended
    // door -> watcher
    Info = 'I',       // "name=value" lines: node, caller, game, left, keyboard
    Cells = 'C',      // runs: u16 first cell, u16 count, count x u16 cells (char | attr << 8)
    Cursor = 'U',     // u8 row, u8 column (0-based), u8 visible
    Bell = 'B',
    RunShell = 'S',   // F5: the watcher holding the keyboard runs the sysop's shell
    Refused = 'R',    // a text for the watcher, then the door closes the connection
};

// Above this a peer is taken as broken and dropped.
constexpr uint32_t kWatchMaxPayload = 1u << 20;

inline std::string watchFrame(WatchMessage type, std::string_view payload = {}) {
    std::string frame(1, static_cast<char>(type));
    const auto length = static_cast<uint32_t>(payload.size());
    for (int k = 0; k < 4; ++k) frame += static_cast<char>((length >> (8 * k)) & 0xFF);
    frame += payload;
    return frame;
}

struct WatchFrame {
    WatchMessage type;
    std::string payload;
};

// Takes one whole frame off the front of buffer. Nothing when the frame is not
// complete yet; broken set when the length is beyond reason.
inline std::optional<WatchFrame> takeWatchFrame(std::string& buffer, bool& broken) {
    broken = false;
    if (buffer.size() < 5) return std::nullopt;
    uint32_t length = 0;
    for (int k = 3; k >= 0; --k) length = (length << 8) | static_cast<unsigned char>(buffer[1 + k]);
    if (length > kWatchMaxPayload) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() < 5 + static_cast<size_t>(length)) return std::nullopt;
    WatchFrame frame{static_cast<WatchMessage>(buffer[0]), buffer.substr(5, length)};
    buffer.erase(0, 5 + static_cast<size_t>(length));
    return frame;
}

inline void putU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline unsigned getU16(std::string_view in, size_t at) {
    return static_cast<unsigned char>(in[at]) | static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8;
}

// The node's socket in the door's directory: <directory>/.kestron/node<N>.sock.
constexpr const char* kWatchDirectory = ".kestron";
inline std::string watchSocketName(int node) { return "node" + std::to_string(node) + ".sock"; }

}  // namespace kestron::platform
