// picture_bytes: each fixed picture's byte count and its time on a
// 9600 bit/s line (10 bits a byte) beside its target, as the programs send
// it, and how long the build's encoding of it takes.
//
//   picture_bytes            the table
//   picture_bytes --layers   also tries every drawing order of each
//                            picture's main colours (minutes) and prints
//                            the cheapest, for the pictures' descriptions
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config_tool/menu_screen.h"
#include "config_tool/pictures/menu_picture.h"
#include "door/screens/ansi_screens.h"
#include "door/screens/pictures/ansi_pictures.h"
#include "platform/fake/fake_platform.h"

namespace {

// The bytes a picture puts on the local console of a local session, the
// same as a caller gets.
std::size_t BytesSent(const std::function<void(terminal::CallerScreen&)>& draw) {
  platform::fake::FakePlatform fake;
  terminal::LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  terminal::PortDriver port{local, fake.channels};
  terminal::CallerScreen screen{local, port, true, true};
  draw(screen);
  return fake.screen.written.size();
}

double EncodingMs(const pictures::FixedPicture& picture) {
  auto start = std::chrono::steady_clock::now();
  std::string bytes = pictures::EncodePicture(picture.picture, picture.options);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The colours of the picture's cells, spaces by their background; only
// colours of at least 16 cells other than black spaces, the six largest.
std::vector<pictures::Colour> MainColours(const pictures::Picture& picture) {
  std::vector<std::pair<int, pictures::Colour>> counted;
  for (int row = 1; row <= pictures::Picture::kRows; ++row) {
    for (int col = 1; col <= pictures::Picture::kCols; ++col) {
      const pictures::Picture::Cell& cell = picture.At(row, col);
      if (cell.glyph == 0 || (cell.glyph == ' ' && cell.colour.bg == 0)) continue;
      pictures::Colour colour =
          cell.glyph == ' ' ? pictures::OnBackground(cell.colour.bg) : cell.colour;
      auto it = std::find_if(counted.begin(), counted.end(),
                             [&](const auto& c) { return c.second == colour; });
      if (it == counted.end()) {
        counted.push_back({1, colour});
      } else {
        ++it->first;
      }
    }
  }
  std::sort(counted.begin(), counted.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<pictures::Colour> colours;
  for (const auto& [count, colour] : counted) {
    if (count >= 16 && colours.size() < 6) colours.push_back(colour);
  }
  return colours;
}

std::string Describe(const std::vector<std::vector<pictures::Colour>>& layers) {
  std::string out;
  for (const auto& layer : layers) {
    out += "{";
    for (const pictures::Colour& c : layer) {
      out +=
          "(fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg) + (c.bold ? " bold)" : ")");
    }
    out += "}";
  }
  return out;
}

// Every ordered split of the main colours into layers (the rest last).
void FindLayers(const pictures::FixedPicture& design) {
  std::vector<pictures::Colour> colours = MainColours(design.picture);
  const std::size_t n = colours.size();
  pictures::EncodeOptions options = design.options;
  std::size_t best = pictures::EncodePicture(design.picture, options).size();
  std::string bestLayers = Describe(options.layers) + " (as described)";
  std::vector<std::size_t> layerOf(n, 0);
  for (std::size_t layers = 1; layers <= n; ++layers) {
    std::function<void(std::size_t)> assign = [&](std::size_t i) {
      if (i == n) {
        options.layers.assign(layers, {});
        for (std::size_t k = 0; k < n; ++k) options.layers[layerOf[k]].push_back(colours[k]);
        for (const auto& layer : options.layers) {
          if (layer.empty()) return;
        }
        std::size_t bytes = pictures::EncodePicture(design.picture, options).size();
        if (bytes < best) {
          best = bytes;
          bestLayers = Describe(options.layers);
        }
        return;
      }
      for (std::size_t l = 0; l < layers; ++l) {
        layerOf[i] = l;
        assign(i + 1);
      }
    };
    assign(0);
  }
  std::printf("%-16s %6zu bytes with layers %s\n", std::string(design.name).c_str(), best,
              bestLayers.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<pictures::FixedPicture> designs = screens::AnsiPictures();
  designs.push_back(config_tool::MenuPicture());
  struct Row {
    const char* name;
    std::size_t target;
    std::function<void(terminal::CallerScreen&)> draw;
  };
  const Row rows[] = {
      {"wall frame", 1330, screens::DrawAnsiWallFrame},
      {"wall frame (blue)", 990, screens::DrawAnsiWallFrameNorm},
      {"input screen", 620, screens::DrawAnsiInputScreen},
      {"input screen (blue)", 545, screens::DrawAnsiInputScreenNorm},
      {"configuration menu", 3400, [](auto& s) { config_tool::DrawMenuScreen(s.local()); }},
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
  if (argc > 1 && std::string(argv[1]) == "--layers") {
    for (const pictures::FixedPicture& design : designs) FindLayers(design);
  }
  return 0;
}
