#include "door/session/ban_list.h"

namespace session {

platform::Status CheckBanList(platform::Files& files, const text::LineString& userName) {
  (void)files;
  (void)userName;
  return platform::Status::Ok();
}

}  // namespace session
