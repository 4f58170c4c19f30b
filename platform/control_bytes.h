// The control bytes that keys and text files carry, named once for every
// layer: the PC keyboard's keys, DOS line ends and the end-of-file mark;
// and the scan codes that follow a 0 byte for the keys with no character.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint8_t kCtrlC = 0x03;
inline constexpr uint8_t kBell = 0x07;  // the terminal beeps
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kLf = 0x0a;
inline constexpr uint8_t kCr = 0x0d;
inline constexpr uint8_t kCtrlZ = 0x1a;  // ends a DOS text file
inline constexpr uint8_t kEsc = 0x1b;
inline constexpr uint8_t kBlank = 0x20;
inline constexpr uint8_t kDelete = 0x7f;

// The PC keyboard's scan codes for its cursor and function keys. Unscoped,
// so that a key byte compares with them as it is.
enum ScanCode : uint8_t {
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kKeypadCentre = 76,  // keypad 5 with Num Lock off
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDeleteKey = 83,  // the Delete key, not the DEL byte kDelete
  kF11 = 133,
  kF12 = 134,
};

}  // namespace platform
