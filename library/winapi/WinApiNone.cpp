// Hosts without Windows have no real seam: every caller must bind one.
#include <cstdio>
#include <cstdlib>

#include <zorvik/winapi/WinApi.h>

namespace winapi {

Api& System() {
  std::fputs("winapi: no Windows here; bind an implementation with ScopedApi\n", stderr);
  std::abort();
}

}  // namespace winapi
