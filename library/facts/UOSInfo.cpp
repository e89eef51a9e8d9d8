#include <zorvik/UOSInfo.h>

#include <cstring>

#include <zorvik/rtl/Registry.h>
#include <zorvik/winapi/WinApi.h>

bool Win32HaveExInfo = false;
int Win32ServicePackMajor = 0;
int Win32ServicePackMinor = 0;
int Win32SuiteMask = 0;
int Win32ProductType = 0;

namespace {

constexpr int kSuiteEnterprise = 0x0002;
constexpr int kSuiteDatacenter = 0x0080;
constexpr int kSuitePersonal = 0x0200;
constexpr int kSuiteBlade = 0x0400;

constexpr const char* kProductOptionsKey = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
constexpr const char* kHotfixQ246009Key =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009";

// Windows 95 OSR2 reports " B" or " C", Windows 98 SE " A": the letter may
// follow spaces, so the first character that is not a space decides.
char FirstLetterOf(const std::string& text) {
  const auto at = text.find_first_not_of(' ');
  return at == std::string::npos ? '\0' : rtl::UpCase(text[at]);
}

}  // namespace

void ReadExtendedVersionInfo() {
  winapi::OsVersionInfoEx info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  Win32HaveExInfo = winapi::Current().GetVersionExA(&info) != 0;
  if (Win32HaveExInfo) {
    Win32ServicePackMajor = info.wServicePackMajor;
    Win32ServicePackMinor = info.wServicePackMinor;
    Win32SuiteMask = info.wSuiteMask;
    Win32ProductType = info.wProductType;
  }
}

namespace UOSInfo {
void StartUp() {
  rtl::StartUp();  // the base values come first
  static bool done = false;
  if (done) return;
  done = true;
  ReadExtendedVersionInfo();
}
}  // namespace UOSInfo

#ifdef _WIN32
// The unit's start-up, after the library's: before main, and before the
// initialisers of the program that links us.
__attribute__((constructor(103))) static void StartUpBeforeMain() { UOSInfo::StartUp(); }
#endif

bool TOSInfo::IsWin9x() { return Win32Platform == 1; }

bool TOSInfo::IsWinNT() { return Win32Platform == 2; }

bool TOSInfo::IsServer() {
  switch (ProductType()) {
    case ptNTServer:
    case ptNTDomainController:
    case ptNTAdvancedServer:
      return true;
    default:
      return false;
  }
}

bool TOSInfo::IsTablet() { return winapi::Current().GetSystemMetrics(winapi::kSmTabletPc) != 0; }

bool TOSInfo::IsMediaCenter() {
  return winapi::Current().GetSystemMetrics(winapi::kSmMediaCenter) != 0;
}

bool TOSInfo::IsWOW64() {
  winapi::Api& api = winapi::Current();
  const winapi::ProcAddress isWow64Process =
      api.GetProcAddress(api.GetModuleHandleA("kernel32"), "IsWow64Process");
  if (isWow64Process == nullptr) return false;
  std::int32_t wow64 = 0;
  if (api.CallIsWow64Process(isWow64Process, api.GetCurrentProcess(), &wow64) == 0) {
    throw rtl::Exception("Bad process handle");
  }
  return wow64 != 0;
}

TOSProduct TOSInfo::Product() {
  if (IsWin9x()) {
    if (Win32MajorVersion == 4) {
      switch (Win32MinorVersion) {
        case 0:
          return osWin95;
        case 10:
          return osWin98;
        case 90:
          return osWinMe;
      }
    }
    return osUnknown;
  }
  if (IsWinNT()) {
    switch (Win32MajorVersion) {
      case 4:
        return Win32MinorVersion == 0 ? osWinNT4 : osUnknown;
      case 5:
        switch (Win32MinorVersion) {
          case 0:
            return osWin2000;
          case 1:
            return osWinXP;
          case 2:
            return osWinServer2003;
        }
        return osUnknown;
      case 6:
        switch (Win32MinorVersion) {
          case 0:
            return osVista;
          case 1:
            return osSeven;
        }
        return osUnknown;
      // Major version 7 has rows of its own; it is not read like 6.
      case 7:
        switch (Win32MinorVersion) {
          case 0:
          case 1:
            return osVista;
          case 2:
            return osWinServer2003;
        }
        return osUnknown;
    }
  }
  return osUnknown;
}

int TOSInfo::BuildNumber() { return Win32BuildNumber; }

std::string TOSInfo::ServicePack() {
  if (IsWin9x()) {
    if (Win32CSDVersion.empty()) return std::string();
    const char letter = FirstLetterOf(Win32CSDVersion);
    const TOSProduct product = Product();
    if (product == osWin95 && (letter == 'B' || letter == 'C')) return "OSR2";
    if (product == osWin98 && letter == 'A') return "SE";
    return std::string();
  }
  if (IsWinNT()) return IsNT4ServicePack6a() ? "Service Pack 6a" : Win32CSDVersion;
  return std::string();
}

int TOSInfo::ServicePackMajor() { return Win32ServicePackMajor; }

int TOSInfo::ServicePackMinor() { return Win32ServicePackMinor; }

TOSProductType TOSInfo::ProductType() {
  if (!IsWinNT()) return ptNA;
  if (!Win32HaveExInfo) return ReadRegProductType();
  switch (Win32ProductType) {
    case 1:
      return ptNTWorkstation;
    case 2:
      return ptNTDomainController;
    case 3:
      return ptNTServer;
    default:
      return ptUnknown;
  }
}

std::string TOSInfo::Edition() {
  if (!IsWinNT()) return std::string();
  if (!Win32HaveExInfo) {
    std::string edition;
    switch (ReadRegProductType()) {
      case ptNTWorkstation:
        edition = "WorkStation";
        break;
      case ptNTServer:
        edition = "Server";
        break;
      case ptNTAdvancedServer:
        edition = "Advanced Server";
        break;
      default:
        return std::string();
    }
    return edition + rtl::FormatVersionSuffix(Win32MajorVersion, Win32MinorVersion);
  }
  const TOSProduct product = Product();
  if (IsServer()) {
    switch (product) {
      case osWinNT4:
        return CheckSuite(kSuiteEnterprise) ? "Server 4.0, Enterprise Edition" : "Server 4.0";
      case osWin2000:
        if (CheckSuite(kSuiteDatacenter)) return "Datacenter Server";
        if (CheckSuite(kSuiteEnterprise)) return "Advanced Server";
        return "Standard Edition";
      case osWinServer2003:
        if (CheckSuite(kSuiteDatacenter)) return "DataCenter Edition";
        if (CheckSuite(kSuiteEnterprise)) return "Enterprise Edition";
        if (CheckSuite(kSuiteBlade)) return "Web Edition";
        return "Standard Edition";
      default:
        return std::string();
    }
  }
  switch (product) {
    case osWinNT4:
      return "Workstation 4.0";
    case osWin2000:
      return "Professional";
    case osWinXP:
      if (IsMediaCenter()) return "Media Center Edition";
      if (IsTablet()) return "Tablet PC Edition";
      if (CheckSuite(kSuitePersonal)) return "Home Edition";
      return "Professional";
    default:
      return std::string();
  }
}

bool TOSInfo::CheckSuite(int mask) { return (Win32SuiteMask & mask) != 0; }

TOSProductType TOSInfo::ReadRegProductType() {
  rtl::TRegistry registry;  // released on every path, raising ones included
  registry.SetRootKey(winapi::HKeyLocalMachine());
  if (!registry.OpenKeyReadOnly(kProductOptionsKey)) return ptUnknown;
  const std::string productType = registry.ReadString("ProductType");
  registry.CloseKey();
  if (rtl::SameText(productType, "WINNT")) return ptNTWorkstation;
  if (rtl::SameText(productType, "LANMANNT")) return ptNTServer;
  if (rtl::SameText(productType, "SERVERNT")) return ptNTAdvancedServer;
  return ptUnknown;
}

bool TOSInfo::IsNT4ServicePack6a() {
  if (Product() != osWinNT4 || !rtl::SameText(Win32CSDVersion, "Service Pack 6")) return false;
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  return registry.KeyExists(kHotfixQ246009Key);
}
