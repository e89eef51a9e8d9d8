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
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  NoExtendedRecord api(winapi::System());
  winapi::ScopedApi scope(api);
  return RunZorvikDemo(instance, showCommand);
}
