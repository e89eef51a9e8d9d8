// The demo on an NT system that rejects the extended version record, so that
// the product type comes from the real registry.
#include <windows.h>

#include "app/ZorvikDemo.h"
#include "tests/gui/FaultApi.h"

namespace {
class NoExtendedRecord final : public fault::Forwarding {
 public:
  using Forwarding::Forwarding;
  using Forwarding::GetVersionExA;
  int GetVersionExA(winapi::OsVersionInfoEx*) override { return 0; }
};

// Bound from the process's start, before the library's start-up (priority 102
// and on) reads the version records.
NoExtendedRecord api __attribute__((init_priority(101))) (winapi::System());
winapi::ScopedApi scope __attribute__((init_priority(101))) (api);

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return RunZorvikDemo(instance, showCommand);
}
