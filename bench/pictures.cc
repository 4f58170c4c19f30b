// picture_bytes: each fixed picture's byte count and its time on a
// 9600 bit/s line (10 bits a byte) beside its target, as the programs send
// it, and how long the build's encoding of it takes.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "config_tool/menu_picture.h"
#include "config_tool/menu_screen.h"
#include "door/screens/ansi_pictures.h"
#include "door/screens/ansi_screens.h"
#include "platform/fake/fake_platform.h"

namespace {

std::size_t BytesSent(const std::function<void(terminal::PortDriver&)>& draw) {
  platform::fake::FakePlatform fake;
  terminal::PortDriver port{fake.screen, fake.keyboard, fake.clock, fake.channels};
  draw(port);
  return fake.screen.written.size();
}

double EncodingMs(const terminal::FixedPicture& picture) {
  auto start = std::chrono::steady_clock::now();
  std::string bytes = terminal::EncodePicture(picture.picture, picture.options);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  std::vector<terminal::FixedPicture> designs = screens::AnsiPictures();
  designs.push_back(config_tool::MenuPicture());
  struct Row {
    const char* name;
    std::size_t target;
    std::function<void(terminal::PortDriver&)> draw;
  };
  const Row rows[] = {
      {"wall frame", 1330, [](auto& p) { screens::DrawAnsiWallFrame(p, true, 0); }},
      {"wall frame (blue)", 990, [](auto& p) { screens::DrawAnsiWallFrameNorm(p, true, 0); }},
      {"input screen", 620, [](auto& p) { screens::DrawAnsiInputScreen(p, true, 0); }},
      {"input screen (blue)", 545, [](auto& p) { screens::DrawAnsiInputScreenNorm(p, true, 0); }},
      {"configuration menu", 3400, [](auto& p) { config_tool::DrawMenuScreen(p); }},
  };
  std::printf("%-20s %6s %9s %7s %9s  %s\n", "picture", "bytes", "at 9600", "target", "at 9600",
              "encoding (build time)");
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    std::size_t bytes = BytesSent(row.draw);
    std::printf("%-20s %6zu %6.0f ms %7zu %6.0f ms  %6.1f ms %s\n", row.name, bytes,
                static_cast<double>(bytes) * 10 / 9.6, row.target,
                static_cast<double>(row.target) * 10 / 9.6, EncodingMs(designs[i]),
                bytes <= row.target ? "" : "OVER TARGET");
  }
  return 0;
}
