// The control bytes that keys and text files carry, named once for every
// layer: the PC keyboard's keys, DOS line ends and the end-of-file mark.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint8_t kCtrlC = 0x03;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kLf = 0x0a;
inline constexpr uint8_t kCr = 0x0d;
inline constexpr uint8_t kCtrlZ = 0x1a;  // ends a DOS text file
inline constexpr uint8_t kEsc = 0x1b;
inline constexpr uint8_t kBlank = 0x20;
inline constexpr uint8_t kDelete = 0x7f;

}  // namespace platform
