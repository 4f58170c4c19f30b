// The configuration file "Scrivlet.cfg" that the configuration tool writes
// and the door reads at every start: three lines, the folder where the BBS
// writes DOOR.SYS and the colours of the wall's author and message lines.
// The tool ends them in CR LF; read back, CR or a lone LF ends a line too,
// for a file edited by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace config_file {

using text::LineString;

// As the tool creates it; the door reads it under any case ("scrivlet.cfg",
// "ScrivLet.CFG" are the same file), looking under this name first.
inline constexpr char kWrittenName[] = "Scrivlet.cfg";

struct Configuration {
  LineString doorSysDir;
  int16_t authorColour = 0;
  int16_t messageColour = 0;
};

// The file name that a DOS path such as one under `doorSysDir` stands for
// here: every backslash becomes a slash.
std::string HostPath(const LineString& dosPath);

// Reads the configuration; nullopt when there is no such file. A colour
// that is not a number is run-time error 106, its report naming the line
// (2 or 3) that should hold it.
platform::Result<std::optional<Configuration>> ReadConfiguration(platform::Files& files);

// The same for the configuration tool, which replaces the file: a symbolic
// link in its place is refused (error 5), as its save refuses one, so that
// a link planted in a shared folder shows the sysop no file of another's.
platform::Result<std::optional<Configuration>> ReadConfigurationToReplace(platform::Files& files);

// Writes the file anew with the three values. The old file (kept under its
// own name, whose case may differ, with its permissions) stays as it was
// until the new one is whole on disk, and stays so when writing fails; a
// read-only or non-regular file is refused (error 5).
platform::Status WriteConfiguration(platform::Files& files, const LineString& doorSysDir,
                                    int16_t authorColour, int16_t messageColour);

}  // namespace config_file
