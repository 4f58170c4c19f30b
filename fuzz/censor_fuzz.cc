// Cleaning and censoring of arbitrary lines with arbitrary word lists: no
// crash, no endless passes, and a result of at most 255 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/wall/censor.h"
#include "door/wall/posting_dialogue.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first byte splits the input: that many bytes (up to 255) are the
  // typed line, the rest is the word list file.
  if (size == 0) return 0;
  std::size_t lineLength = data[0];
  const char* rest = reinterpret_cast<const char*>(data + 1);
  std::size_t restSize = size - 1;
  if (lineLength > restSize) lineLength = restSize;
  std::string typed(rest, lineLength);
  std::string list(rest + lineLength, restSize - lineLength);

  std::optional<text::LineString> cleaned = wall::CleanText(typed);
  if (cleaned && cleaned->size() > wall::kCleanedLength) std::abort();

  platform::fake::MemFiles files;
  files.Put("BadWords.txt", list);
  // Censor both the cleaned line and the whole typed line, which may hold
  // any byte and be longer than a cleaned one.
  for (const std::string& text : {cleaned ? cleaned->str() : std::string(), typed}) {
    auto censored = wall::CensorLine(files, text);
    if (!censored.ok() || censored->size() > text::LineString::kCapacity) std::abort();
  }
  return 0;
}
