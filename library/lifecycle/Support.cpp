// Until when the machine gets security updates: Microsoft's lifecycle dates as a table of
// eight-byte rows, keyed by release and by build (Windows 10, 11 and the semi-annual servers)
// or service pack (the rest), looked up for the machine's own release and servicing channel.
#include "lifecycle/Support.h"

#include <zorvik/winapi/WinApi.h>

namespace zorvik {

namespace {

// In rows, the fixed lifecycle's channel stands for every edition that has no row of its own
// for that build, as it holds for every edition of the releases before Windows 10.
constexpr TServicingChannel chAll = scFixed;

// What a row's channel covers, in a date's scope.
const char* const kChannelScopes[] = {
    "every edition",
    "Home and Pro editions",
    "Enterprise and Education editions",
    "Enterprise LTSC",
    "IoT Enterprise LTSC",
    "IoT Core",
    "Long-Term Servicing Channel",
    "Semi-Annual Channel",
    "Annual Channel",
    "every edition",
};
static_assert(sizeof kChannelScopes / sizeof kChannelScopes[0] == scChannelCount,
              "a scope for each channel");

// How a release's rows are keyed.
enum KeyKind : std::uint8_t {
  kNoRows,         // the table has none
  kOneRow,         // one row a channel, whatever the build or service pack
  kByBuild,        // by build: Windows 10 and 11's feature updates, the semi-annual servers
  kByServicePack,  // by service pack, the fixed lifecycle
};

// Each release's key kind, in TWinRelease's order: a release added to it must say its own.
constexpr KeyKind kKeyKinds[] = {
    kNoRows,         // wrUnknown
    kNoRows,         // wrWindows
    kNoRows,         // wrWindowsServer
    kOneRow,         // wrWin95
    kOneRow,         // wrWin95OSR2
    kOneRow,         // wrWin98
    kOneRow,         // wrWin98SE
    kOneRow,         // wrWinMe
    kByServicePack,  // wrWinNT4Workstation
    kByServicePack,  // wrWinNT4Server
    kByServicePack,  // wrWin2000Professional
    kByServicePack,  // wrWin2000Server
    kByServicePack,  // wrWinXP
    kByServicePack,  // wrWinXPx64
    kByServicePack,  // wrWinServer2003
    kByServicePack,  // wrWinServer2003R2, serviced as Server 2003
    kOneRow,         // wrWinHomeServer
    kByServicePack,  // wrWinVista
    kByServicePack,  // wrWinServer2008
    kByServicePack,  // wrWin7
    kByServicePack,  // wrWinServer2008R2
    kByServicePack,  // wrWin8
    kByServicePack,  // wrWinServer2012
    kByServicePack,  // wrWin81
    kByServicePack,  // wrWinServer2012R2
    kByBuild,        // wrWin10
    kByBuild,        // wrWin11
    kOneRow,         // wrWinServer2016
    kOneRow,         // wrWinServer2019
    kOneRow,         // wrWinServer2022
    kOneRow,         // wrWinServer2025
    kByBuild,        // wrWinServerSemiAnnual
};
static_assert(sizeof kKeyKinds / sizeof kKeyKinds[0] == wrReleaseCount,
              "a key kind for each release");

// A date in 16 bits: the year after 1990, the month and the day.
constexpr std::uint16_t D(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1990) << 9 | month << 5 | day);
}

// A row for every build or service pack of its release.
constexpr std::uint16_t kAnyKey = 0xFFFF;

struct Row {
  std::uint8_t release;  // TWinRelease
  std::uint8_t channel;  // Channel
  std::uint16_t key;     // the build, the service pack's number, or kAnyKey
  std::uint16_t end;     // the last day of security updates
  std::uint16_t esu;     // the last day of paid Extended Security Updates, 0 where none
};

#include "lifecycle/LifecycleRows.inc"

// A build's first update that installs Extended Security Updates.
struct FirstExtendedUpdate {
  std::uint16_t build;
  std::uint16_t ubr;
};

#include "lifecycle/ExtendedUpdateRows.inc"

// Every row keyed as its release's key kind says: any build or service pack for a release of
// one row a channel, a build or a service pack for the others.
constexpr bool RowsKeyedAsTheirReleases() {
  for (const Row& row : kRows) {
    const KeyKind kind = kKeyKinds[row.release];
    if (kind == kNoRows || (kind == kOneRow) != (row.key == kAnyKey)) return false;
  }
  return true;
}
static_assert(RowsKeyedAsTheirReleases(), "each row keyed as its release's key kind says");

// The machine's channel: Windows 10 and 11's by the edition, the servers' by the release.
TServicingChannel MachineChannel(TWinRelease release, int build, TServicingChannel edition) {
  switch (release) {
    case wrUnknown:
    case wrWindows:
    case wrWindowsServer:
      return scNone;
    case wrWin10:
    case wrWin11:
      return edition;
    case wrWinServer2016:
    case wrWinServer2019:
    case wrWinServer2022:
    case wrWinServer2025:
      return scServerLtsc;
    case wrWinServerSemiAnnual:
      return build == detail::kServerAnnualBuild ? scServerAnnual : scServerSemiAnnual;
    default:
      return scFixed;
  }
}

// "2027-10-12".
std::string DateText(std::uint16_t date) {
  const int year = 1990 + (date >> 9);
  const int month = date >> 5 & 0xF;
  const int day = date & 0x1F;
  const char text[] = {static_cast<char>('0' + year / 1000),
                       static_cast<char>('0' + year / 100 % 10),
                       static_cast<char>('0' + year / 10 % 10),
                       static_cast<char>('0' + year % 10),
                       '-',
                       static_cast<char>('0' + month / 10),
                       static_cast<char>('0' + month % 10),
                       '-',
                       static_cast<char>('0' + day / 10),
                       static_cast<char>('0' + day % 10)};
  return std::string(text, sizeof text);
}

TDate DateOf(std::uint16_t date) { return {1990 + (date >> 9), date >> 5 & 0xF, date & 0x1F}; }

long DaysOf(std::uint16_t date) {
  const TDate d = DateOf(date);
  return detail::DaysSince1970(d.Year, d.Month, d.Day);
}

// What a date is for, from the machine's release and the row that gives it. Appended a piece
// at a time: the DLL stays small.
std::string Scope(TWinRelease release, const Row& row, const std::string& featureUpdate) {
  const char* const channel = kChannelScopes[row.channel];
  std::string scope;
  if (release == wrWin10 || release == wrWin11) {
    scope = channel;
    scope += " of version ";
    scope += featureUpdate;
    return scope;
  }
  scope = WinReleaseNames[release];
  if (release == wrWinServerSemiAnnual) {
    scope += ", version ";
    scope += featureUpdate;
  }
  if (row.channel == scServerLtsc || release == wrWinServerSemiAnnual) {
    scope += ", ";
    scope += channel;
  } else if (row.key != 0 && row.key != kAnyKey) {
    scope += ", Service Pack ";
    scope += static_cast<char>('0' + row.key);
  }
  return scope;
}

}  // namespace

long detail::DaysSince1970(int year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

TSupport detail::SupportOf(TWinRelease release, int build, int ubr, TServicingChannel edition,
                           int servicePack, const std::string& featureUpdate) {
  TSupport support{ssUnknown,     std::string(), std::string(), std::string(), {0, 0, 0}, {0, 0, 0},
                   std::string(), kTableDate,    srNone,        ssUnknown,     euUnknown};
  const TServicingChannel channel = MachineChannel(release, build, edition);
  support.Channel = ServicingChannelNames[channel];
  // Server 2003 R2 is serviced as Server 2003.
  const TWinRelease asRelease = release == wrWinServer2003R2 ? wrWinServer2003 : release;
  const KeyKind kind = kKeyKinds[release];
  const int key = kind == kByBuild ? build : kind == kByServicePack ? servicePack : 0;
  const Row* exact = nullptr;  // the row of the machine's channel
  const Row* all = nullptr;    // the row of every edition without one of its own
  const Row* first = nullptr;  // the first row of the machine's build or service pack
  bool agree = true;           // all those rows give the same dates
  bool known = false;          // the table has the release
  bool older = true;           // the key is below every row's
  bool newer = true;           // the key is above every row's
  for (const Row& row : kRows) {
    if (row.release != asRelease) continue;
    known = true;
    if (row.key != key && row.key != kAnyKey) {
      older = older && key < row.key;
      newer = newer && key > row.key;
      continue;
    }
    if (first == nullptr) first = &row;
    agree = agree && row.end == first->end && row.esu == first->esu;
    if (row.channel == channel) exact = &row;
    if (row.channel == chAll) all = &row;
  }
  // A build the table lacks may be newer than it: never guessed. A service pack older than
  // every row has ended, on a date the table does not give.
  if (first == nullptr) {
    if (!known) {
      support.Reason = srReleaseNotInTable;
    } else if (kind == kByBuild) {
      support.Reason = newer ? srBuildNewerThanTable : srBuildNotInTable;
    } else if (older) {
      support.State = ssEnded;
    } else {
      support.Reason = srServicePackNotInTable;
    }
    return support;
  }
  const Row* row = exact != nullptr ? exact : channel != scNone ? all : agree ? first : nullptr;
  if (row == nullptr) {
    support.Reason = channel == scNone ? srNoChannel : srChannelNotInTable;
    return support;
  }
  support.SecurityUpdatesEnd = DateText(row->end);
  support.SecurityUpdatesEndDate = DateOf(row->end);
  if (row->esu != 0) {
    support.ExtendedSecurityUpdatesEnd = DateText(row->esu);
    support.ExtendedSecurityUpdatesEndDate = DateOf(row->esu);
  }
  support.Scope = Scope(release, *row, featureUpdate);
  // Updates are cumulative: a UBR at or past its build's first ESU update holds its fixes. Below
  // it, or where the table knows no such update, a machine has none while its release is still
  // supported, and no UBR below the first can hold them.
  bool installs = false;
  bool firstKnown = false;
  for (const FirstExtendedUpdate& extended : kFirstExtendedUpdates) {
    if (extended.build != build) continue;
    firstKnown = true;
    installs = ubr >= extended.ubr;
  }
  std::uint64_t now = 0;
  const bool clock = winapi::Current().GetSystemTimeAsFileTime(&now);
  constexpr std::uint64_t kDay = 864000000000ull;  // in 100 ns
  const std::uint64_t epoch = winapi::kUnixEpochFileTime;
  const long today = now < epoch ? -1 : static_cast<long>((now - epoch) / kDay);
  if (clock) {
    support.State = today > DaysOf(row->end) ? ssEnded : ssSupported;
    if (row->esu != 0) support.ExtendedState = today > DaysOf(row->esu) ? ssEnded : ssSupported;
  } else {
    support.Reason = srClockUnread;
  }
  if (row->esu == 0) {
    support.ExtendedSecurityUpdates = euNotSold;
  } else if (installs) {
    support.ExtendedSecurityUpdates = support.ExtendedState == ssEnded ? euLapsed : euInstalled;
  } else if (firstKnown || support.State == ssSupported) {
    support.ExtendedSecurityUpdates = euNotInstalled;
  }
  return support;
}

}  // namespace zorvik
