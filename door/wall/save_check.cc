#include "door/wall/save_check.h"

#include "door/wall/censor.h"
#include "shared/wall_store/save_journal.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

platform::Status CheckPostingNeeds(platform::Files& files, bool censorOn,
                                   const std::vector<std::string>& companions) {
  // The names a save writes, each as SaveWallAndLog reaches it: the journal
  // by its exact name only.
  for (const char* name : {kWallFileName, kLogFileName}) SCRIV_TRY(files.CheckWritable(name));
  SCRIV_TRY(files.CheckWritableAsNamed(kJournalFileName));
  for (const std::string& name : companions) SCRIV_TRY(files.CheckWritableAsNamed(name));
  if (censorOn) SCRIV_TRY(ReadBadWords(files).status());
  return platform::Status::Ok();
}

}  // namespace wall
