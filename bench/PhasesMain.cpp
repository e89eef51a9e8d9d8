// ZorvikDemoPhases: the demo, built to time its start-up's phases for bench --phases. It stamps
// the performance counter at the process's entry, before the run-time starts, and at each of
// the demo's marks (app/Phases.h), and times every call through the seam to Windows: the
// questions. At exit it writes the stamps to the file that ZORVIK_PHASES_FILE names, one
// "name counter questions" line each, then the counter's frequency.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <zorvik/winapi/WinApi.h>

#include "app/Phases.h"
#include "app/ZorvikDemo.h"

namespace {

// The stamps, zero before the run-time sets anything up.
LONGLONG entry = 0;
LONGLONG stamps[pmMarkCount] = {};
LONGLONG questionsAt[pmMarkCount] = {};
LONGLONG questions = 0;  // counter ticks spent inside the seam's calls

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The call's answer, its time added to the questions'.
template <typename Call>
auto Timed(Call call) {
  const LONGLONG from = Now();
  auto answer = call();
  questions += Now() - from;
  return answer;
}

winapi::Api& real() { return winapi::System(); }

// Each call forwarded to the real seam unchanged, and timed.
class TimedApi final : public winapi::Api {
 public:
  int GetVersionExA(winapi::OsVersionInfo* info) override {
    return Timed([&] { return real().GetVersionExA(info); });
  }
  int GetVersionExA(winapi::OsVersionInfoEx* info) override {
    return Timed([&] { return real().GetVersionExA(info); });
  }
  int GetSystemMetrics(int index) override {
    return Timed([&] { return real().GetSystemMetrics(index); });
  }
  winapi::ModuleHandle GetModuleHandleA(const char* name) override {
    return Timed([&] { return real().GetModuleHandleA(name); });
  }
  winapi::ProcAddress GetProcAddress(winapi::ModuleHandle module, const char* name) override {
    return Timed([&] { return real().GetProcAddress(module, name); });
  }
  winapi::ProcessHandle GetCurrentProcess() override {
    return Timed([&] { return real().GetCurrentProcess(); });
  }
  int CallIsWow64Process(winapi::ProcAddress function, winapi::ProcessHandle process,
                         std::int32_t* wow64) override {
    return Timed([&] { return real().CallIsWow64Process(function, process, wow64); });
  }
  long RegOpenKeyExA(winapi::RegKey parent, const char* subKey, std::uint32_t options,
                     std::uint32_t access, winapi::RegKey* result) override {
    return Timed([&] { return real().RegOpenKeyExA(parent, subKey, options, access, result); });
  }
  long RegQueryValueExA(winapi::RegKey key, const char* valueName, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* dataSize) override {
    return Timed([&] { return real().RegQueryValueExA(key, valueName, type, data, dataSize); });
  }
  long RegCloseKey(winapi::RegKey key) override {
    return Timed([&] { return real().RegCloseKey(key); });
  }
  long CallRtlGetVersion(winapi::ProcAddress function, winapi::RtlOsVersionInfo* info) override {
    return Timed([&] { return real().CallRtlGetVersion(function, info); });
  }
  int CallGetProductInfo(winapi::ProcAddress function, std::uint32_t major, std::uint32_t minor,
                         std::uint32_t spMajor, std::uint32_t spMinor,
                         std::uint32_t* productType) override {
    return Timed([&] {
      return real().CallGetProductInfo(function, major, minor, spMajor, spMinor, productType);
    });
  }
  int CallIsWow64Process2(winapi::ProcAddress function, winapi::ProcessHandle process,
                          std::uint16_t* processMachine, std::uint16_t* nativeMachine) override {
    return Timed([&] {
      return real().CallIsWow64Process2(function, process, processMachine, nativeMachine);
    });
  }
  bool CallGetNativeSystemInfo(winapi::ProcAddress function, winapi::SystemInfo* info) override {
    return Timed([&] { return real().CallGetNativeSystemInfo(function, info); });
  }
  const char* CallWineGetText(winapi::ProcAddress function) override {
    return Timed([&] { return real().CallWineGetText(function); });
  }
  bool CallWineGetHostVersion(winapi::ProcAddress function, const char** system,
                              const char** release) override {
    return Timed([&] { return real().CallWineGetHostVersion(function, system, release); });
  }
  int MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* text, int length,
                          char16_t* wide, int wideLength) override {
    return Timed([&] {
      return real().MultiByteToWideChar(codePage, flags, text, length, wide, wideLength);
    });
  }
  bool ReadKernelSharedData(std::uint32_t offset, std::uint32_t* value) override {
    return Timed([&] { return real().ReadKernelSharedData(offset, value); });
  }
  std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer,
                                        std::uint32_t size) override {
    return Timed([&] { return real().GetEnvironmentVariableA(name, buffer, size); });
  }
  bool GetSystemTimeAsFileTime(std::uint64_t* fileTime) override {
    return Timed([&] { return real().GetSystemTimeAsFileTime(fileTime); });
  }
  std::uint32_t GetPrivateProfileSectionA(const char* section, char* buffer, std::uint32_t size,
                                          const char* file) override {
    return Timed([&] { return real().GetPrivateProfileSectionA(section, buffer, size, file); });
  }
};

// Bound before every other static object, the units' start-up among them, which asks first.
TimedApi timed __attribute__((init_priority(101)));
winapi::ScopedApi bound __attribute__((init_priority(101))) (timed);

const char* const kMarkNames[pmMarkCount] = {"winmain", "form-create", "report-written", "shown",
                                             "painted"};

void WriteStamps() {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("ZORVIK_PHASES_FILE", path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::fprintf(out, "entry %lld 0\n", static_cast<long long>(entry));
  for (int mark = 0; mark < pmMarkCount; ++mark) {
    std::fprintf(out, "%s %lld %lld\n", kMarkNames[mark], static_cast<long long>(stamps[mark]),
                 static_cast<long long>(questionsAt[mark]));
  }
  std::fprintf(out, "questions 0 %lld\nfrequency %lld 0\n", static_cast<long long>(questions),
               static_cast<long long>(frequency.QuadPart));
  std::fclose(out);
}

}  // namespace

void PhaseMark(TPhaseMark mark) {
  stamps[mark] = Now();
  questionsAt[mark] = questions;
  if (mark == pmWinMain) std::atexit(WriteStamps);
}

// The process's entry: the stamp, then the run-time's own entry, which calls WinMain.
extern "C" int WinMainCRTStartup();
extern "C" int PhasesEntry() {
  entry = Now();
  return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  return RunZorvikDemo(instance, showCommand);
}
