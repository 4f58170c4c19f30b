// scrivcfg: the sysop's configuration tool for the door.
#include <cstdio>

int main() {
  std::puts("scrivcfg: the configuration menu is not built yet.");
  return 0;
}
