// The one seam between the program and Windows: plain records laid out as
// Windows lays them out, and exactly the raw calls the program makes. The real
// implementation forwards each call unchanged; tests bind a fake machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winapi {

// OSVERSIONINFOA: 148 bytes.
struct OsVersionInfo {
  std::uint32_t dwOSVersionInfoSize;
  std::uint32_t dwMajorVersion;
  std::uint32_t dwMinorVersion;
  std::uint32_t dwBuildNumber;
  std::uint32_t dwPlatformId;
  char szCSDVersion[128];
};

// OSVERSIONINFOEXA: 156 bytes, the basic record followed by the extended fields.
struct OsVersionInfoEx {
  std::uint32_t dwOSVersionInfoSize;
  std::uint32_t dwMajorVersion;
  std::uint32_t dwMinorVersion;
  std::uint32_t dwBuildNumber;
  std::uint32_t dwPlatformId;
  char szCSDVersion[128];
  std::uint16_t wServicePackMajor;
  std::uint16_t wServicePackMinor;
  std::uint16_t wSuiteMask;
  std::uint8_t wProductType;
  std::uint8_t wReserved;
};

static_assert(sizeof(OsVersionInfo) == 148, "OSVERSIONINFOA is 148 bytes");
static_assert(sizeof(OsVersionInfoEx) == 156, "OSVERSIONINFOEXA is 156 bytes");
static_assert(offsetof(OsVersionInfoEx, wServicePackMajor) == 148, "extended fields follow");

// Opaque handles, pointer-sized like their Windows counterparts.
using Handle = void*;
using RegKey = Handle;
using ModuleHandle = Handle;
using ProcAddress = Handle;
using ProcessHandle = Handle;

// Predefined registry roots carry the values Windows gives them (sign-extended
// 32-bit constants), so the real seam can pass them through untouched.
inline RegKey PredefinedKey(std::int32_t value) {
  return reinterpret_cast<RegKey>(static_cast<std::intptr_t>(value));
}
inline RegKey HKeyCurrentUser() { return PredefinedKey(static_cast<std::int32_t>(0x80000001u)); }
inline RegKey HKeyLocalMachine() { return PredefinedKey(static_cast<std::int32_t>(0x80000002u)); }

// Registry constants used by the program.
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr std::uint32_t kReadControl = 0x00020000;
constexpr std::uint32_t kKeyRead = 0x00020019;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr long kErrorSuccess = 0;

constexpr int kSmTabletPc = 86;
constexpr int kSmMediaCenter = 87;

class Api {
 public:
  virtual ~Api() = default;

  virtual int GetVersionExA(OsVersionInfo* info) = 0;
  virtual int GetVersionExA(OsVersionInfoEx* info) = 0;
  virtual int GetSystemMetrics(int index) = 0;

  virtual ModuleHandle GetModuleHandleA(const char* name) = 0;
  virtual ProcAddress GetProcAddress(ModuleHandle module, const char* name) = 0;
  virtual ProcessHandle GetCurrentProcess() = 0;
  // Calls a function found as "IsWow64Process": BOOL (HANDLE, PBOOL).
  virtual int CallIsWow64Process(ProcAddress function, ProcessHandle process,
                                 std::int32_t* wow64) = 0;

  virtual long RegOpenKeyExA(RegKey parent, const char* subKey, std::uint32_t options,
                             std::uint32_t access, RegKey* result) = 0;
  virtual long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type,
                                std::uint8_t* data, std::uint32_t* dataSize) = 0;
  virtual long RegCloseKey(RegKey key) = 0;
};

// The implementation in force: the real one on Windows, whatever a ScopedApi
// has bound otherwise.
Api& Current();

// The real implementation (Windows builds only; elsewhere it aborts).
Api& System();

// Binds an implementation process-wide for one scope, then restores the
// previous one.
class ScopedApi {
 public:
  explicit ScopedApi(Api& api);
  ~ScopedApi();
  ScopedApi(const ScopedApi&) = delete;
  ScopedApi& operator=(const ScopedApi&) = delete;

 private:
  Api* previous_;
};

}  // namespace winapi
