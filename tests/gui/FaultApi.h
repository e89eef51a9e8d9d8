// The real seam with one call made to fail, for what Wine cannot be set to do.
#pragma once

#include <zorvik/winapi/WinApi.h>

namespace fault {

// Hands every call on with its arguments and result unchanged, so that a derived class overrides
// just the call that has to fail while the others still reach the real system.
class Forwarding : public winapi::Api {
 public:
  explicit Forwarding(winapi::Api& real) : real_(real) {}
  // Both overloads need forwarding, one for each record size.
  int GetVersionExA(winapi::OsVersionInfo* info) override { return real_.GetVersionExA(info); }
  int GetVersionExA(winapi::OsVersionInfoEx* info) override { return real_.GetVersionExA(info); }
  int GetSystemMetrics(int index) override { return real_.GetSystemMetrics(index); }
  winapi::ModuleHandle GetModuleHandleA(const char* name) override {
    return real_.GetModuleHandleA(name);
  }
  winapi::ProcAddress GetProcAddress(winapi::ModuleHandle module, const char* name) override {
    return real_.GetProcAddress(module, name);
  }
  winapi::ProcessHandle GetCurrentProcess() override { return real_.GetCurrentProcess(); }
  // Separate from GetProcAddress, so the query can fail although the function was found.
  int CallIsWow64Process(winapi::ProcAddress function, winapi::ProcessHandle process,
                         std::int32_t* wow64) override {
    return real_.CallIsWow64Process(function, process, wow64);
  }
  // The keys that come back belong to the wrapped object, which is why RegCloseKey goes there too.
  long RegOpenKeyExA(winapi::RegKey parent, const char* subKey, std::uint32_t options,
                     std::uint32_t access, winapi::RegKey* result) override {
    return real_.RegOpenKeyExA(parent, subKey, options, access, result);
  }
  long RegQueryValueExA(winapi::RegKey key, const char* valueName, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* dataSize) override {
    return real_.RegQueryValueExA(key, valueName, type, data, dataSize);
  }
  long RegCloseKey(winapi::RegKey key) override { return real_.RegCloseKey(key); }

 private:
  // Held by reference and not owned: the wrapped object has to outlive this one.
  winapi::Api& real_;
};

}  // namespace fault
