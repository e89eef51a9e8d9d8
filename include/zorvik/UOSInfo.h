// What the running Windows is: the extended version values captured at
// start-up, and TOSInfo, which answers every question about the system.
//
// On Windows the values are final before main or WinMain: the library's
// start-up reads the basic version record, then the extended one, once per
// process, ahead of the program's own initialisers. Nothing is to be called.
#pragma once

#include <cstdint>
#include <string>

#include <zorvik/rtl/SysUtils.h>

using rtl::Win32BuildNumber;
using rtl::Win32CSDVersion;
using rtl::Win32MajorVersion;
using rtl::Win32MinorVersion;
using rtl::Win32Platform;

// True when the extended version record (OSVERSIONINFOEXA) could be read.
extern bool Win32HaveExInfo;
// wServicePackMajor of the extended record, or 0 without it.
extern int Win32ServicePackMajor;
// wServicePackMinor of the extended record, or 0 without it.
extern int Win32ServicePackMinor;
// wSuiteMask of the extended record (0 to 65535), or 0 without it.
extern int Win32SuiteMask;
// wProductType of the extended record (1 workstation, 2 domain controller, 3 server), or 0.
extern int Win32ProductType;

// Reads the extended record into the five values above; the start-up's second step.
void ReadExtendedVersionInfo();

// The Windows products that TOSInfo::Product tells apart.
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

// The NT product types; ptNA outside the NT family.
enum TOSProductType : std::uint8_t {
  ptNA,
  ptUnknown,
  ptNTWorkstation,
  ptNTServer,
  ptNTDomainController,
  ptNTAdvancedServer,
};

// Questions about the running Windows, as class functions; nothing is cached,
// so a question that needs the registry or a system metric asks on every call.
class TOSInfo {
 public:
  TOSInfo() = delete;

  // True on Windows 95, 98 and Me (Win32Platform 1).
  static bool IsWin9x();
  // True on the NT family (Win32Platform 2).
  static bool IsWinNT();
  // True when ProductType is a server, a domain controller or an advanced server; may raise as it.
  static bool IsServer();
  // True when the SM_TABLETPC system metric is nonzero.
  static bool IsTablet();
  // True when the SM_MEDIACENTER system metric is nonzero.
  static bool IsMediaCenter();
  // True when the process runs under WOW64; raises rtl::Exception "Bad process handle" when the
  // query fails.
  static bool IsWOW64();
  // The product by family, major and minor version; osUnknown for any other.
  static TOSProduct Product();
  // Win32BuildNumber.
  static int BuildNumber();
  // "OSR2" or "SE" on 95 and 98, "Service Pack 6a" or Win32CSDVersion on NT, else "".
  static std::string ServicePack();
  // Win32ServicePackMajor.
  static int ServicePackMajor();
  // Win32ServicePackMinor.
  static int ServicePackMinor();
  // From the extended record, else from the registry; may raise rtl::ERegistryException.
  static TOSProductType ProductType();
  // The edition's name, or "" where none is known; may raise rtl::ERegistryException.
  static std::string Edition();

 private:
  static bool CheckSuite(int mask);
  static TOSProductType ReadRegProductType();
  static bool IsNT4ServicePack6a();
};

namespace UOSInfo {
// The whole start-up: the base values, then ReadExtendedVersionInfo, once per process; a
// second call changes nothing (on Windows it has run before main).
void StartUp();
}  // namespace UOSInfo
