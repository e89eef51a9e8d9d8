/*
 * Works out which Windows the machine runs, even where a compatibility layer or manifest tells the
 * process otherwise, and puts it into words. OwnVersion is the centre: it compares the answer of
 * Told with the kernel's shared page, and the version, release, layer and display text all build
 * on it. Releases follow from version, build and product type, while editions and feature updates
 * come from tables. Functions that older systems lack are looked up at run time, with a fallback
 * when absent. No result is kept here, so a repeated question asks the system again.
 */
#include <zorvik/WinInfo.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <zorvik/UOSInfo.h>
#include <zorvik/rtl/Registry.h>
#include <zorvik/winapi/WinApi.h>

#include "UOSInfo/WinInfoDetail.h"

namespace zorvik {

// Indexed directly by TWinRelease, so the order must follow the enumeration. The last text repeats
// the one at index 2: a semi-annual server is told from an unrecognised one by the version that
// DisplayName adds after it, not by this name. A missing entry would leave a null pointer at the
// end, as the size is fixed by the enumerator and not by the list.
const char* const WinReleaseNames[wrWinServerSemiAnnual + 1] = {
    "unknown",
    "Windows",
    "Windows Server",
    "Windows 95",
    "Windows 95 OSR2",
    "Windows 98",
    "Windows 98 Second Edition",
    "Windows Me",
    "Windows NT 4.0 Workstation",
    "Windows NT 4.0 Server",
    "Windows 2000 Professional",
    "Windows 2000 Server",
    "Windows XP",
    "Windows XP Professional x64 Edition",
    "Windows Server 2003",
    "Windows Server 2003 R2",
    "Windows Home Server",
    "Windows Vista",
    "Windows Server 2008",
    "Windows 7",
    "Windows Server 2008 R2",
    "Windows 8",
    "Windows Server 2012",
    "Windows 8.1",
    "Windows Server 2012 R2",
    "Windows 10",
    "Windows 11",
    "Windows Server 2016",
    "Windows Server 2019",
    "Windows Server 2022",
    "Windows Server 2025",
    "Windows Server",
};

// Indexed by TArchitecture in the enumeration's order; DisplayName uses it without a range check,
// for the process and for the system.
const char* const ArchitectureNames[arARM + 1] = {"unknown", "x86", "x64", "ARM64", "ARM"};

namespace {

// Shared by the service pack, build, revision and feature update lookups. The key is opened
// read-only, so no elevated rights are needed.
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// A bit of Win32SuiteMask. ReleaseNT needs it because Windows Home Server reports version 5.2,
// just as Server 2003 does.
constexpr int kSuiteWhServer = 0x8000;
// Windows 11 still reports version 10.0, so the build alone separates it from Windows 10: 19045 is
// below this bound, 22631 above it.
constexpr int kFirstWindows11Build = 22000;

// One feature update; rows are found by equality, so their order carries no meaning and an
// in-between build matches none.
struct BuildName {
  int build;
  const char* name;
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

// GetProductInfo's PRODUCT_ values and their editions' names, in order: every one in MinGW's
// winnt.h that names an edition, then later ones from Microsoft's documentation of
// GetProductInfo. PRODUCT_UNDEFINED and PRODUCT_UNLICENSED name none. Two lists rather than a
// table of pointers: no pointer, and no relocation, for each of them.
constexpr std::uint16_t kEditionProducts[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06,  0x07,  0x08,  0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15,  0x16,  0x17,  0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
    0x1F, 0x20, 0x21, 0x22, 0x23, 0x24,  0x25,  0x26,  0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
    0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33,  0x34,  0x35,  0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,  0x43,  0x44,  0x45, 0x46, 0x47, 0x48, 0x4C, 0x4D, 0x4F,
    0x50, 0x54, 0x55, 0x56, 0x57, 0x58,  0x59,  0x5A,  0x5B, 0x5C, 0x5F, 0x60, 0x61, 0x62, 0x63,
    0x64, 0x65, 0x67, 0x68, 0x69, 0x6A,  0x6B,  0x6C,  0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79,  0x7A,  0x7B,  0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82,
    0x85, 0x83, 0x87, 0x8A, 0x8B, 0x8C,  0x8D,  0x8F,  0x90, 0x91, 0x92, 0x95, 0x9F, 0xA0, 0xA1,
    0xA2, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB,  0xAC,  0xAF,  0xB2, 0xB3, 0xB4, 0xB7, 0xB9, 0xBA, 0xBB,
    0xBC, 0xBD, 0xBF, 0xCA, 0xCB, 0x196, 0x197, 0x198,
};

// The names of kEditionProducts' values, in the same order, each ended by a NUL.
constexpr char kEditionNames[] =
    "Ultimate\0"                                                // 0x01
    "Home Basic\0"                                              // 0x02
    "Home Premium\0"                                            // 0x03
    "Enterprise\0"                                              // 0x04
    "Home Basic N\0"                                            // 0x05
    "Business\0"                                                // 0x06
    "Standard\0"                                                // 0x07
    "Datacenter\0"                                              // 0x08
    "Small Business Server\0"                                   // 0x09
    "Enterprise\0"                                              // 0x0A
    "Starter\0"                                                 // 0x0B
    "Datacenter (core installation)\0"                          // 0x0C
    "Standard (core installation)\0"                            // 0x0D
    "Enterprise (core installation)\0"                          // 0x0E
    "Enterprise for Itanium-based Systems\0"                    // 0x0F
    "Business N\0"                                              // 0x10
    "Web Server\0"                                              // 0x11
    "HPC Edition\0"                                             // 0x12
    "Home Server\0"                                             // 0x13
    "Storage Server Express\0"                                  // 0x14
    "Storage Server Standard\0"                                 // 0x15
    "Storage Server Workgroup\0"                                // 0x16
    "Storage Server Enterprise\0"                               // 0x17
    "for Windows Essential Server Solutions\0"                  // 0x18
    "Small Business Server Premium\0"                           // 0x19
    "Home Premium N\0"                                          // 0x1A
    "Enterprise N\0"                                            // 0x1B
    "Ultimate N\0"                                              // 0x1C
    "Web Server (core installation)\0"                          // 0x1D
    "Essential Business Server Management Server\0"             // 0x1E
    "Essential Business Server Security Server\0"               // 0x1F
    "Essential Business Server Messaging Server\0"              // 0x20
    "Foundation\0"                                              // 0x21
    "Home Server 2011\0"                                        // 0x22
    "without Hyper-V for Windows Essential Server Solutions\0"  // 0x23
    "Standard without Hyper-V\0"                                // 0x24
    "Datacenter without Hyper-V\0"                              // 0x25
    "Enterprise without Hyper-V\0"                              // 0x26
    "Datacenter without Hyper-V (core installation)\0"          // 0x27
    "Standard without Hyper-V (core installation)\0"            // 0x28
    "Enterprise without Hyper-V (core installation)\0"          // 0x29
    "Hyper-V Server\0"                                          // 0x2A
    "Storage Server Express (core installation)\0"              // 0x2B
    "Storage Server Standard (core installation)\0"             // 0x2C
    "Storage Server Workgroup (core installation)\0"            // 0x2D
    "Storage Server Enterprise (core installation)\0"           // 0x2E
    "Starter N\0"                                               // 0x2F
    "Pro\0"                                                     // 0x30
    "Pro N\0"                                                   // 0x31
    "Small Business Server 2011 Essentials\0"                   // 0x32
    "Server For SB Solutions\0"                                 // 0x33
    "Server Solutions Premium\0"                                // 0x34
    "Server Solutions Premium (core installation)\0"            // 0x35
    "Server For SB Solutions EM\0"                              // 0x36
    "Server For SB Solutions EM\0"                              // 0x37
    "MultiPoint Server\0"                                       // 0x38
    "MultiPoint Server (core installation)\0"                   // 0x39
    "Professional Embedded\0"                                   // 0x3A
    "Essential Server Solution Management\0"                    // 0x3B
    "Essential Server Solution Additional\0"                    // 0x3C
    "Essential Server Solution Management SVC\0"                // 0x3D
    "Essential Server Solution Additional SVC\0"                // 0x3E
    "Small Business Server Premium (core installation)\0"       // 0x3F
    "HPC Edition without Hyper-V\0"                             // 0x40
    "Embedded\0"                                                // 0x41
    "Starter E\0"                                               // 0x42
    "Home Basic E\0"                                            // 0x43
    "Home Premium E\0"                                          // 0x44
    "Professional E\0"                                          // 0x45
    "Enterprise E\0"                                            // 0x46
    "Ultimate E\0"                                              // 0x47
    "Enterprise Evaluation\0"                                   // 0x48
    "MultiPoint Server Standard\0"                              // 0x4C
    "MultiPoint Server Premium\0"                               // 0x4D
    "Standard Evaluation\0"                                     // 0x4F
    "Datacenter Evaluation\0"                                   // 0x50
    "Enterprise N Evaluation\0"                                 // 0x54
    "Embedded Automotive\0"                                     // 0x55
    "Embedded Industry A\0"                                     // 0x56
    "Thin PC\0"                                                 // 0x57
    "Embedded A\0"                                              // 0x58
    "Embedded Industry\0"                                       // 0x59
    "Embedded E\0"                                              // 0x5A
    "Embedded Industry E\0"                                     // 0x5B
    "Embedded Industry A E\0"                                   // 0x5C
    "Storage Server Workgroup Evaluation\0"                     // 0x5F
    "Storage Server Standard Evaluation\0"                      // 0x60
    "RT\0"                                                      // 0x61
    "Home N\0"                                                  // 0x62
    "Home China\0"                                              // 0x63
    "Home Single Language\0"                                    // 0x64
    "Home\0"                                                    // 0x65
    "Pro with Media Center\0"                                   // 0x67
    "Mobile\0"                                                  // 0x68
    "Embedded Industry Evaluation\0"                            // 0x69
    "Embedded Industry E Evaluation\0"                          // 0x6A
    "Embedded Evaluation\0"                                     // 0x6B
    "Embedded E Evaluation\0"                                   // 0x6C
    "Nano Server\0"                                             // 0x6D
    "Cloud Storage Server\0"                                    // 0x6E
    "Home Connected\0"                                          // 0x6F
    "Pro Student\0"                                             // 0x70
    "Home Connected N\0"                                        // 0x71
    "Pro Student N\0"                                           // 0x72
    "Home Connected Single Language\0"                          // 0x73
    "Home Connected China\0"                                    // 0x74
    "Connected Car\0"                                           // 0x75
    "Industry Handheld\0"                                       // 0x76
    "Team\0"                                                    // 0x77
    "ARM64 Server\0"                                            // 0x78
    "Education\0"                                               // 0x79
    "Education N\0"                                             // 0x7A
    "IoT Core\0"                                                // 0x7B
    "Cloud Host Infrastructure Server\0"                        // 0x7C
    "Enterprise LTSC\0"                                         // 0x7D
    "Enterprise N LTSC\0"                                       // 0x7E
    "Pro LTSC\0"                                                // 0x7F
    "Pro N LTSC\0"                                              // 0x80
    "Enterprise LTSC Evaluation\0"                              // 0x81
    "Enterprise N LTSC Evaluation\0"                            // 0x82
    "Mobile Enterprise\0"                                       // 0x85
    "IoT Core Commercial\0"                                     // 0x83
    "Holographic\0"                                             // 0x87
    "Pro Single Language\0"                                     // 0x8A
    "Pro China\0"                                               // 0x8B
    "Enterprise Subscription\0"                                 // 0x8C
    "Enterprise N Subscription\0"                               // 0x8D
    "Datacenter Nano Server\0"                                  // 0x8F
    "Standard Nano Server\0"                                    // 0x90
    "Datacenter (core installation)\0"                          // 0x91
    "Standard (core installation)\0"                            // 0x92
    "Utility VM\0"                                              // 0x95
    "Datacenter Evaluation (core installation)\0"               // 0x9F
    "Standard Evaluation (core installation)\0"                 // 0xA0
    "Pro for Workstations\0"                                    // 0xA1
    "Pro N for Workstations\0"                                  // 0xA2
    "Pro Education\0"                                           // 0xA4
    "Pro Education N\0"                                         // 0xA5
    "Azure Server (core installation)\0"                        // 0xA8
    "Azure Nano Server\0"                                       // 0xA9
    "Enterprise G\0"                                            // 0xAB
    "Enterprise G N\0"                                          // 0xAC
    "Enterprise multi-session\0"                                // 0xAF
    "S\0"                                                       // 0xB2
    "S N\0"                                                     // 0xB3
    "Team\0"                                                    // 0xB4
    "Cloud E\0"                                                 // 0xB7
    "IoT OS\0"                                                  // 0xB9
    "Cloud E N\0"                                               // 0xBA
    "IoT Edge OS\0"                                             // 0xBB
    "IoT Enterprise\0"                                          // 0xBC
    "Lite\0"                                                    // 0xBD
    "IoT Enterprise LTSC\0"                                     // 0xBF
    "SE N\0"                                                    // 0xCA
    "SE\0"                                                      // 0xCB
    "Azure Stack HCI\0"                                         // 0x196
    "Datacenter: Azure Edition\0"                               // 0x197
    "Datacenter: Azure Edition (core installation)\0";          // 0x198

// The NULs that end the names (the literal's own last one aside).
constexpr std::size_t NamesIn(const char* names, std::size_t size) {
  // Runs at compile time for the assertion below. Stopping at i + 1 < size leaves out the NUL that
  // the compiler adds: for "A\0B\0" the size is 5, indexes 0 to 3 are looked at, and the count is
  // 2.
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < size; ++i) count += names[i] == '\0';
  return count;
}
// EditionOfProduct walks both lists in step without a bounds check on the names, so a surplus
// value would make it read past the text. Only the counts are compared: two names in swapped
// places would still compile, so insert a value and its name at the same position.
static_assert(NamesIn(kEditionNames, sizeof kEditionNames) ==
                  sizeof kEditionProducts / sizeof kEditionProducts[0],
              "a name for each value, and a value for each name");

// A row replaces the whole name that DisplayName would otherwise join from release and edition.
// The edition is compared exactly, including case, which is why both spellings of "Workstation
// 4.0" have a row.
struct ProductName {
  TWinRelease release;
  const char* edition;  // nullptr: any
  const char* name;
};

// Where the release's name already says the edition, the products' own names.
constexpr ProductName kProductNames[] = {
    {wrWinNT4Workstation, "Workstation 4.0", "Windows NT 4.0 Workstation"},
    {wrWinNT4Workstation, "WorkStation 4.0", "Windows NT 4.0 Workstation"},
    {wrWinNT4Server, "Server 4.0", "Windows NT 4.0 Server"},
    {wrWinNT4Server, "Server 4.0, Enterprise Edition", "Windows NT 4.0 Server, Enterprise Edition"},
    {wrWinNT4Server, "Advanced Server 4.0", "Windows NT 4.0 Server, Enterprise Edition"},
    {wrWin2000Professional, "Professional", "Windows 2000 Professional"},
    {wrWin2000Server, "Standard Edition", "Windows 2000 Server"},
    {wrWin2000Server, "Advanced Server", "Windows 2000 Advanced Server"},
    {wrWin2000Server, "Datacenter Server", "Windows 2000 Datacenter Server"},
    {wrWinHomeServer, nullptr, "Windows Home Server"},
};

// A question that may raise, answered with fallback instead.
template <typename Question, typename Answer>
Answer OrElse(Question question, Answer fallback) {
  // The answer's type is taken from the fallback, so the question's result is converted to it.
  // Exceptions that do not derive from std::exception still pass through to the caller.
  try {
    return question();
  } catch (const std::exception&) {
    return fallback;
  }
}

// A system whose product type cannot be read counts as a workstation. Release comes here only when
// OwnVersion has no product type from the kernel.
bool IsServerSystem() {
  return OrElse([] { return TOSInfo::IsServer(); }, false);
}

// Looks a function up by name, so that a program still starts on systems that lack it.
// GetModuleHandle finds only modules already loaded and takes no reference, so there is nothing to
// free; nullptr stands for a missing module as well as a missing function.
winapi::ProcAddress Find(const char* module, const char* function) {
  winapi::Api& api = winapi::Current();
  const winapi::ModuleHandle handle = api.GetModuleHandleA(module);
  return handle == nullptr ? nullptr : api.GetProcAddress(handle, function);
}

// Takes the machine numbers of executable headers, as IsWow64Process2 gives them. They are a
// different numbering from the one in OfProcessorArchitecture, so the two must not be exchanged:
// x64 is 0x8664 here and 9 there. Both 32-bit ARM values lead to arARM.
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

// Takes the PROCESSOR_ARCHITECTURE_ numbers from the wProcessorArchitecture field of
// GetNativeSystemInfo's answer. Here 0 is a real answer, x86, and not a sign of missing data, so
// the call's success has to be checked first.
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
  // The function came with later Windows 10 releases, so its absence is normal and sends the
  // callers to their own fallbacks.
  const winapi::ProcAddress function = Find("kernel32", "IsWow64Process2");
  if (function == nullptr) return false;
  winapi::Api& api = winapi::Current();
  // Both are cleared before the call, so neither holds an old value if the call fails. After a
  // success, process may still be 0, which means that the process is not a WOW64 one.
  process = native = 0;
  return api.CallIsWow64Process2(function, api.GetCurrentProcess(), &process, &native) != 0;
}

// Expects major version 4, which Release checks first. The minor number separates the families
// (4.0, 4.10 and 4.90), and the service pack text separates a second edition from the first.
TWinRelease Release9x(int minor) {
  const std::string servicePack = TOSInfo::ServicePack();  // never raises on 9x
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

// Every server since 2016 reports 10.0, so only the build tells them apart. The exact builds must
// be handled before the range at the end, because 17763 lies inside that range and may still be
// Server 2019.
TWinRelease ReleaseServer10(int build) {
  switch (build) {
    case 14393:
      return wrWinServer2016;
    case 17763:
      // Also Windows Server, version 1809, whose Server Core editions are the semi-annual ones.
      return detail::IsSemiAnnualServerEdition() ? wrWinServerSemiAnnual : wrWinServer2019;
    case 20348:
      return wrWinServer2022;
    case 26100:
      return wrWinServer2025;
    case 25398:
      return wrWinServerSemiAnnual;
  }
  // Covers the semi-annual builds without listing them: 17134 falls in the range, while a build
  // such as 20000 matches nothing and gets the general server release instead of a guess.
  return build >= 16299 && build <= 19042 ? wrWinServerSemiAnnual : wrWindowsServer;
}

// One version number shared by a workstation and a server release. 5.1 had no server, so its row
// holds XP in both columns.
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

// Serves both sides: Release passes the machine's version, CompatibilityLayer the one the process
// is told. Version 5.2 also depends on the suite mask and a system metric, which are read here and
// not passed in.
TWinRelease ReleaseNT(const TWinVersion& v, bool server) {
  for (const NtRelease& row : kNtReleases) {
    // Both numbers must match, so a version between two rows is never rounded to a neighbour; it
    // falls through to the general names at the end.
    if (row.major == v.Major && row.minor == v.Minor) return server ? row.server : row.workstation;
  }
  if (v.Major == 5 && v.Minor == 2) {
    // The x64 edition of XP is built on the Server 2003 version, so a 5.2 that is not a server can
    // only be that.
    if (!server) return wrWinXPx64;
    // Must come before the R2 test: Home Server is a 5.2 server too, and would otherwise be named
    // Server 2003.
    if ((Win32SuiteMask & kSuiteWhServer) != 0) return wrWinHomeServer;
    // R2 kept the version number of Server 2003, so only this system metric, nonzero on R2, tells
    // them apart.
    return winapi::Current().GetSystemMetrics(winapi::kSmServerR2) != 0 ? wrWinServer2003R2
                                                                        : wrWinServer2003;
  }
  if (v.Major == 10 && v.Minor == 0) {
    if (server) return ReleaseServer10(v.Build);
    return v.Build >= kFirstWindows11Build ? wrWin11 : wrWin10;
  }
  // A version that no rule knows, such as 6.4, keeps a general name; DisplayName then adds the
  // number, giving "Windows 6.4".
  return server ? wrWindowsServer : wrWindows;
}

// Gives nullptr for an unlisted build, which lets FeatureUpdate turn to the registry. The builds
// of servers and workstations share one list: 17763 is "1809" for both.
const char* FeatureUpdateOfBuild(int build) {
  for (const BuildName& row : kFeatureUpdates) {
    if (row.build == build) return row.name;
  }
  return nullptr;
}

// A text value of Windows NT\CurrentVersion, or "".
std::string CurrentVersionText(const char* name) {
  // The caller cannot tell a missing key, a missing value and an empty text apart: all give "".
  // TRegistry is local, so the key is not held open from one question to the next.
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  if (!registry.OpenKeyReadOnly(kCurrentVersionKey)) return std::string();
  return OrElse([&] { return registry.ReadString(name); }, std::string());
}

// "10.0": what the registry's CurrentVersion holds.
std::string MajorMinor(const TWinVersion& v) {
  // Besides building display text, this gives the string that OwnVersion compares with the
  // registry, so a change of format here would make that comparison fail.
  return rtl::IntToStr(v.Major) + "." + rtl::IntToStr(v.Minor);
}

// A build number as the registry writes it: decimal digits, at most six.
int BuildOfText(const std::string& text) {
  // Six digits give at most 999999, so the sum below cannot overflow an int. Empty, longer or
  // non-digit text gives 0, which OwnVersion and DisplayName take to mean that no build is known.
  if (text.empty() || text.size() > 6) return 0;
  int build = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    // "7601" grows as 7, 76, 760, 7601.
    build = build * 10 + (c - '0');
  }
  return build;
}

// What this process is told into v: RtlGetVersion's answer on the NT family, which no
// manifest changes, else the base values; true when it is RtlGetVersion's.
bool Told(TWinVersion& v) {
  // Filled before any test, so v holds a usable version even when the function returns false.
  v = {Win32MajorVersion, Win32MinorVersion, Win32BuildNumber};
  if (!TOSInfo::IsWinNT()) return false;
  const winapi::ProcAddress rtlGetVersion = Find("ntdll", "RtlGetVersion");
  if (rtlGetVersion == nullptr) return false;
  winapi::RtlOsVersionInfo info;
  // RtlGetVersion expects the structure's size in its first field; the size has to be set after
  // the memset, which would wipe it.
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  // The call returns an NTSTATUS, where negative values are failures. Platform 2 is the NT family;
  // any other answer leaves the base values in v.
  if (winapi::Current().CallRtlGetVersion(rtlGetVersion, &info) < 0 || info.dwPlatformId != 2) {
    return false;
  }
  v = {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
       static_cast<int>(info.dwBuildNumber)};
  return true;
}

// All three parts count, so a layer that changes only the build is noticed too.
bool SameVersion(const TWinVersion& a, const TWinVersion& b) {
  return a.Major == b.Major && a.Minor == b.Minor && a.Build == b.Build;
}

// The machine's version, and whether the process is told another one.
struct MachineVersion {
  // Build is 0 when neither the shared page nor a matching registry gives it.
  TWinVersion version;
  // Stays false when the versions differ but RtlGetVersion did not answer, so false does not mean
  // that version equals the told one.
  bool layered;
  std::string servicePack;  // the machine's own, when layered
  int productType;          // the kernel's VER_NT_ product type when layered, else 0
};

// A layer rewrites the version in the process's own memory (the PEB), which both
// GetVersionEx and RtlGetVersion read; the kernel's shared page is the kernel's.
MachineVersion OwnVersion() {
  TWinVersion told;
  // Without RtlGetVersion's answer, what differs may be the manifest's doing: no layer is told.
  const bool toldByRtl = Told(told);
  // The starting answer is what the process is told, with no layer. Each early return below gives
  // it back unchanged, so a failed check leads to the told version and not to an empty one.
  MachineVersion own{told, false, std::string(), 0};
  if (!TOSInfo::IsWinNT()) return own;  // 95, 98 and Me have no such page and no layers
  winapi::Api& api = winapi::Current();
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  // The plausibility bounds keep an unfilled or odd page from replacing a good version: a major of
  // 0 or a number above 255 ends the comparison. Minor 0 is normal, as in 10.0.
  if (!api.ReadKernelSharedData(winapi::kSharedNtMajorVersion, &major) ||
      !api.ReadKernelSharedData(winapi::kSharedNtMinorVersion, &minor) || major == 0 ||
      major > 0xFF || minor > 0xFF) {
    return own;  // NT 3.x keeps no version there
  }
  // A build of 0 marks it as not yet known; the steps below fill it from the page, or else from
  // the registry.
  TWinVersion page{static_cast<int>(major), static_cast<int>(minor), 0};
  std::uint32_t build = 0;
  // The page carries the build number only from Windows 10 on, so it is not read for older
  // systems. The mask keeps the low 28 bits: 0xF0004A65 becomes 0x4A65, which is 19045.
  if (major >= 10 && api.ReadKernelSharedData(winapi::kSharedNtBuildNumber, &build)) {
    // The kernel's own build number carries its free or checked flag in the top bits.
    page.Build = static_cast<int>(build & 0x0FFFFFFFu);
  }
  std::string servicePack;
  if (page.Build == 0) {
    // The told build is the machine's where the told release is.
    if (page.Major == told.Major && page.Minor == told.Minor) return own;
    // Another release: its build and service pack as the registry keeps them for it.
    rtl::TRegistry registry;
    // Reached when the release differs and the page gave no build, for example on a machine with
    // 6.1 whose process is told 5.1.
    registry.SetRootKey(winapi::HKeyLocalMachine());
    if (registry.OpenKeyReadOnly(kCurrentVersionKey)) {
      const auto text = [&registry](const char* name) {
        return OrElse([&] { return registry.ReadString(name); }, std::string());
      };
      // The build and service pack are accepted only if the registry speaks of the same release as
      // the page. If not, the build stays 0, since a number from another release would be worse
      // than none.
      if (text("CurrentVersion") == MajorMinor(page)) {
        // CSDVersion is read only along with the build, so the service pack stays empty when the
        // page supplied the build itself.
        page.Build = BuildOfText(text("CurrentBuildNumber"));
        servicePack = text("CSDVersion");
      }
    }
  }
  // Equal versions mean that no layer changes them, and own already holds the right answer.
  if (SameVersion(page, told)) return own;
  // The order matters: the kernel's version is taken over in either case, but the difference is
  // called a layer only if RtlGetVersion gave the told version. A manifest can change the base
  // values, and that alone must not be reported as a layer.
  own.version = page;
  if (!toldByRtl) return own;
  own.layered = true;
  own.servicePack = servicePack;
  // GetVersionEx takes the product type from the page, so a layer leaves it; Wine's may not.
  std::uint32_t valid = 0;
  // 0 stays in own.productType if the page gives no usable value, and Release then asks
  // IsServerSystem.
  std::uint32_t productType = 0;
  // The flag is a single byte while the read returns 32 bits, so the mask drops its neighbours.
  // Values outside 1 to 3 are not product types and are ignored.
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
  // Values of up to 63 characters fit at the first try, since one place is needed for the ending
  // NUL.
  std::string buffer(64, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    const std::uint32_t length =
        api.GetEnvironmentVariableA(name, &buffer[0], static_cast<std::uint32_t>(buffer.size()));
    // GetEnvironmentVariable returns the length without the NUL when the value fits, and the
    // needed size with it when not. A 64-character value first returns 65; the buffer grows to 65,
    // and the second call returns 64, which is smaller. An unset variable returns 0 and so becomes
    // "".
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size it needs, and it may have grown since
  }
  // The value outgrew the buffer three times in a row; giving up here keeps the loop bounded.
  return std::string();
}

}  // namespace

// Told's result is dropped on purpose: v is filled either way, and a caller here does not learn
// which source answered.
TWinVersion TWinInfo::ToldVersion() {
  TWinVersion v;
  Told(v);
  return v;
}

// Reads the page, and at times the registry, again at each call; keep the result in a local when
// it is needed more than once.
TWinVersion TWinInfo::Version() { return OwnVersion().version; }

TCompatibilityLayer TWinInfo::CompatibilityLayer() {
  // The answer when there is no layer: Present is false, the release unknown, and the rest zero or
  // empty.
  TCompatibilityLayer layer{false, {0, 0, 0}, wrUnknown, std::string(), std::string()};
  if (!OwnVersion().layered) return layer;
  layer.Present = true;
  layer.Version = ToldVersion();
  // Names the release that the process believes in, so it uses the told version and the ordinary
  // server test rather than the kernel's product type that Release prefers.
  layer.Release = ReleaseNT(layer.Version, IsServerSystem());
  // The service pack as the process is told it; the machine's own is in MachineVersion, which
  // DisplayName shows separately.
  layer.ServicePack = Win32CSDVersion;
  layer.Layers = EnvironmentText("__COMPAT_LAYER");
  return layer;
}

// The last part of a build such as 19045.1234. 0 stands for a missing key, a missing value and an
// unreadable one alike, and DisplayName leaves it out.
int TWinInfo::UpdateBuildRevision() {
  if (!TOSInfo::IsWinNT()) return 0;
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  if (!registry.OpenKeyReadOnly(kCurrentVersionKey) || !registry.ValueExists("UBR")) return 0;
  return OrElse([&] { return static_cast<int>(registry.ReadInteger("UBR")); }, 0);
}

TWinRelease TWinInfo::Release() {
  // The 9x family is settled from the base values alone, as OwnVersion has no shared page to
  // compare there.
  if (TOSInfo::IsWin9x()) return Win32MajorVersion == 4 ? Release9x(Win32MinorVersion) : wrUnknown;
  if (TOSInfo::IsWinNT()) {
    const MachineVersion own = OwnVersion();
    // The kernel's product type wins when it is known: 1 is a workstation, 2 and 3 are a domain
    // controller and a server. Otherwise the process's own view decides.
    return ReleaseNT(own.version, own.productType != 0 ? own.productType != 1 : IsServerSystem());
  }
  return wrUnknown;
}

// Empty before Windows 10, and for a newer build that neither the table nor the registry names.
// The table is asked first, so a known build gets its name even when the registry cannot be read.
std::string TWinInfo::FeatureUpdate() {
  if (!TOSInfo::IsWinNT()) return std::string();
  const TWinVersion v = Version();
  if (v.Major < 10) return std::string();
  if (v.Major == 10 && v.Minor == 0) {
    if (const char* known = FeatureUpdateOfBuild(v.Build)) return known;
  }
  std::string name = CurrentVersionText("DisplayVersion");
  // ReleaseId is the older value and is read only when DisplayVersion is missing or empty.
  return name.empty() ? CurrentVersionText("ReleaseId") : name;
}

// Walks the numbers and the packed names in parallel. For 0x03 it starts at "Ultimate", moves 9
// bytes to "Home Basic", then 11 bytes to "Home Premium", which it returns. The numbers are not
// fully sorted (0x85 stands before 0x83), so a binary search would not work here.
std::string TWinInfo::EditionOfProduct(std::uint32_t productType) {
  const char* name = kEditionNames;
  for (const std::uint16_t product : kEditionProducts) {
    if (product == productType) return name;
    // Steps over the name and its NUL. After the last name it rests on the literal's own final
    // NUL, still inside the array.
    name += std::strlen(name) + 1;
  }
  // An unknown value gives "", so the display name simply has no edition.
  return std::string();
}

std::string TWinInfo::Edition() {
  std::uint32_t product = 0;
  // Once GetProductInfo has answered, its value is final: one without a name gives "" and does not
  // lead to the older method, which serves systems before version 6 and failed calls.
  if (detail::ProductInfo(product)) return EditionOfProduct(product);
  return OrElse([] { return TOSInfo::Edition(); }, std::string());
}

TArchitecture TWinInfo::ProcessArchitecture() {
  return detail::ProcessArchitecture(detail::BuiltFor());
}

TArchitecture TWinInfo::NativeArchitecture() {
  return detail::NativeArchitecture(detail::BuiltFor());
}

// These functions are exported by Wine's ntdll and not by Windows' own, so on Windows all four
// texts stay empty. DisplayName takes a non-empty Version as the sign of Wine.
TWineInfo TWinInfo::Wine() {
  TWineInfo wine;
  winapi::Api& api = winapi::Current();
  const auto text = [&api](const char* name) {
    const winapi::ProcAddress function = Find("ntdll", name);
    // A null answer is turned into "" because building a std::string from a null pointer is
    // undefined.
    const char* answer = function != nullptr ? api.CallWineGetText(function) : nullptr;
    return std::string(answer != nullptr ? answer : "");
  };
  wine.Version = text("wine_get_version");
  wine.BuildId = text("wine_get_build_id");
  const winapi::ProcAddress hostVersion = Find("ntdll", "wine_get_host_version");
  const char* system = nullptr;
  const char* release = nullptr;
  // The pointers start as null and are tested one by one, since a successful call may still leave
  // one of them unset.
  if (hostVersion != nullptr && api.CallWineGetHostVersion(hostVersion, &system, &release)) {
    wine.HostSystem = system != nullptr ? system : "";
    wine.HostRelease = release != nullptr ? release : "";
  }
  return wine;
}

std::string TWinInfo::DisplayName() { return detail::DisplayName(detail::BuiltFor()); }

// Three parts with dots, such as "10.0.19045"; the revision from UpdateBuildRevision is not
// included.
std::string VersionText(const TWinVersion& v) {
  return MajorMinor(v) + "." + rtl::IntToStr(v.Build);
}

namespace detail {

// Must not call Release: for build 17763 Release itself comes here through
// IsSemiAnnualServerEdition, and the two would call each other without end. It asks for the
// version instead, the machine's own, so a layer does not change which editions are possible.
bool ProductInfo(std::uint32_t& product) {
  product = 0;
  const TWinVersion v = TWinInfo::Version();
  // GetProductInfo exists from version 6.0 on; for older systems false sends Edition to TOSInfo.
  if (!TOSInfo::IsWinNT() || v.Major < 6) return false;
  const winapi::ProcAddress getProductInfo = Find("kernel32", "GetProductInfo");
  // The function returns zero on failure, so product counts only together with a true result.
  return getProductInfo != nullptr &&
         winapi::Current().CallGetProductInfo(
             getProductInfo, static_cast<std::uint32_t>(v.Major),
             static_cast<std::uint32_t>(v.Minor), static_cast<std::uint32_t>(Win32ServicePackMajor),
             static_cast<std::uint32_t>(Win32ServicePackMinor), &product) != 0;
}

// Asked by ReleaseServer10 for build 17763, which Server 2019 shares with version 1809. If the
// product cannot be read the answer is false, and the machine is taken for Server 2019.
bool IsSemiAnnualServerEdition() {
  std::uint32_t product = 0;
  // PRODUCT_DATACENTER_A_SERVER_CORE and PRODUCT_STANDARD_A_SERVER_CORE.
  return ProductInfo(product) && (product == 0x91 || product == 0x92);
}

// Gives 0 for no service pack, for the 9x family and for text without a number, so the caller
// cannot tell these apart.
int MachineServicePack() {
  if (!TOSInfo::IsWinNT()) return 0;
  const MachineVersion own = OwnVersion();
  // The numeric field is what the process is told, so it holds only without a layer; with one, the
  // text that OwnVersion found has to be read instead.
  if (!own.layered && Win32HaveExInfo) return Win32ServicePackMajor;
  // "Service Pack 6a": the number after the last space.
  const std::string& text = own.layered ? own.servicePack : Win32CSDVersion;
  // In "Service Pack 6a" the last space is at 12, so reading starts at "6", stops at "a" and gives
  // 6. Text with no space starts at its own end and gives 0.
  const std::string::size_type space = text.rfind(' ');
  int number = 0;
  // The test for number < 1000 allows at most one more digit after 999, so the result cannot pass
  // 9999 and never overflows.
  for (std::size_t i = space == std::string::npos ? text.size() : space + 1;
       i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 1000; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// Fixed when the code is compiled, so it describes the program and not the machine. It is handed
// on as a parameter, which lets the functions below be asked as if the program were built for
// another architecture.
TArchitecture BuiltFor() {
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

// An x86 program on an x64 system gets 0x014C as process and thus arX86. When process is 0 or the
// call is not available, the process runs as what it was built for.
TArchitecture ProcessArchitecture(TArchitecture builtFor) {
  std::uint16_t process = 0;
  std::uint16_t native = 0;
  // An x64 program on ARM64 is no WOW64 process: only a WOW64 one is told otherwise.
  if (Wow64Machines(process, native) && process != 0) return OfMachine(process);
  return builtFor;
}

// Tries three sources in turn: IsWow64Process2, then GetNativeSystemInfo, then the program's own
// architecture.
TArchitecture NativeArchitecture(TArchitecture builtFor) {
  std::uint16_t process = 0;
  std::uint16_t native = 0;
  // A successful answer is final even if OfMachine does not know the number; arUnknown is then
  // returned and the older function is not asked.
  if (Wow64Machines(process, native)) return OfMachine(native);
  const winapi::ProcAddress getNativeSystemInfo = Find("kernel32", "GetNativeSystemInfo");
  if (getNativeSystemInfo != nullptr) {
    winapi::SystemInfo info;
    std::memset(&info, 0, sizeof info);
    if (winapi::Current().CallGetNativeSystemInfo(getNativeSystemInfo, &info)) {
      return OfProcessorArchitecture(info.wProcessorArchitecture);
    }
  }
  // Without either function the system is taken to match the program; a system that old has no
  // better source here.
  return builtFor;
}

// Joins the parts in a fixed order: name and edition, feature update, service pack, build,
// architectures, Wine, layer. A typical result is "Windows 10 Pro, version 22H2 (OS build
// 19045.1234), x64 program on x64 Windows". Parts that are empty are left out along with their
// punctuation.
std::string DisplayName(TArchitecture builtFor) {
  const TWinRelease release = TWinInfo::Release();
  const TWinVersion v = TWinInfo::Version();
  const std::string edition = TWinInfo::Edition();
  std::string name = WinReleaseNames[release];
  // The general names say nothing about which release it is, so the version number is added to
  // them.
  if (release == wrWindows || release == wrWindowsServer || release == wrUnknown) {
    name += " " + MajorMinor(v);
  }
  const auto product =
      std::find_if(std::begin(kProductNames), std::end(kProductNames), [&](const ProductName& row) {
        // A null edition is tested first, as it matches everything and must not reach the string
        // comparison.
        return row.release == release && (row.edition == nullptr || edition == row.edition);
      });
  if (product != std::end(kProductNames)) {
    // Replaces the name instead of adding to it; otherwise an Advanced Server would read "Windows
    // 2000 Server Advanced Server".
    name = product->name;
  } else if (!edition.empty()) {
    name += " " + edition;
  }
  const std::string featureUpdate = TWinInfo::FeatureUpdate();
  if (!featureUpdate.empty()) name += ", version " + featureUpdate;
  // 95 OSR2 and 98 SE are named by theirs already.
  const MachineVersion own = OwnVersion();
  if (own.layered) {
    // With a layer, the service pack text of the process belongs to the told release, so only the
    // machine's own is shown here.
    if (!own.servicePack.empty()) name += ", " + own.servicePack;
  } else if (TOSInfo::IsWinNT() && !Win32CSDVersion.empty()) {
    // TOSInfo's text is preferred, and the raw one stands in if that question raises.
    name += ", " + OrElse([] { return TOSInfo::ServicePack(); }, Win32CSDVersion);
  }
  if (v.Major >= 10) {
    // The revision follows the build after a dot, and is dropped when it is 0 so that the text
    // does not end in ".0".
    const int ubr = TWinInfo::UpdateBuildRevision();
    name += " (OS build " + rtl::IntToStr(v.Build);
    if (ubr != 0) name += "." + rtl::IntToStr(ubr);
    name += ")";
  } else if (v.Build != 0) {
    // 0: a layer hides it and the registry is another release's.
    name += " (build " + rtl::IntToStr(v.Build) + ")";
  }
  name += ", ";
  name += ArchitectureNames[ProcessArchitecture(builtFor)];
  name += " program on ";
  name += ArchitectureNames[NativeArchitecture(builtFor)];
  name += " Windows";
  const TWineInfo wine = TWinInfo::Wine();
  if (!wine.Version.empty()) {
    name += ", on Wine " + wine.Version;
    // The space is added only when both parts are present, so a lone system or release name has no
    // stray blank.
    const std::string host = wine.HostSystem +
                             (wine.HostSystem.empty() || wine.HostRelease.empty() ? "" : " ") +
                             wine.HostRelease;
    if (!host.empty()) name += " (" + host + ")";
  }
  // Comes last and names the other side: the text so far describes the machine, this part what the
  // process is told instead.
  if (own.layered) {
    const TCompatibilityLayer layer = TWinInfo::CompatibilityLayer();
    name += ", told ";
    name += WinReleaseNames[layer.Release];
    name += " (" + VersionText(layer.Version) + ") by a compatibility layer";
  }
  return name;
}

}  // namespace detail
}  // namespace zorvik
