// The door's name and version, as the title screen and --version show them.
#pragma once

namespace kestron {

inline constexpr const char* kDoorTitle = "KESTRON Dice";
inline constexpr const char* kDoorVersion = "4.2";
inline constexpr const char* kDoorVersionDate = "12/30/93";

}  // namespace kestron
