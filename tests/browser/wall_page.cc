// The wall's web page of the door folder it runs in, for the browser test:
// the wall and the log read as the door reads them, matched, and the page
// written to OUT.
//
//   wall_page AUTHOR_COLOUR MESSAGE_COLOUR OUT
//
// Exit status: 0 written; 1 a wrong argument or a file that could not be
// written; 2 the wall or the log could not be read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/posix/posix_platform.h"
#include "shared/wall_store/wall_log.h"
#include "shared/wall_store/wall_store.h"
#include "shared/web_wall/web_wall.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wall_page AUTHOR_COLOUR MESSAGE_COLOUR OUT\n");
    return 1;
  }
  web_wall::WebColours colours{std::atoi(argv[1]), std::atoi(argv[2])};
  std::unique_ptr<platform::Files> files = platform::posix::NewPosixFiles();
  wall::WallStore store;
  if (platform::Status loaded = wall::LoadWall(*files, store); !loaded.ok()) {
    std::fprintf(stderr, "wall_page: the wall could not be read\n");
    return 2;
  }
  platform::Result<wall::EntryRecords> records = wall::MatchEntries(*files, store);
  if (!records.ok()) {
    std::fprintf(stderr, "wall_page: the log could not be read\n");
    return 2;
  }
  const std::string page =
      web_wall::WallPage(web_wall::WebWallOf(store.entries, records.value()), colours);
  std::ofstream out(argv[3], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "wall_page: %s could not be written\n", argv[3]);
    return 1;
  }
  return 0;
}
