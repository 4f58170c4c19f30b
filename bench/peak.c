/* Runs one program and reports what it cost: the kernel's VmHWM (peak
 * resident set, kB) read from /proc at the moment it exits, with RssAnon
 * then (its own pages, not its binary's), its wait status,
 * the rusage maxrss that GNU time's %M prints, and the wall time from just
 * before the fork to the reaping (CLOCK_MONOTONIC).
 *
 *   peak [-g FD] [-o REPORT] PROGRAM [ARG...]
 *
 * The program is traced only for its exit: it stops once at its exec and
 * once at PTRACE_EVENT_EXIT, while its memory is still mapped; every other
 * signal it receives is handed on to it. Standard input, output and error
 * pass through untouched. With -g the clock starts only after FD reads end
 * of file: several peaks blocked on one pipe start together when its
 * writer closes it. REPORT (default: standard error) gets one line:
 *
 *   hwm_kb=N anon_kb=N maxrss_kb=N status=S exit=E start_ns=N end_ns=N
 *
 * where S is the raw wait status and E the exit code (128 + signal after a
 * signal, 127 when PROGRAM could not be started). peak exits with E. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;

/* A signal sent to peak (Ctrl-C, the bench's timeout) goes to the program. */
static void Forward(int sig) {
  if (child > 0) kill(child, sig);
}

static long long NowNs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* VmHWM and RssAnon of `pid` in kB; -1 for a figure not found. */
static void ReadMemory(pid_t pid, long* hwm, long* anon) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "VmHWM:", 6) == 0) *hwm = strtol(line + 6, NULL, 10);
    if (strncmp(line, "RssAnon:", 8) == 0) *anon = strtol(line + 8, NULL, 10);
  }
  fclose(f);
}

static void Usage(void) {
  fprintf(stderr, "usage: peak [-g FD] [-o REPORT] PROGRAM [ARG...]\n");
  exit(2);
}

int main(int argc, char** argv) {
  int gate = -1;
  const char* reportPath = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "+g:o:")) != -1) {
    if (opt == 'g') {
      gate = atoi(optarg);
    } else if (opt == 'o') {
      reportPath = optarg;
    } else {
      Usage();
    }
  }
  if (optind >= argc) Usage();

  FILE* report = stderr;
  if (reportPath) {
    report = fopen(reportPath, "w");
    if (!report) {
      perror(reportPath);
      return 2;
    }
  }
  if (gate >= 0) {
    char buffer[64];
    for (;;) {
      ssize_t n = read(gate, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    close(gate);
  }

  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Forward;
  sigaction(SIGINT, &action, NULL);
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGHUP, &action, NULL);

  long long start = NowNs();
  child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    if (report != stderr) fclose(report);
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execv(argv[optind], argv + optind);
    _exit(127);
  }

  long hwm = -1;
  long anon = -1;
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  int execStop = 1;
  for (;;) {
    pid_t got = wait4(child, &status, 0, &usage);
    if (got < 0) {
      if (errno == EINTR) continue;
      perror("wait4");
      return 2;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int sig = WSTOPSIG(status);
    if (execStop && sig == SIGTRAP) {
      /* The stop after the exec: from here on only the exit is watched
       * (a later exec of the program stops as an event, not as a SIGTRAP
       * that would kill it), and the program dies with peak if peak is
       * killed. */
      execStop = 0;
      ptrace(PTRACE_SETOPTIONS, child, NULL,
             (void*)(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
      sig = 0;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      ReadMemory(child, &hwm, &anon);
      sig = 0;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      sig = 0;
    }
    ptrace(PTRACE_CONT, child, NULL, (void*)(long)sig);
  }
  long long end = NowNs();

  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fprintf(report,
          "hwm_kb=%ld anon_kb=%ld maxrss_kb=%ld status=%d exit=%d start_ns=%lld end_ns=%lld\n", hwm,
          anon, usage.ru_maxrss, status, code, start, end);
  fclose(report);
  return code;
}
