// What the running Windows is: the extended version values captured at
// start-up, and TOSInfo, which answers every question about the system.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/SysUtils.h"

using rtl::Win32BuildNumber;
using rtl::Win32CSDVersion;
using rtl::Win32MajorVersion;
using rtl::Win32MinorVersion;
using rtl::Win32Platform;

// Extended version values, filled by ReadExtendedVersionInfo.
extern bool Win32HaveExInfo;
extern int Win32ServicePackMajor;
extern int Win32ServicePackMinor;
extern int Win32SuiteMask;
extern int Win32ProductType;

void ReadExtendedVersionInfo();

enum TOSProduct : std::uint8_t {
  osUnknown,
  osWin95,
  osWin98,
  osWinMe,
  osWinNT4,
  osWin2000,
  osWinXP,
  osWinServer2003,
  osVista,
  osSeven,
};

enum TOSProductType : std::uint8_t {
  ptNA,
  ptUnknown,
  ptNTWorkstation,
  ptNTServer,
  ptNTDomainController,
  ptNTAdvancedServer,
};

// Class functions only; nothing is cached, every call asks afresh.
class TOSInfo {
 public:
  TOSInfo() = delete;

  static bool IsWin9x();
  static bool IsWinNT();
  static bool IsServer();
  static bool IsTablet();
  static bool IsMediaCenter();
  static bool IsWOW64();
  static TOSProduct Product();
  static int BuildNumber();
  static std::string ServicePack();
  static int ServicePackMajor();
  static int ServicePackMinor();
  static TOSProductType ProductType();
  static std::string Edition();

 private:
  static bool CheckSuite(int mask);
  static TOSProductType ReadRegProductType();
  static bool IsNT4ServicePack6a();
};

namespace UOSInfo {
// The unit's start-up: runs ReadExtendedVersionInfo, once per process.
void StartUp();
}  // namespace UOSInfo
