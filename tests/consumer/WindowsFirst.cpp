// <windows.h> before the library's headers: its macros must rename nothing of
// ours, so a seam of the consumer's own still overrides every call. It was
// written before the seam's later calls, whose defaults let it build as it is.
#include <windows.h>

#include <zorvik/Report.h>
#include <zorvik/UOSInfo.h>
#include <zorvik/rtl/Classes.h>
#include <zorvik/rtl/Registry.h>
#include <zorvik/rtl/SysUtils.h>
#include <zorvik/winapi/WinApi.h>

#include <cstdio>

namespace {

class NoWindows final : public winapi::Api {
 public:
  int GetVersionExA(winapi::OsVersionInfo*) override { return 0; }
  int GetVersionExA(winapi::OsVersionInfoEx*) override { return 0; }
  int GetSystemMetrics(int) override { return 0; }
  winapi::ModuleHandle GetModuleHandleA(const char*) override { return nullptr; }
  winapi::ProcAddress GetProcAddress(winapi::ModuleHandle, const char*) override { return nullptr; }
  winapi::ProcessHandle GetCurrentProcess() override { return nullptr; }
  int CallIsWow64Process(winapi::ProcAddress, winapi::ProcessHandle, std::int32_t*) override {
    return 0;
  }
  long RegOpenKeyExA(winapi::RegKey, const char*, std::uint32_t, std::uint32_t,
                     winapi::RegKey*) override {
    return ERROR_FILE_NOT_FOUND;
  }
  long RegQueryValueExA(winapi::RegKey, const char*, std::uint32_t*, std::uint8_t*,
                        std::uint32_t*) override {
    return ERROR_FILE_NOT_FOUND;
  }
  long RegCloseKey(winapi::RegKey) override { return ERROR_SUCCESS; }
};

}  // namespace

int main() {
  NoWindows none;
  winapi::ScopedApi scope(none);
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  rtl::TStringList report;
  WriteOSReport(report);
  std::printf("%d lines; %s; key %s\n", report.Count(), ProductNames[TOSInfo::Product()],
              registry.OpenKeyReadOnly("SOFTWARE") ? "opened" : "not opened");
  MessageBeep(MB_OK);  // and <windows.h> is still what it was
  return 0;
}
