// The configuration tool on the fake platform with any keys, over any
// existing configuration file (under any case form of its name). After
// each run: the exit code is one the tool documents; after a Q the file
// holds the three values as the door reads them back, each one typed (a
// folder without control bytes, a colour from 1 to 15) or the one the file
// held, and nothing else; after any other end the file is as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "config_tool/config_editor.h"
#include "platform/fake/fake_platform.h"
#include "shared/config_file/config_file.h"
#include "shared/terminal/printable_text.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  platform::fake::FakePlatform fake;
  const char* const kNames[] = {"Scrivlet.cfg", "SCRIVLET.CFG", "scrivlet.cfg"};
  if (in.ConsumeBool()) fake.files.Put(in.PickValueInArray(kNames), in.ConsumeRandomLengthString());
  fake.keyboard.Type(in.ConsumeRemainingBytesAsString());
  const std::optional<std::string> before = fake.files.Contents(config_file::kWrittenName);
  // What the tool starts from: the file's values, as the door reads them.
  std::optional<config_file::Configuration> found;
  if (before) {
    platform::fake::MemFiles copy;
    copy.Put(config_file::kWrittenName, *before);
    auto read = config_file::ReadConfiguration(copy);
    if (read.ok()) found = *read;
  }

  int exitCode = config_tool::RunConfigEditor(fake.platform);
  Check(exitCode == 0 || exitCode == 106 || exitCode == 255);
  std::optional<std::string> after = fake.files.Contents(config_file::kWrittenName);
  if (exitCode != 0) {
    Check(after == before);
    return 0;
  }

  Check(after.has_value());
  auto read = config_file::ReadConfiguration(fake.files);
  Check(read.ok() && read->has_value());
  const config_file::Configuration& config = **read;
  if (!found || config.doorSysDir != found->doorSysDir) {
    for (std::size_t i = 0; i < config.doorSysDir.size(); ++i) {
      Check(!terminal::IsControlByte(config.doorSysDir[i]));
    }
  }
  auto typedOrFound = [](int16_t colour, std::optional<int16_t> was) {
    return (colour >= 1 && colour <= 15) || colour == was;
  };
  Check(typedOrFound(config.authorColour, found ? std::optional<int16_t>(found->authorColour)
                                                : std::optional<int16_t>(14)));
  Check(typedOrFound(config.messageColour, found ? std::optional<int16_t>(found->messageColour)
                                                 : std::optional<int16_t>(10)));
  Check(*after == config.doorSysDir.str() + "\r\n" + std::to_string(config.authorColour) + "\r\n" +
                      std::to_string(config.messageColour) + "\r\n");
  return 0;
}
