// The record of platform services that `main` builds and hands down. Only
// the two programs' main files and the tests choose which implementation.
#pragma once

#include "platform/caller_channel.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace platform {

struct Platform {
  Console& screen;  // standard output
  Console& errors;  // standard error: the sysop's console when stdout is the caller
  Keyboard& keyboard;
  Keyboard& noKeyboard;  // used when standard input belongs to the caller
  Clock& clock;
  Speaker& speaker;
  Files& files;
  ChannelOpener& channels;
};

}  // namespace platform
