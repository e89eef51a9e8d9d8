// Code with warnings of its own, built with -Wall -Wextra and no -Werror: the
// library must not turn them into errors.
#include <zorvik/UOSInfo.h>

#include <cstdio>

int main(int argc, char**) {
  int unused;
  unsigned count = 2;
  if (argc < count) std::printf("fewer arguments than %u\n", count);
  std::printf("%d\n", static_cast<int>(TOSInfo::Product()));
  return 0;
}
