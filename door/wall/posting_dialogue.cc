#include "door/wall/posting_dialogue.h"

namespace wall {

platform::Status RunPostingDialogue(session::Door& door, session::TerminalMode mode) {
  (void)door;
  (void)mode;
  return platform::Status::Ok();
}

}  // namespace wall
