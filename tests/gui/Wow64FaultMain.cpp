// The demo on a system whose WOW64 query fails.
#include <windows.h>

#include "app/ZorvikDemo.h"
#include "tests/gui/FaultApi.h"

namespace {
class Wow64Fails final : public fault::Forwarding {
 public:
  using Forwarding::Forwarding;
  int CallIsWow64Process(winapi::ProcAddress, winapi::ProcessHandle, std::int32_t*) override {
    return 0;
  }
};
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  Wow64Fails api(winapi::System());
  winapi::ScopedApi scope(api);
  return RunZorvikDemo(instance, showCommand);
}
