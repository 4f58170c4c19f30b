/* The least a door's save can cost: the same durable steps in the same
 * order, with nothing read, checked or rendered. Run in the wall's folder;
 * several at once queue on the folder lock as doors do.
 *
 * Under an exclusive flock on the folder: the journal written and synced
 * and the folder synced (the journal's name), the log record appended and
 * synced, a new wall file written and synced, renamed over the wall, the
 * folder synced, the journal removed. The old wall and the journal are
 * closed after the lock is released, so that freeing their blocks is not
 * timed under it. The sizes
 * are those of a save to a full wall of benchmark postings (journal 540,
 * log record 78, wall 414 bytes). Exits 0, or 1 with a message. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

static void WriteAll(int fd, size_t size, const char* what) {
  char bytes[1024];
  memset(bytes, 'x', sizeof bytes);
  if (size > sizeof bytes || write(fd, bytes, size) != (ssize_t)size) Fail(what);
}

int main(void) {
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || flock(folder, LOCK_EX) != 0) Fail("lock");

  int old = open("Scrivlet.idx", O_RDONLY | O_CLOEXEC);
  char temp[] = ".Scrivlet.idx.XXXXXX";
  int wall = mkstemp(temp);
  if (wall < 0) Fail("new wall");
  int log = open("Scrivlet.Log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (log < 0) Fail("log");

  int journal = open(".Scrivlet.save", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (journal < 0) Fail("journal");
  WriteAll(journal, 540, "journal");
  if (fsync(journal) != 0 || fsync(folder) != 0) Fail("journal");

  WriteAll(log, 78, "log");
  if (fsync(log) != 0) Fail("log");

  WriteAll(wall, 414, "new wall");
  if (fsync(wall) != 0 || close(wall) != 0) Fail("new wall");
  if (rename(temp, "Scrivlet.idx") != 0) Fail("rename");

  if (fsync(folder) != 0) Fail("folder");
  if (unlink(".Scrivlet.save") != 0) Fail("journal");
  close(log);
  close(folder);
  close(journal);
  if (old >= 0) close(old);
  return 0;
}
