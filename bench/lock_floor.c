/* The floor under a save's cost: only the file operations a save cannot do
 * without, under the folder's lock, timed from the flock to the lock's
 * release. bench/save-cost builds and runs it beside the door.
 *
 *   lock_floor FOLDER RUNS FOLDER_SYNCS LATE_FREES
 *
 * FOLDER holds Scrivlet.idx and Scrivlet.Log. Each run takes the lock,
 * creates, writes and syncs the journal (then syncs the folder when
 * FOLDER_SYNCS is 2), appends and syncs a log record, writes and syncs a
 * new wall, renames it over the old one, syncs the folder and removes the
 * journal. With LATE_FREES 1 the old wall and the journal stay open until
 * the lock is released, so that their blocks are freed after it. Prints
 * one line per run: the microseconds under the lock.
 */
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

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: lock_floor FOLDER RUNS FOLDER_SYNCS LATE_FREES\n");
    return 2;
  }
  Check(chdir(argv[1]) == 0, argv[1]);
  int runs = atoi(argv[2]);
  int folderSyncs = atoi(argv[3]);
  int lateFrees = atoi(argv[4]);
  char journal[260], record[56], wall[156];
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
    int log = open("Scrivlet.Log", O_WRONLY | O_APPEND | O_CLOEXEC);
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
      close(old);
    }
    printf("%.0f\n", end - start);
    fflush(stdout);
    /* As far apart as callers' saves are, not back to back. */
    usleep(200 * 1000);
  }
  return 0;
}
