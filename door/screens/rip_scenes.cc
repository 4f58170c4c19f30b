#include "door/screens/rip_scenes.h"

#include <span>
#include <string_view>

namespace screens {
namespace {

// The opening scene: the title down the left edge, the black field the wall
// entries are written into, and the buttons "Say Something" (host command
// "Y") and "BUG-OUT" ("N").
constexpr std::string_view kWallScene[] = {
    // The escape byte is a literal of its own so that the "0000" after it
    // is not read as more hex digits.
    "!|1K|*|1\x1b"
    "0000$SBAROFF$|*|W00|=00000001|c0D|Y0A010400",
    // The title's ten fill points lie inside the letters S, c, i (dot and
    // stem), r, v, L, e (eye and stroke) and t as a RIPscrip terminal draws
    // them; a point outside a letter would flood the screen around it.
    "!|@0R1DScrivLet|S050D|F1K6U0D|F1Y5Z0D|F1E4L0D|F1Q4L0D",
    "!|F1X550D|F1O460D|F1V2F0D|F1V230D|F1W1N0D|F2C2W0D|S0107",
    "!|B2T1KHR7S|S0100|B391VH97J|c0F|S010F|p04397J3H7EH07EH97J",
    "!|c08|S0108|p04397J3H7D3I21391V|p04H97JGZ7DGZ20H91V|c0F",
    "!|S010F|p04391V3K21GY21H91V|c0D|R0F00HS8M|R2S1JHS7S",
    "!|L9100AK0U|LAK0U9G1J|L9B7SAA87|LAA878W8M",
    "!|s0000003L1U100O0004|F4L140D|s0000003L1U100O0001|FC80K0D",
    "!|FC8820D|c0E|Y0A000300|@5A05     Get Unreal|RCI19CN1E",
    "!|1B00000201DY030F000F080700000407000000|Y02000400",
    "!|1U4G0P73192H00<>Say Something<>Y",
    "!|1UCX0PFK192600<>BUG-OUT<>N|Y02000500",
    "!|#|#|#",
};

// "What's the word?" with the input field (kRipInputField); it leaves
// colour 15 and font 2, size 5 current for the line input, which draws
// from slot 2: x 92, y 140.
constexpr std::string_view kInputScene[] = {
    "!|1K|*|w0010271610|W00|c08|=00000001|R0U0ZGY7D|R1937GJ55",
    "!|L8C0Z9V1T|L9V1T8H37|L8M559V5Z|L9V5Z8H6Y|L8H6Y917D",
    "!|L4G0Z6E23|L6E235A32|L5F554Q5K|L4Q5K6469|L64695A7D",
    "!|LD70ZE61Y|LE61YD22I|LD22IDM37|LDH55EB64|LEB64D27D",
    "!|L6E235537|s0000003L1U100O0001|F2N2308|s0000003L1U100O0004",
    "!|F7S2808|F7N6908|s0000003L1U100O000E|FBT2D08|FAZ5Z08",
    "!|s0000003L1U100O000D|FF52308|R233RFP4B|s0000003L1U100O000A",
    "!|F1T3R08|c0F|R1937GJ55|c0E|Y0A000100|@1J1YWhat's the word?",
    "!|Y02000500|1B0000020PHS030F000F080000000407000000",
    "!|1U1E19GJ1O0000<><>|c0A|Y02000400",
    "!|1U1Y3RFU4G0000<><>|c0E",
    "!|c0F|Y02000500|@1Y3W>|#|#|#",
};

// The anonymity question, drawn over whatever the screen shows: "Use Name"
// sends "N", "Post Anonymously" sends "Y".
constexpr std::string_view kAnonymousScene[] = {
    "!|1K|1B00000201EU030F000F080700060407000000|Y02000400",
    "!|1U5P6O8M6Y0000<>Use Name<>N|1U9G6OCD6Y0000<>Post Anonymously<>Y|Y02000500|c0E",
    "!|P095A6T506E506O3C6O3H6T3C6Y506Y50785078|S090E|F466T0E",
    "!|1B0000020PIO030F000F080700000407000000|1U6E5PBO6E0000<>Choose or Die<>|#|#|#",
};

void SendScene(terminal::CallerScreen& screen, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) screen.SendLine(line);
}

}  // namespace

void DrawRipWallScene(terminal::CallerScreen& screen) { SendScene(screen, kWallScene); }

void DrawRipInputScene(terminal::CallerScreen& screen) { SendScene(screen, kInputScene); }

void DrawRipAnonymousScene(terminal::CallerScreen& screen) { SendScene(screen, kAnonymousScene); }

}  // namespace screens
