/* The least a door's save can cost: the same durable steps in the same
 * order, with nothing read, checked or rendered. Run in the wall's folder;
 * several at once queue on the folder lock as doors do.
 *
 *   bare_save [RUNS FOLDER_SYNCS LATE_FREES]
 *   bare_save read-wall
 *
 * Under an exclusive flock on the folder: the journal created, written and
 * synced (then the folder synced, for the journal's name, when FOLDER_SYNCS
 * is 2), the log record appended and synced, a new wall file written and
 * synced, renamed over the wall, the folder synced, the journal removed.
 * With LATE_FREES 1 the old wall and the journal are closed only after the
 * lock is released, so that freeing their blocks is not done under it. The
 * sizes are those of a save to a full wall of benchmark postings (journal
 * 540, log record 78, wall 414 bytes).
 *
 * Without arguments: one save as the door makes it (2 folder syncs, late
 * frees), silent. With read-wall, the same save after the wall is read
 * whole in 4 KB reads, each searched for the first CR with memchr, as a
 * door loads a wall whose first line is very long: the least a post to
 * such a wall can cost, the replaced wall's freeing included. With them: RUNS saves 200 ms apart, as far apart as
 * callers' saves are, each printing the microseconds it held the lock.
 * Exits 0, or 1 with a message. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void Check(int ok, const char* what) {
  if (!ok) {
    perror(what);
    exit(1);
  }
}

static void ReadWall(void) {
  int fd = open("Scrivlet.idx", O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "Scrivlet.idx");
  static char buffer[4096];
  unsigned long ends = 0;
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    ends += memchr(buffer, '\r', (size_t)got) != NULL;
  }
  Check(got == 0 && ends != (unsigned long)-1, "read");
  close(fd);
}

int main(int argc, char** argv) {
  int readWall = argc == 2 && strcmp(argv[1], "read-wall") == 0;
  if (argc != 1 && argc != 4 && !readWall) {
    fprintf(stderr, "usage: bare_save [RUNS FOLDER_SYNCS LATE_FREES | read-wall]\n");
    return 2;
  }
  if (readWall) ReadWall();
  int timed = argc == 4;
  int runs = timed ? atoi(argv[1]) : 1;
  int folderSyncs = timed ? atoi(argv[2]) : 2;
  int lateFrees = timed ? atoi(argv[3]) : 1;
  char journal[540], record[78], wall[414];
  memset(journal, 'j', sizeof journal);
  memset(record, 'r', sizeof record);
  memset(wall, 'w', sizeof wall);
  for (int run = 0; run < runs; ++run) {
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir >= 0, "open .");
    Check(flock(dir, LOCK_EX) == 0, "flock");
    double start = Now();
    int old = lateFrees ? open("Scrivlet.idx", O_RDONLY | O_CLOEXEC) : -1;
    int journalFd = open(".Scrivlet.save", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(journalFd >= 0 && write(journalFd, journal, sizeof journal) == sizeof journal, "journal");
    Check(fsync(journalFd) == 0, "journal sync");
    if (!lateFrees) close(journalFd);
    if (folderSyncs == 2) Check(fsync(dir) == 0, "folder sync");
    int log = open("Scrivlet.Log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    Check(log >= 0 && write(log, record, sizeof record) == sizeof record, "log");
    Check(fsync(log) == 0, "log sync");
    char temporary[] = ".Scrivlet.idx.XXXXXX";
    int fd = mkostemp(temporary, O_CLOEXEC);
    Check(fd >= 0 && write(fd, wall, sizeof wall) == sizeof wall, "wall");
    Check(fsync(fd) == 0 && close(fd) == 0, "wall sync");
    Check(rename(temporary, "Scrivlet.idx") == 0, "rename");
    Check(fsync(dir) == 0, "folder sync");
    Check(unlink(".Scrivlet.save") == 0, "unlink");
    close(log);
    double end = Now();
    close(dir);
    if (lateFrees) {
      close(journalFd);
      if (old >= 0) close(old);
    }
    if (timed) {
      printf("%.0f\n", end - start);
      fflush(stdout);
      if (run + 1 < runs) usleep(200 * 1000);
    }
  }
  return 0;
}
