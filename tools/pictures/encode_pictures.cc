// encode_pictures: run by the build. Encodes every fixed picture of the two
// programs and writes a header with their bytes as string constants
// (pictures::k<name>Bytes), so that the programs never run the encoder. The
// pictures are those of the descriptions the build links in (see
// pictures::Described).
//
//   encode_pictures <header to write>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shared/pictures/picture.h"

namespace {

// A C++ string literal of `bytes`, in lines of modest length; every byte
// outside printable ASCII as a three-digit octal escape (which, unlike a
// hexadecimal one, cannot run into the next character).
std::string Literal(const std::string& bytes) {
  std::string out = "    \"";
  int column = 0;
  for (unsigned char c : bytes) {
    if (column >= 72) {
      out += "\"\n    \"";
      column = 0;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      column += 2;
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      column += 1;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
      column += 4;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: encode_pictures <header to write>\n");
    return 2;
  }
  std::string header =
      "// Written by tools/pictures/encode_pictures from the pictures' descriptions; do not edit.\n"
      "#pragma once\n\n#include <string_view>\n\nnamespace pictures {\n";
  for (const pictures::FixedPicture& picture : pictures::DescribedPictures()) {
    std::string bytes = pictures::EncodePicture(picture.picture, picture.options);
    header += "\n// " + std::to_string(bytes.size()) + " bytes\n";
    header += "inline constexpr std::string_view k" + std::string(picture.name) + "Bytes =\n";
    header += Literal(bytes) + ";\n";
  }
  header += "\n}  // namespace pictures\n";
  std::string path = argv[1];
  std::string temporary = path + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << header;
    if (!file.flush()) {
      std::perror(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
