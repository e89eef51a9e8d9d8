// Windows systems of the fake machine as they answer a 32-bit program, for the decision tables.
#pragma once

#include <cstdint>
#include <string>

#include "tests/unit/FakeMachine.h"

namespace systems {

constexpr std::uint16_t kI386 = 0x014C;
constexpr std::uint16_t kAmd64 = 0x8664;
constexpr std::uint16_t kArm64 = 0xAA64;
constexpr std::uint16_t kArmNt = 0x01C4;
constexpr std::uint16_t kProcessorAmd64 = 9;
constexpr std::uint32_t kSz = winapi::kRegSz;

inline std::string Dword(std::uint32_t value) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i)
    data[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return data;
}

// A 32-bit Windows NT system as it answers a 32-bit program with a manifest: the kernel's page
// holds its version, with the build and the free-build flag from 10 on; the calls it
// exports follow its version (RtlGetVersion from 2000, IsWow64Process and GetNativeSystemInfo
// from XP, GetProductInfo from Vista, IsWow64Process2 from 10 1709).
inline fake::Machine Nt(int major, int minor, int build, const char* csd, int sp, int productType,
                        int suite = 0x0100) {
  fake::Machine m = fake::Machine::Nt(major, minor, build, csd).WithEx(sp, 0, suite, productType);
  const int version = major * 100 + minor;
  m.WithKernelPage(major, minor, major >= 10 ? 0xF0000000u | static_cast<std::uint32_t>(build) : 0);
  if (version >= 500) m.WithTrueVersion(major, minor, build);
  if (version >= 501) {
    m.wow64 = fake::Wow64::No;
    m.nativeArchitecture = 0;
  }
  if (version >= 1000 && build >= 16299) m.wow64Machines = fake::Wow64Machines{0, kI386};
  return m;
}

// The same system on a 64-bit processor: the program runs under WOW64.
inline fake::Machine X64(fake::Machine m) {
  m.wow64 = fake::Wow64::Yes;
  m.nativeArchitecture = kProcessorAmd64;
  if (m.wow64Machines) m.wow64Machines = fake::Wow64Machines{kI386, kAmd64};
  return m;
}

inline fake::Machine Product(fake::Machine m, std::uint32_t product) {
  m.productInfo = product;
  return m;
}

inline fake::Machine Ubr(fake::Machine m, std::uint32_t ubr) {
  m.WithCurrentVersion("UBR", fake::kRegDword, Dword(ubr));
  return m;
}

// A 64-bit Windows 10 or 11 workstation or server with every value the registry has.
inline fake::Machine Win10(int build, std::uint32_t ubr, std::uint32_t product,
                           int productType = 1) {
  return Ubr(X64(Product(Nt(10, 0, build, "", 0, productType), product)), ubr);
}

// What a program is told under a layer: GetVersionEx's and RtlGetVersion's records say the
// layer's Windows; the kernel's page and the registry keep the machine's.
inline fake::Machine Told(fake::Machine m, int major, int minor, int build, const char* csd, int sp,
                          const char* layers) {
  const fake::Machine told = Nt(major, minor, build, csd, sp, m.extended->wProductType);
  m.basic = told.basic;
  m.extended = told.extended;
  m.WithTrueVersion(major, minor, build);
  if (layers != nullptr) m.environment["__COMPAT_LAYER"] = layers;
  return m;
}

// What the registry's CurrentVersion says of the release it was installed as.
inline fake::Machine Registry(fake::Machine m, const char* version, const char* build,
                              const char* csd) {
  m.WithCurrentVersion("CurrentVersion", kSz, version);
  m.WithCurrentVersion("CurrentBuildNumber", kSz, build);
  if (csd != nullptr) m.WithCurrentVersion("CSDVersion", kSz, csd);
  return m;
}

inline fake::Machine Win7() {
  return Registry(X64(Product(Nt(6, 1, 7601, "Service Pack 1", 1, 1), 0x01)), "6.1", "7601",
                  "Service Pack 1");
}

}  // namespace systems
