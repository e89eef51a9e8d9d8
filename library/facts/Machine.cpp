#include "facts/Machine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <zorvik/UOSInfo.h>
#include <zorvik/rtl/Registry.h>
#include <zorvik/winapi/WinApi.h>

#include "facts/Editions.h"
#include "lifecycle/Support.h"

namespace zorvik {

namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsUpdateRestartKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr const char* kServicingRestartKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kControlKey = "SYSTEM\\CurrentControlSet\\Control";
constexpr const char* kSecureBootKey = "SYSTEM\\CurrentControlSet\\Control\\SecureBoot";
constexpr const char* kSecureBootStateKey = "SYSTEM\\CurrentControlSet\\Control\\SecureBoot\\State";
constexpr const char* kSecureBootServicingKey =
    "SYSTEM\\CurrentControlSet\\Control\\SecureBoot\\Servicing";
constexpr int kSuiteWhServer = 0x8000;
constexpr int kFirstWindows11Build = 22000;

// A build and its feature update's name: no pointer, and no relocation, a row.
struct BuildName {
  std::uint16_t build;
  char name[5];
};

// Feature updates by their first build: Windows 10, Windows 11, and the
// servers whose builds no workstation has (Server 2022, the annual 23H2).
constexpr BuildName kFeatureUpdates[] = {
    {10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"}, {16299, "1709"},
    {17134, "1803"}, {17763, "1809"}, {18362, "1903"}, {18363, "1909"}, {19041, "2004"},
    {19042, "20H2"}, {19043, "21H1"}, {19044, "21H2"}, {19045, "22H2"}, {22000, "21H2"},
    {20348, "21H2"}, {22621, "22H2"}, {22631, "23H2"}, {25398, "23H2"}, {26100, "24H2"},
    {26200, "25H2"}, {28000, "26H1"},
};

// A question that may raise, answered with fallback instead.
template <typename Question, typename Answer>
Answer OrElse(Question question, Answer fallback) {
  try {
    return question();
  } catch (const std::exception&) {
    return fallback;
  }
}

winapi::ProcAddress Find(const char* module, const char* function) {
  winapi::Api& api = winapi::Current();
  const winapi::ModuleHandle handle = api.GetModuleHandleA(module);
  return handle == nullptr ? nullptr : api.GetProcAddress(handle, function);
}

TArchitecture OfMachine(std::uint16_t machine) {
  switch (machine) {
    case 0x014C:
      return arX86;
    case 0x8664:
      return arX64;
    case 0xAA64:
      return arARM64;
    case 0x01C0:
    case 0x01C4:
      return arARM;
    default:
      return arUnknown;
  }
}

TArchitecture OfProcessorArchitecture(std::uint16_t architecture) {
  switch (architecture) {
    case 0:
      return arX86;
    case 9:
      return arX64;
    case 12:
      return arARM64;
    case 5:
      return arARM;
    default:
      return arUnknown;
  }
}

// IsWow64Process2's answer, when it has one.
bool Wow64Machines(std::uint16_t& process, std::uint16_t& native) {
  const winapi::ProcAddress function = Find("kernel32", "IsWow64Process2");
  if (function == nullptr) return false;
  winapi::Api& api = winapi::Current();
  process = native = 0;
  return api.CallIsWow64Process2(function, api.GetCurrentProcess(), &process, &native) != 0;
}

TWinRelease Release9x(int minor, const std::string& servicePack) {
  switch (minor) {
    case 0:
      return servicePack == "OSR2" ? wrWin95OSR2 : wrWin95;
    case 10:
      return servicePack == "SE" ? wrWin98SE : wrWin98;
    case 90:
      return wrWinMe;
    default:
      return wrUnknown;
  }
}

TWinRelease ReleaseServer10(int build, bool semiAnnualEdition) {
  switch (build) {
    case 14393:
      return wrWinServer2016;
    case 17763:
      // Also Windows Server, version 1809, whose Server Core editions are the semi-annual ones.
      return semiAnnualEdition ? wrWinServerSemiAnnual : wrWinServer2019;
    case 20348:
      return wrWinServer2022;
    case 26100:
      return wrWinServer2025;
    case detail::kServerAnnualBuild:
      return wrWinServerSemiAnnual;
  }
  return build >= 16299 && build <= 19042 ? wrWinServerSemiAnnual : wrWindowsServer;
}

struct NtRelease {
  int major;
  int minor;
  TWinRelease workstation;
  TWinRelease server;
};

// The NT versions that the product type alone tells apart; 5.2 and 10.0 need more.
constexpr NtRelease kNtReleases[] = {
    {4, 0, wrWinNT4Workstation, wrWinNT4Server},
    {5, 0, wrWin2000Professional, wrWin2000Server},
    {5, 1, wrWinXP, wrWinXP},
    {6, 0, wrWinVista, wrWinServer2008},
    {6, 1, wrWin7, wrWinServer2008R2},
    {6, 2, wrWin8, wrWinServer2012},
    {6, 3, wrWin81, wrWinServer2012R2},
};

TWinRelease ReleaseNT(const TWinVersion& v, bool server, bool semiAnnualEdition) {
  for (const NtRelease& row : kNtReleases) {
    if (row.major == v.Major && row.minor == v.Minor) return server ? row.server : row.workstation;
  }
  if (v.Major == 5 && v.Minor == 2) {
    if (!server) return wrWinXPx64;
    if ((Win32SuiteMask & kSuiteWhServer) != 0) return wrWinHomeServer;
    return winapi::Current().GetSystemMetrics(winapi::kSmServerR2) != 0 ? wrWinServer2003R2
                                                                        : wrWinServer2003;
  }
  if (v.Major == 10 && v.Minor == 0) {
    if (server) return ReleaseServer10(v.Build, semiAnnualEdition);
    return v.Build >= kFirstWindows11Build ? wrWin11 : wrWin10;
  }
  return server ? wrWindowsServer : wrWindows;
}

const BuildName* FeatureUpdateOfBuild(int build) {
  for (const BuildName& row : kFeatureUpdates) {
    if (row.build == build) return &row;
  }
  return nullptr;
}

// Windows NT\CurrentVersion, opened once for a record: its values, each "" or 0 where it is
// missing or cannot be read, and off NT.
class CurrentVersionKey {
 public:
  CurrentVersionKey() {
    registry_.SetRootKey(winapi::HKeyLocalMachine());
    open_ = TOSInfo::IsWinNT() && registry_.OpenKeyReadOnly(kCurrentVersionKey);
  }
  std::string Text(const char* name) {
    if (!open_) return std::string();
    return OrElse([&] { return registry_.ReadString(name); }, std::string());
  }
  // Asked once: a missing value fails the read as one of another type does.
  int Ubr() {
    if (!open_) return 0;
    return OrElse([&] { return static_cast<int>(registry_.ReadInteger("UBR")); }, 0);
  }

 private:
  rtl::TRegistry registry_;
  bool open_ = false;
};

// "10.0": what the registry's CurrentVersion holds.
std::string MajorMinor(const TWinVersion& v) {
  return rtl::IntToStr(v.Major) + "." + rtl::IntToStr(v.Minor);
}

// A build number as the registry writes it: decimal digits, at most six.
int BuildOfText(const std::string& text) {
  if (text.empty() || text.size() > 6) return 0;
  int build = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    build = build * 10 + (c - '0');
  }
  return build;
}

// What this process is told into v: RtlGetVersion's answer on the NT family, which no
// manifest changes, else the base values; true when it is RtlGetVersion's.
bool Told(TWinVersion& v) {
  v = {Win32MajorVersion, Win32MinorVersion, Win32BuildNumber};
  if (!TOSInfo::IsWinNT()) return false;
  const winapi::ProcAddress rtlGetVersion = Find("ntdll", "RtlGetVersion");
  if (rtlGetVersion == nullptr) return false;
  winapi::RtlOsVersionInfo info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (winapi::Current().CallRtlGetVersion(rtlGetVersion, &info) < 0 || info.dwPlatformId != 2) {
    return false;
  }
  v = {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
       static_cast<int>(info.dwBuildNumber)};
  return true;
}

bool SameVersion(const TWinVersion& a, const TWinVersion& b) {
  return a.Major == b.Major && a.Minor == b.Minor && a.Build == b.Build;
}

// The machine's version, and whether the process is told another one.
struct MachineVersion {
  TWinVersion told;  // what the process is told
  bool toldByRtl;    // told by RtlGetVersion, which no manifest changes
  TWinVersion version;
  bool layered;
  std::string servicePack;  // the machine's own, when layered
  int productType;          // the kernel's VER_NT_ product type when layered, else 0
};

// A layer rewrites the version in the process's own memory (the PEB), which both
// GetVersionEx and RtlGetVersion read; the kernel's shared page is the kernel's.
MachineVersion OwnVersion(CurrentVersionKey& key) {
  TWinVersion told;
  // Without RtlGetVersion's answer, what differs may be the manifest's doing: no layer is told.
  const bool toldByRtl = Told(told);
  MachineVersion own{told, toldByRtl, told, false, std::string(), 0};
  if (!TOSInfo::IsWinNT()) return own;  // 95, 98 and Me have no such page and no layers
  winapi::Api& api = winapi::Current();
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  if (!api.ReadKernelSharedData(winapi::kSharedNtMajorVersion, &major) ||
      !api.ReadKernelSharedData(winapi::kSharedNtMinorVersion, &minor) || major == 0 ||
      major > 0xFF || minor > 0xFF) {
    return own;  // NT 3.x keeps no version there
  }
  TWinVersion page{static_cast<int>(major), static_cast<int>(minor), 0};
  std::uint32_t build = 0;
  if (major >= 10 && api.ReadKernelSharedData(winapi::kSharedNtBuildNumber, &build)) {
    // The kernel's own build number carries its free or checked flag in the top bits.
    page.Build = static_cast<int>(build & 0x0FFFFFFFu);
  }
  std::string servicePack;
  if (page.Build == 0) {
    // The told build is the machine's where the told release is.
    if (page.Major == told.Major && page.Minor == told.Minor) return own;
    // Another release: its build and service pack as the registry keeps them for it.
    if (key.Text("CurrentVersion") == MajorMinor(page)) {
      page.Build = BuildOfText(key.Text("CurrentBuildNumber"));
      servicePack = key.Text("CSDVersion");
    }
  }
  if (SameVersion(page, told)) return own;
  own.version = page;
  if (!toldByRtl) return own;
  own.layered = true;
  own.servicePack = servicePack;
  // GetVersionEx takes the product type from the page, so a layer leaves it; Wine's may not.
  std::uint32_t valid = 0;
  std::uint32_t productType = 0;
  if (api.ReadKernelSharedData(winapi::kSharedProductTypeIsValid, &valid) && (valid & 0xFF) != 0 &&
      api.ReadKernelSharedData(winapi::kSharedNtProductType, &productType) && productType >= 1 &&
      productType <= 3) {
    own.productType = static_cast<int>(productType);
  }
  return own;
}

// An environment variable of this process, or "" when it is unset.
std::string EnvironmentText(const char* name) {
  winapi::Api& api = winapi::Current();
  std::string buffer(64, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    const std::uint32_t length =
        api.GetEnvironmentVariableA(name, &buffer[0], static_cast<std::uint32_t>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size it needs, and it may have grown since
  }
  return std::string();
}

// GetProductInfo's PRODUCT_ value for the machine's version, from Vista on: false when it
// cannot be asked.
bool ProductInfo(const TWinVersion& v, std::uint32_t& product) {
  product = 0;
  if (!TOSInfo::IsWinNT() || v.Major < 6) return false;
  const winapi::ProcAddress getProductInfo = Find("kernel32", "GetProductInfo");
  return getProductInfo != nullptr &&
         winapi::Current().CallGetProductInfo(
             getProductInfo, static_cast<std::uint32_t>(v.Major),
             static_cast<std::uint32_t>(v.Minor), static_cast<std::uint32_t>(Win32ServicePackMajor),
             static_cast<std::uint32_t>(Win32ServicePackMinor), &product) != 0;
}

// The machine's own service pack number (6 of "Service Pack 6a"), whatever a layer tells; 0
// where none or off NT.
int MachineServicePack(const MachineVersion& own) {
  if (!TOSInfo::IsWinNT()) return 0;
  if (!own.layered && Win32HaveExInfo) return Win32ServicePackMajor;
  // "Service Pack 6a": the number after the last space.
  const std::string& text = own.layered ? own.servicePack : Win32CSDVersion;
  const std::string::size_type space = text.rfind(' ');
  int number = 0;
  for (std::size_t i = space == std::string::npos ? text.size() : space + 1;
       i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 1000; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

std::string FeatureUpdateOf(const TWinVersion& v, CurrentVersionKey& key) {
  if (!TOSInfo::IsWinNT() || v.Major < 10) return std::string();
  if (v.Major == 10 && v.Minor == 0) {
    if (const BuildName* known = FeatureUpdateOfBuild(v.Build)) {
      return known->name;
    }
  }
  std::string name = key.Text("DisplayVersion");
  return name.empty() ? key.Text("ReleaseId") : name;
}

TWineInfo WineOf() {
  TWineInfo wine;
  winapi::Api& api = winapi::Current();
  const auto text = [&api](const char* name) {
    const winapi::ProcAddress function = Find("ntdll", name);
    const char* answer = function != nullptr ? api.CallWineGetText(function) : nullptr;
    return std::string(answer != nullptr ? answer : "");
  };
  wine.Version = text("wine_get_version");
  wine.BuildId = text("wine_get_build_id");
  const winapi::ProcAddress hostVersion = Find("ntdll", "wine_get_host_version");
  const char* system = nullptr;
  const char* release = nullptr;
  if (hostVersion != nullptr && api.CallWineGetHostVersion(hostVersion, &system, &release)) {
    wine.HostSystem = system != nullptr ? system : "";
    wine.HostRelease = release != nullptr ? release : "";
  }
  return wine;
}

// The architectures of the process and the machine, from one IsWow64Process2.
void ArchitecturesOf(TArchitecture builtFor, TMachine& m) {
  std::uint16_t process = 0;
  std::uint16_t native = 0;
  m.ProcessArchitecture = m.NativeArchitecture = builtFor;
  if (Wow64Machines(process, native)) {
    // An x64 program on ARM64 is no WOW64 process: only a WOW64 one is told otherwise.
    if (process != 0) m.ProcessArchitecture = OfMachine(process);
    m.NativeArchitecture = OfMachine(native);
    return;
  }
  const winapi::ProcAddress getNativeSystemInfo = Find("kernel32", "GetNativeSystemInfo");
  if (getNativeSystemInfo != nullptr) {
    winapi::SystemInfo info;
    std::memset(&info, 0, sizeof info);
    if (winapi::Current().CallGetNativeSystemInfo(getNativeSystemInfo, &info)) {
      m.NativeArchitecture = OfProcessorArchitecture(info.wProcessorArchitecture);
    }
  }
}

// The signs of a pending restart that m's Windows keeps, read as they stand.
void RestartOf(TMachine& m) {
  TRestart& restart = m.Restart;
  if (TOSInfo::IsWin9x()) {
    // 95 to Me replace files from WININIT.INI's [rename] at the next start: one entry is enough.
    char entry[4];
    restart.Kept = rrFileRenames;
    if (winapi::Current().GetPrivateProfileSectionA("rename", entry, sizeof entry, "WININIT.INI") !=
        0) {
      restart.Pending = rrFileRenames;
    }
    return;
  }
  if (!TOSInfo::IsWinNT()) return;
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  // Windows writes these keys in its own view, which a 32-bit process sees only when it asks.
  const bool process32 = m.ProcessArchitecture == arX86 || m.ProcessArchitecture == arARM;
  if (process32 && (m.NativeArchitecture == arX64 || m.NativeArchitecture == arARM64)) {
    registry.SetView(winapi::kKeyWow64_64Key);
  }
  const int major = m.Version.Major;
  restart.Kept = rrFileRenames;
  if (major >= 5) {
    restart.Kept |= rrWindowsUpdate;
    if (registry.KeyPresent(kWindowsUpdateRestartKey)) restart.Pending |= rrWindowsUpdate;
  }
  if (major >= 6) {
    restart.Kept |= rrServicing;
    if (registry.KeyPresent(kServicingRestartKey)) restart.Pending |= rrServicing;
  }
  // A key that does not open leaves none open: the read then fails, naming the value.
  registry.OpenKeyReadOnly(kSessionManagerKey);
  for (const std::string& text : registry.ReadMultiString("PendingFileRenameOperations")) {
    if (!text.empty()) restart.Pending |= rrFileRenames;
  }
}

// Secure Boot's values, read as they stand: SYSTEM is one key in both registry views.
void SecureBootOf(TMachine& m) {
  TSecureBoot& secureBoot = m.SecureBoot;
  if (!TOSInfo::IsWinNT()) return;
  const winapi::ProcAddress getFirmwareType = Find("kernel32", "GetFirmwareType");
  if (getFirmwareType != nullptr &&
      winapi::Current().CallGetFirmwareType(getFirmwareType, &secureBoot.FirmwareType) != 0) {
    secureBoot.Kept = sbFirmwareType;
  }
  const struct {
    const char* key;
    const char* name;
    TSecureBootValue bit;
    std::uint32_t* value;
  } dwords[] = {
      // Windows PE's sign, which full Windows keeps too: where GetFirmwareType cannot be asked.
      {kControlKey, "PEFirmwareType", sbFirmwareType, &secureBoot.FirmwareType},
      {kSecureBootKey, "AvailableUpdates", sbAvailableUpdates, &secureBoot.AvailableUpdates},
      {kSecureBootStateKey, "UEFISecureBootEnabled", sbEnabled, &secureBoot.Enabled},
      {kSecureBootServicingKey, "UEFICA2023Error", sbError, &secureBoot.Error},
      {kSecureBootServicingKey, "WindowsUEFICA2023Capable", sbCapable, &secureBoot.Capable},
  };
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  const char* open = nullptr;
  bool opened = false;
  // A key that is there but cannot be opened fails the question, naming it: it is no "not kept".
  const auto openKey = [&](const char* key) {
    if (key != open) opened = registry.KeyPresent(key) && registry.OpenKeyReadOnly(key);
    open = key;
    return opened;
  };
  for (const auto& row : dwords) {
    if ((secureBoot.Kept & row.bit) != 0 || !openKey(row.key) || !registry.ValueExists(row.name)) {
      continue;
    }
    *row.value = registry.ReadInteger(row.name);
    secureBoot.Kept |= row.bit;
  }
  if (openKey(kSecureBootServicingKey) && registry.ValueExists("UEFICA2023Status")) {
    secureBoot.Status = registry.ReadString("UEFICA2023Status");
    secureBoot.Kept |= sbStatus;
  }
}

// Asks a question that may raise; its failure goes into the record. One function for them all,
// not one a question: the DLL stays small.
void Ask(TMachine& m, TQuestion question, void (*ask)(TMachine&)) {
  try {
    ask(m);
  } catch (const std::exception& error) {
    m.FailedQuestions |= 1u << question;
    m.FailureMessages[question] = error.what();
  }
}

}  // namespace

// Made once, not in each place a record is kept: the DLL stays small.
TMachine::~TMachine() = default;

const std::string* TMachine::Failed(TQuestion question) const {
  return question < qQuestionCount && (FailedQuestions >> question & 1) != 0
             ? &FailureMessages[question]
             : nullptr;
}

int detail::UpdateBuildRevision() { return CurrentVersionKey().Ubr(); }

TArchitecture detail::BuiltFor() {
#if defined(__x86_64__) || defined(_M_X64)
  return arX64;
#elif defined(__i386__) || defined(_M_IX86)
  return arX86;
#elif defined(__aarch64__) || defined(_M_ARM64)
  return arARM64;
#elif defined(__arm__) || defined(_M_ARM)
  return arARM;
#else
  return arUnknown;
#endif
}

TMachine detail::ReadMachine(TArchitecture builtFor) {
  TMachine m{};
  // What the process is told, in TQuestion's order: the record's failures keep it.
  m.Product = TOSInfo::Product();
  m.BuildNumber = TOSInfo::BuildNumber();
  m.ProductType = ptNA;
  Ask(m, qProductType, [](TMachine& r) { r.ProductType = TOSInfo::ProductType(); });
  Ask(m, qServer, [](TMachine& r) { r.Server = TOSInfo::IsServer(); });
  Ask(m, qWow64, [](TMachine& r) { r.Wow64 = TOSInfo::IsWOW64(); });
  Ask(m, qOSEdition, [](TMachine& r) { r.OSEdition = TOSInfo::Edition(); });
  Ask(m, qOSServicePack, [](TMachine& r) { r.OSServicePack = TOSInfo::ServicePack(); });
  m.Tablet = TOSInfo::IsTablet();
  m.MediaCenter = TOSInfo::IsMediaCenter();

  CurrentVersionKey key;
  const MachineVersion own = OwnVersion(key);
  m.ToldVersion = own.told;
  m.Version = own.version;
  std::uint32_t product = 0;
  if (ProductInfo(m.Version, product)) {
    m.Edition = EditionOf(product);
  } else {
    m.Edition = {0, m.OSEdition, scNone, false, false};
  }
  const bool toldServer = m.Server;  // false where it failed
  if (TOSInfo::IsWin9x()) {
    m.Release = Win32MajorVersion == 4 ? Release9x(Win32MinorVersion, m.OSServicePack) : wrUnknown;
  } else if (TOSInfo::IsWinNT()) {
    const bool server = own.productType != 0 ? own.productType != 1 : toldServer;
    m.Release = ReleaseNT(m.Version, server, m.Edition.SemiAnnual);
  } else {
    m.Release = wrUnknown;
  }
  m.FeatureUpdate = FeatureUpdateOf(m.Version, key);
  m.UpdateBuildRevision = key.Ubr();
  ArchitecturesOf(builtFor, m);
  Ask(m, qRestart, RestartOf);
  Ask(m, qSecureBoot, SecureBootOf);
  m.Wine = WineOf();
  m.CompatibilityLayer = {false, {0, 0, 0}, wrUnknown, std::string(), std::string()};
  if (own.layered) {
    m.CompatibilityLayer = {true, own.told, ReleaseNT(own.told, toldServer, m.Edition.SemiAnnual),
                            Win32CSDVersion, EnvironmentText("__COMPAT_LAYER")};
  }
  m.ServicePackNumber = MachineServicePack(own);
  m.Support = SupportOf(m.Release, m.Version.Build, m.UpdateBuildRevision, m.Edition.Channel,
                        m.ServicePackNumber, m.FeatureUpdate);
  // The machine's own service pack: a layer's machine keeps it in the registry; else the one
  // the process is told, which no manifest changes on NT, and the raw text where that failed.
  if (own.layered) {
    m.ServicePack = own.servicePack;
  } else if (TOSInfo::IsWinNT() && !Win32CSDVersion.empty()) {
    m.ServicePack = m.Failed(qOSServicePack) != nullptr ? Win32CSDVersion : m.OSServicePack;
  }
  return m;
}

TMachine ReadMachine() { return detail::ReadMachine(detail::BuiltFor()); }

}  // namespace zorvik
