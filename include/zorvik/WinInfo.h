// Which Windows this is, by the names people use today: every release from
// Windows 95 to Windows 11 and Windows Server 2025, its feature update,
// edition and processor architectures, whatever the program's manifest says
// and whatever a compatibility layer tells the process.
//
// These questions only read: none raises, and what cannot be known is "", 0
// or an unknown value. Calls that Windows 95 lacks are looked up at run time.
// TOSInfo and its report stay as they are beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvik {

// The Windows releases that TWinInfo::Release tells apart.
enum TWinRelease : std::uint8_t {
  wrUnknown,        // not a Windows of the 9x or NT family, or a 9x version it does not know
  wrWindows,        // an NT workstation version it does not know, named by its version
  wrWindowsServer,  // an NT server version or build it does not know
  wrWin95,
  wrWin95OSR2,
  wrWin98,
  wrWin98SE,
  wrWinMe,
  wrWinNT4Workstation,
  wrWinNT4Server,
  wrWin2000Professional,
  wrWin2000Server,
  wrWinXP,
  wrWinXPx64,
  wrWinServer2003,
  wrWinServer2003R2,
  wrWinHomeServer,
  wrWinVista,
  wrWinServer2008,
  wrWin7,
  wrWinServer2008R2,
  wrWin8,
  wrWinServer2012,
  wrWin81,
  wrWinServer2012R2,
  wrWin10,
  wrWin11,
  wrWinServer2016,
  wrWinServer2019,
  wrWinServer2022,
  wrWinServer2025,
  wrWinServerSemiAnnual,  // Windows Server, version 1709 to 20H2, and 23H2
  wrReleaseCount,         // the number of releases above: a new release goes before it
};

// The releases' names ("Windows 95" to "Windows Server 2025"; "unknown" for wrUnknown), indexed
// by TWinRelease.
extern const char* const WinReleaseNames[wrReleaseCount];

// Processor architectures.
enum TArchitecture : std::uint8_t { arUnknown, arX86, arX64, arARM64, arARM };

// "unknown", "x86", "x64", "ARM64" and "ARM", indexed by TArchitecture.
extern const char* const ArchitectureNames[arARM + 1];

// A version as the system has it.
struct TWinVersion {
  int Major;
  int Minor;
  int Build;
};

// The compatibility layer a program runs on instead of Windows: Wine (and Proton and CrossOver,
// which are Wine), with the system that hosts it; every field "" off Wine.
struct TWineInfo {
  std::string Version;      // wine_get_version: "8.0", "10.0", "9.0-rc2"
  std::string BuildId;      // wine_get_build_id: "wine-8.0 (Debian 8.0~repack-4)"
  std::string HostSystem;   // wine_get_host_version's system: "Linux", "Darwin"
  std::string HostRelease;  // and its release: "6.1.0-28-amd64"
};

// What this process is told of Windows when that is not what the machine runs: a compatibility
// layer ("Windows XP (Service Pack 3)" mode, or one that Windows applies by itself) has changed
// the version in the process's own memory.
struct TCompatibilityLayer {
  bool Present;             // false: the process is told what the machine runs
  TWinVersion Version;      // what the process is told: RtlGetVersion's answer
  TWinRelease Release;      // the release that the told version is on its own Windows
  std::string ServicePack;  // the told service pack: "Service Pack 3"; "" where none
  std::string Layers;       // __COMPAT_LAYER as the process was started: "WINXPSP3"; "" unset
};

// Whether a machine still gets security updates, against its own clock.
enum TSupportState : std::uint8_t {
  ssUnknown,    // the table has no date for this machine, or the clock cannot be read
  ssSupported,  // on or before the last day of security updates
  ssEnded,      // after it, or on a service pack older than the table's
};

// "unknown", "supported" and "ended", indexed by TSupportState.
extern const char* const SupportStateNames[ssEnded + 1];

// Why the support is unknown.
enum TSupportReason : std::uint8_t {
  srNone,                   // it is known: supported, or ended
  srReleaseNotInTable,      // the table has no row of the release
  srBuildNewerThanTable,    // the release's rows go by build, and the build is past them all
  srBuildNotInTable,        // the release's rows go by build, and none is of this one
  srServicePackNotInTable,  // the rows go by service pack, and this one is newer than theirs
  srChannelNotInTable,      // the build has no row of the machine's channel, nor one for all
  srNoChannel,    // the edition names no servicing channel, and the channels' dates differ
  srClockUnread,  // the date is known, but not today's
};

// "", "release-not-in-table", "build-newer-than-table", "build-not-in-table",
// "service-pack-not-in-table", "channel-not-in-table", "edition-names-no-channel" and
// "clock-unread", indexed by TSupportReason.
extern const char* const SupportReasonNames[srClockUnread + 1];

// Whether the machine installs paid Extended Security Updates: whether its update holds
// security fixes released after its release's last day of security updates.
enum TExtendedSecurityUpdates : std::uint8_t {
  euUnknown,       // the table has no date for this machine, or knows no such update of its build
  euNotSold,       // none are sold for the machine's release
  euNotInstalled,  // sold, and its update holds no fixes released after the release's last day
  euInstalled,     // its update holds such fixes, and the ESU's last day has not passed (or the
                   // clock cannot be read)
  euLapsed,        // its update holds such fixes, and the ESU's last day has passed
};

// "unknown", "not-sold", "not-installed", "installed" and "lapsed", indexed by
// TExtendedSecurityUpdates.
extern const char* const ExtendedSecurityUpdatesNames[euLapsed + 1];

// A day of the calendar; {0, 0, 0} for none.
struct TDate {
  int Year;
  int Month;
  int Day;
};

// The lifecycle of the machine's own Windows, by the table the library carries, which no newer
// release is guessed into.
struct TSupport {
  TSupportState State;
  // The servicing channel, from the release and GetProductInfo's edition: "home-pro",
  // "enterprise-education", "ltsc", "iot-ltsc", "iot-core", "server-ltsc", "server-semi-annual",
  // "server-annual", "fixed" (every release before Windows 10 and Server 2016); "" when it
  // cannot be told.
  std::string Channel;
  std::string SecurityUpdatesEnd;          // the last day of security updates, "2027-10-12"; ""
  std::string ExtendedSecurityUpdatesEnd;  // the last day of paid ESU, where sold; else ""
  TDate SecurityUpdatesEndDate;            // SecurityUpdatesEnd as a date
  TDate ExtendedSecurityUpdatesEndDate;    // ExtendedSecurityUpdatesEnd as a date
  // What that date is for: "Enterprise and Education editions of version 24H2", "Windows XP,
  // Service Pack 3"; "" without a date.
  std::string Scope;
  std::string TableDate;  // the month of the table's facts, "2026-08"
  TSupportReason Reason;  // why State is ssUnknown; srNone when it is not
  // Against the last day of paid Extended Security Updates: ssSupported on or before it, ssEnded
  // after; ssUnknown where none are sold or the clock cannot be read.
  TSupportState ExtendedState;
  // Whether the machine installs them, by its build and UBR: euInstalled or euLapsed from the
  // first update of its build that holds fixes released after the last day of security updates.
  TExtendedSecurityUpdates ExtendedSecurityUpdates;
};

// Questions about the running Windows, as class functions; nothing is cached.
class TWinInfo {
 public:
  TWinInfo() = delete;

  // The machine's own version, whatever the manifest and any compatibility layer tell the
  // process: on the NT family the kernel's shared page, with the build from the page from
  // Windows 10 on and from the registry's CurrentBuildNumber before it when a layer names
  // another release; else ToldVersion().
  static TWinVersion Version();
  // What this process is told, whatever its manifest: ntdll's RtlGetVersion on the NT family,
  // else the base version values (the build's low 16 bits on 95, 98 and Me); zeros when neither
  // can be read.
  static TWinVersion ToldVersion();
  // What this process is told when that differs from Version(), higher or lower; Present is
  // false when it does not, and always on 95, 98 and Me.
  static TCompatibilityLayer CompatibilityLayer();
  // The update build revision: the registry value UBR of Windows NT\CurrentVersion, else 0.
  static int UpdateBuildRevision();
  // The release, from the family, the true version, the product type, the suite and the
  // service pack text; a 10.0 system is never wrUnknown.
  static TWinRelease Release();
  // The feature update ("1809", "22H2", "24H2") from the build, else the registry's
  // DisplayVersion, else its ReleaseId, on 10.0 and later; else "".
  static std::string FeatureUpdate();
  // The edition: from GetProductInfo on Vista and later ("Pro", "Home", "Datacenter", ...),
  // else TOSInfo::Edition(); "" where none is known.
  static std::string Edition();
  // The edition's name for a GetProductInfo value, or "" for one that names none.
  static std::string EditionOfProduct(std::uint32_t productType);
  // The architecture this process runs as: IsWow64Process2's process machine under WOW64,
  // else the architecture the program was built for.
  static TArchitecture ProcessArchitecture();
  // The machine's architecture: IsWow64Process2's native machine, else GetNativeSystemInfo's,
  // else the program's own.
  static TArchitecture NativeArchitecture();
  // Wine, when this is Wine rather than Windows: ntdll's wine_get_version, wine_get_build_id and
  // wine_get_host_version, each "" where missing (all of them off Wine).
  static TWineInfo Wine();
  // Until when the machine's own release, feature update, service pack and channel get security
  // updates, whatever a compatibility layer tells the process.
  static TSupport Support();
  // One line for people, such as "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86
  // program on x64 Windows", followed by ", on Wine 8.0 (Linux 6.1.0-28-amd64)" under Wine and
  // then by ", told Windows XP (5.1.2600) by a compatibility layer" under one.
  static std::string DisplayName();
};

// Every answer above and TOSInfo's, with the 31-line report, as one JSON object in UTF-8 (text
// converted from the ANSI code page). A question that raises leaves its key out and adds its
// message to errors.
std::string OSInfoJson(std::vector<std::string>& errors);

// The same answers in Prometheus's text exposition format 0.0.4, for a textfile collector or a
// Pushgateway: UTF-8, LF line ends, a HELP and a TYPE line for each metric, and the same labels
// from run to run on one machine. A question that raises leaves its label "" and adds its
// message to errors.
std::string OSInfoPrometheus(std::vector<std::string>& errors);

// The library's version, ZORVIK_OSINFO_VERSION as "1.3.0".
std::string OSInfoVersionText();

// A version as "10.0.26100".
std::string VersionText(const TWinVersion& version);

// Text in the ANSI code page as UTF-8; a text the code page cannot convert is read as Latin-1.
std::string AnsiToUtf8(const std::string& ansi);

}  // namespace zorvik
