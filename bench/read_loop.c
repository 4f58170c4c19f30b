/* The least reading a wall file can cost: the file read whole in 4 KB
 * reads, each searched for the first CR with memchr, nothing kept. The
 * yardstick of a door that reads a wall whose first line is very long.
 *
 *   read_loop FILE      exits 0, or 1 with a message */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: read_loop FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  static char buffer[4096];
  unsigned long ends = 0;
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    ends += memchr(buffer, '\r', (size_t)got) != NULL;
  }
  close(fd);
  return got < 0 || ends == (unsigned long)-1;
}
