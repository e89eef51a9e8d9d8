// The real seam: each call goes to Windows unchanged.
#include <windows.h>

#include <cstddef>

#include <zorvik/winapi/WinApi.h>

namespace winapi {
namespace {

// The casts below hand the program's own records to Windows, which fills them by its own layout; a
// differing size or offset would put fields in the wrong place, so it stops the build.
static_assert(sizeof(OSVERSIONINFOA) == sizeof(OsVersionInfo), "layout");
static_assert(sizeof(OSVERSIONINFOEXA) == sizeof(OsVersionInfoEx), "layout");
static_assert(offsetof(OSVERSIONINFOEXA, szCSDVersion) == offsetof(OsVersionInfoEx, szCSDVersion),
              "layout");
static_assert(offsetof(OSVERSIONINFOEXA, wSuiteMask) == offsetof(OsVersionInfoEx, wSuiteMask),
              "layout");
static_assert(offsetof(OSVERSIONINFOEXA, wProductType) == offsetof(OsVersionInfoEx, wProductType),
              "layout");
static_assert(sizeof(BOOL) == sizeof(std::int32_t), "BOOL is 32 bits");
// RegQueryValueExA passes std::uint32_t pointers as DWORD pointers, which needs equal widths.
static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "DWORD is 32 bits");

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

class RealApi final : public Api {
 public:
  // GetVersionExA is deprecated in the headers, but it is the call whose
  // answer the program reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  int GetVersionExA(OsVersionInfo* info) override {
    // Windows tells the two records apart by dwOSVersionInfoSize, so the caller sets it before the
    // call: 148 here, 156 for the extended record.
    return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info));
  }
  int GetVersionExA(OsVersionInfoEx* info) override {
    return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info));
  }
#pragma GCC diagnostic pop
  int GetSystemMetrics(int index) override { return ::GetSystemMetrics(index); }

  ModuleHandle GetModuleHandleA(const char* name) override { return ::GetModuleHandleA(name); }
  ProcAddress GetProcAddress(ModuleHandle module, const char* name) override {
    return reinterpret_cast<ProcAddress>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }
  // This is a pseudo-handle, so it needs no closing.
  ProcessHandle GetCurrentProcess() override { return ::GetCurrentProcess(); }
  int CallIsWow64Process(ProcAddress function, ProcessHandle process,
                         std::int32_t* wow64) override {
    // Starting from FALSE gives *wow64 a defined value even when the call fails; the return value
    // tells failure from a plain "no".
    BOOL result = FALSE;
    // The address carries no type, so it must be non-null and match this signature and calling
    // convention.
    const BOOL ok = reinterpret_cast<IsWow64ProcessFn>(function)(process, &result);
    *wow64 = result;
    return ok;
  }

  long RegOpenKeyExA(RegKey parent, const char* subKey, std::uint32_t options, std::uint32_t access,
                     RegKey* result) override {
    // A failed open still stores a defined value in *result, but only kErrorSuccess means there is
    // a key to close.
    HKEY key = nullptr;
    const LONG status = ::RegOpenKeyExA(static_cast<HKEY>(parent), subKey, options, access, &key);
    *result = key;
    return status;
  }
  long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                        std::uint32_t* dataSize) override {
    // The null is a reserved parameter. dataSize goes in as the buffer's capacity in bytes and
    // comes back as the value's size; string data may lack a terminating zero.
    return ::RegQueryValueExA(static_cast<HKEY>(key), valueName, nullptr,
                              reinterpret_cast<DWORD*>(type), data,
                              reinterpret_cast<DWORD*>(dataSize));
  }
  long RegCloseKey(RegKey key) override { return ::RegCloseKey(static_cast<HKEY>(key)); }
};

}  // namespace

Api& System() {
  // Built on the first call and kept until program exit, so the returned reference can be held.
  static RealApi api;
  return api;
}

}  // namespace winapi
