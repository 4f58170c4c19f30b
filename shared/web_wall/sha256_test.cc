/*
 * Runs fixed inputs through Sha256, Hex and Base64 and compares the text that comes out with known
 * answers, one table of cases to each test.
 */
#include "shared/web_wall/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace web_wall {
namespace {

struct DigestCase {
  std::string input;
  const char* hex;
};

// Lengths on each side of the padding's one-block and two-block forms
// (55, 56, 63, 64 bytes) and of several whole blocks.
TEST(Sha256, GivesTheStandardDigests) {
  // Padding adds one marker byte and an eight-byte length, so 55 bytes just fill a 64-byte block
  // (55 + 1 + 8) and 56 need a second; 119 just fill two (119 + 9 = 128).
  const DigestCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const DigestCase& c : cases) {
    EXPECT_EQ(Hex(Sha256(c.input)), c.hex) << c.input.size() << " bytes";
  }
}

// One byte left over gives two characters and "==", two give three and "=". The last row has bytes
// above 0x7f, which must not be sign-extended.
TEST(Base64, PadsEachLengthOfTheLastGroup) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64(in), out) << in;
}

}  // namespace
}  // namespace web_wall
