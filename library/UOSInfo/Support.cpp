// Until when the machine gets security updates: Microsoft's lifecycle dates as a table of
// eight-byte rows, keyed by release and by build (Windows 10, 11 and the semi-annual servers)
// or service pack (the rest), looked up for the machine's own release and servicing channel.
#include <zorvik/UOSInfo.h>
#include <zorvik/WinInfo.h>
#include <zorvik/winapi/WinApi.h>

#include "UOSInfo/WinInfoDetail.h"

namespace zorvik {

const char* const SupportStateNames[ssEnded + 1] = {"unknown", "supported", "ended"};

namespace {

// The month of the facts the table holds.
constexpr const char* kTableDate = "2026-08";

// Servicing channels. In rows, chAll stands for every edition that has no row of its own for
// that build; for the machine, chNone is an edition that tells none.
enum Channel : std::uint8_t {
  chNone,
  chHomePro,
  chEnterpriseEducation,
  chLtsc,
  chIotLtsc,
  chIotCore,
  chServerLtsc,
  chServerSemiAnnual,
  chServerAnnual,
  chFixed,
  chAll = chFixed,  // the fixed lifecycle's rows hold for every edition too
};

const char* const kChannelNames[] = {
    "",         "home-pro",    "enterprise-education", "ltsc",          "iot-ltsc",
    "iot-core", "server-ltsc", "server-semi-annual",   "server-annual", "fixed",
};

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

// A date in 16 bits: the year after 1990, the month and the day.
constexpr std::uint16_t D(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1990) << 9 | month << 5 | day);
}

constexpr std::uint16_t kAnyServicePack = 0xFFFF;

struct Row {
  std::uint8_t release;  // TWinRelease
  std::uint8_t channel;  // Channel
  std::uint16_t key;     // the build, or the service pack's number (kAnyServicePack)
  std::uint16_t end;     // the last day of security updates
  std::uint16_t esu;     // the last day of paid Extended Security Updates, 0 where none
};

constexpr Row kRows[] = {
    // Windows 11.
    {wrWin11, chEnterpriseEducation, 28000, D(2029, 3, 13), 0},
    {wrWin11, chHomePro, 28000, D(2028, 3, 14), 0},
    {wrWin11, chEnterpriseEducation, 26200, D(2028, 10, 10), 0},
    {wrWin11, chHomePro, 26200, D(2027, 10, 12), 0},
    {wrWin11, chIotLtsc, 26100, D(2034, 10, 10), 0},
    {wrWin11, chLtsc, 26100, D(2029, 10, 9), 0},
    {wrWin11, chEnterpriseEducation, 26100, D(2027, 10, 12), 0},
    {wrWin11, chHomePro, 26100, D(2026, 10, 13), 0},
    {wrWin11, chEnterpriseEducation, 22631, D(2026, 11, 10), 0},
    {wrWin11, chHomePro, 22631, D(2025, 11, 11), 0},
    {wrWin11, chEnterpriseEducation, 22621, D(2025, 10, 14), 0},
    {wrWin11, chHomePro, 22621, D(2024, 10, 8), 0},
    {wrWin11, chEnterpriseEducation, 22000, D(2024, 10, 8), 0},
    {wrWin11, chHomePro, 22000, D(2023, 10, 10), 0},
    // Windows 10.
    {wrWin10, chAll, 19045, D(2025, 10, 14), D(2028, 10, 10)},
    {wrWin10, chIotLtsc, 19044, D(2032, 1, 13), 0},
    {wrWin10, chLtsc, 19044, D(2027, 1, 12), 0},
    {wrWin10, chEnterpriseEducation, 19044, D(2024, 6, 11), 0},
    {wrWin10, chHomePro, 19044, D(2023, 6, 13), 0},
    {wrWin10, chAll, 19043, D(2022, 12, 13), 0},
    {wrWin10, chEnterpriseEducation, 19042, D(2023, 5, 9), 0},
    {wrWin10, chHomePro, 19042, D(2022, 5, 10), 0},
    {wrWin10, chAll, 19041, D(2021, 12, 14), 0},
    {wrWin10, chEnterpriseEducation, 18363, D(2022, 5, 10), 0},
    {wrWin10, chHomePro, 18363, D(2021, 5, 11), 0},
    {wrWin10, chAll, 18362, D(2020, 12, 8), 0},
    {wrWin10, chLtsc, 17763, D(2029, 1, 9), 0},
    {wrWin10, chEnterpriseEducation, 17763, D(2021, 5, 11), 0},
    {wrWin10, chHomePro, 17763, D(2020, 11, 10), 0},
    {wrWin10, chEnterpriseEducation, 17134, D(2021, 5, 11), 0},
    {wrWin10, chHomePro, 17134, D(2019, 11, 12), 0},
    {wrWin10, chEnterpriseEducation, 16299, D(2020, 10, 13), 0},
    {wrWin10, chHomePro, 16299, D(2019, 4, 9), 0},
    {wrWin10, chEnterpriseEducation, 15063, D(2019, 10, 8), 0},
    {wrWin10, chHomePro, 15063, D(2018, 10, 9), 0},
    {wrWin10, chLtsc, 14393, D(2026, 10, 13), 0},
    {wrWin10, chEnterpriseEducation, 14393, D(2019, 4, 9), 0},
    {wrWin10, chHomePro, 14393, D(2018, 4, 10), 0},
    {wrWin10, chAll, 10586, D(2017, 10, 10), 0},
    {wrWin10, chLtsc, 10240, D(2025, 10, 14), 0},
    {wrWin10, chAll, 10240, D(2017, 5, 9), 0},
    {wrWin10, chIotCore, 10240, D(2020, 11, 10), 0},
    // Windows Server since 2016, and its semi-annual and annual releases by build.
    {wrWinServer2025, chServerLtsc, 0, D(2034, 11, 14), 0},
    {wrWinServer2022, chServerLtsc, 0, D(2031, 10, 14), 0},
    {wrWinServer2019, chServerLtsc, 0, D(2029, 1, 9), 0},
    {wrWinServer2016, chServerLtsc, 0, D(2027, 1, 12), D(2030, 1, 12)},
    {wrWinServerSemiAnnual, chServerAnnual, 25398, D(2026, 5, 12), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 19042, D(2022, 8, 9), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 19041, D(2021, 12, 14), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 18363, D(2021, 5, 11), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 18362, D(2020, 12, 8), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 17763, D(2020, 11, 10), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 17134, D(2019, 11, 12), 0},
    {wrWinServerSemiAnnual, chServerSemiAnnual, 16299, D(2019, 4, 9), 0},
    // The fixed lifecycle, by service pack.
    {wrWinServer2012R2, chAll, 0, D(2023, 10, 10), D(2026, 10, 13)},
    {wrWinServer2012, chAll, 0, D(2023, 10, 10), D(2026, 10, 13)},
    {wrWin81, chAll, 0, D(2023, 1, 10), 0},
    {wrWin8, chAll, 0, D(2016, 1, 12), 0},
    {wrWin7, chAll, 1, D(2020, 1, 14), D(2023, 1, 10)},
    {wrWin7, chAll, 0, D(2013, 4, 9), 0},
    {wrWinServer2008R2, chAll, 1, D(2020, 1, 14), D(2023, 1, 10)},
    {wrWinServer2008R2, chAll, 0, D(2013, 4, 9), 0},
    {wrWinServer2008, chAll, 2, D(2020, 1, 14), D(2023, 1, 10)},
    {wrWinServer2008, chAll, 1, D(2011, 7, 12), 0},  // its first release is Service Pack 1
    {wrWinVista, chAll, 2, D(2017, 4, 11), 0},
    {wrWinVista, chAll, 1, D(2011, 7, 12), 0},
    {wrWinVista, chAll, 0, D(2010, 4, 13), 0},
    {wrWinHomeServer, chAll, kAnyServicePack, D(2013, 1, 8), 0},
    {wrWinServer2003, chAll, 2, D(2015, 7, 14), 0},  // R2 too
    {wrWinServer2003, chAll, 1, D(2009, 4, 14), 0},
    {wrWinServer2003, chAll, 0, D(2007, 4, 10), 0},
    {wrWinXPx64, chAll, 2, D(2014, 4, 8), 0},
    {wrWinXP, chAll, 3, D(2014, 4, 8), 0},
    {wrWinXP, chAll, 2, D(2010, 7, 13), 0},
    {wrWinXP, chAll, 1, D(2006, 10, 10), 0},
    {wrWin2000Server, chAll, 4, D(2010, 7, 13), 0},
    {wrWin2000Professional, chAll, 4, D(2010, 7, 13), 0},
    {wrWinNT4Server, chAll, 6, D(2004, 12, 31), 0},
    {wrWinNT4Workstation, chAll, 6, D(2004, 6, 30), 0},
    {wrWinMe, chAll, kAnyServicePack, D(2006, 7, 11), 0},
    {wrWin98SE, chAll, kAnyServicePack, D(2006, 7, 11), 0},
    {wrWin98, chAll, kAnyServicePack, D(2006, 7, 11), 0},
    {wrWin95OSR2, chAll, kAnyServicePack, D(2001, 12, 31), 0},
    {wrWin95, chAll, kAnyServicePack, D(2001, 12, 31), 0},
};

struct ProductChannel {
  std::uint8_t product;  // PRODUCT_ value
  std::uint8_t channel;
};

// Windows 10 and 11's editions by GetProductInfo's value: every other tells no channel.
constexpr ProductChannel kProductChannels[] = {
    {0x30, chHomePro},              // Pro
    {0x31, chHomePro},              // Pro N
    {0x62, chHomePro},              // Home N
    {0x63, chHomePro},              // Home China
    {0x64, chHomePro},              // Home Single Language
    {0x65, chHomePro},              // Home
    {0x8A, chHomePro},              // Pro Single Language
    {0x8B, chHomePro},              // Pro China
    {0xA1, chHomePro},              // Pro for Workstations
    {0xA2, chHomePro},              // Pro N for Workstations
    {0xA4, chHomePro},              // Pro Education
    {0xA5, chHomePro},              // Pro Education N
    {0xB2, chHomePro},              // S (Pro in S mode)
    {0xB3, chHomePro},              // S N
    {0x04, chEnterpriseEducation},  // Enterprise
    {0x1B, chEnterpriseEducation},  // Enterprise N
    {0x46, chEnterpriseEducation},  // Enterprise E
    {0x48, chEnterpriseEducation},  // Enterprise Evaluation
    {0x54, chEnterpriseEducation},  // Enterprise N Evaluation
    {0x79, chEnterpriseEducation},  // Education
    {0x7A, chEnterpriseEducation},  // Education N
    {0x8C, chEnterpriseEducation},  // Enterprise Subscription
    {0x8D, chEnterpriseEducation},  // Enterprise N Subscription
    {0xAB, chEnterpriseEducation},  // Enterprise G
    {0xAC, chEnterpriseEducation},  // Enterprise G N
    {0xAF, chEnterpriseEducation},  // Enterprise multi-session
    {0xBC, chEnterpriseEducation},  // IoT Enterprise
    {0x7D, chLtsc},                 // Enterprise LTSC
    {0x7E, chLtsc},                 // Enterprise N LTSC
    {0x81, chLtsc},                 // Enterprise LTSC Evaluation
    {0x82, chLtsc},                 // Enterprise N LTSC Evaluation
    {0xBF, chIotLtsc},              // IoT Enterprise LTSC
    {0x7B, chIotCore},              // IoT Core
    {0x83, chIotCore},              // IoT Core Commercial
};

bool KeyedByBuild(TWinRelease release) {
  return release == wrWin10 || release == wrWin11 || release == wrWinServerSemiAnnual;
}

Channel MachineChannel(TWinRelease release, int build) {
  switch (release) {
    case wrUnknown:
    case wrWindows:
    case wrWindowsServer:
      return chNone;
    case wrWin10:
    case wrWin11: {
      std::uint32_t product = 0;
      if (!detail::ProductInfo(product)) return chNone;
      for (const ProductChannel& row : kProductChannels) {
        if (row.product == product) return static_cast<Channel>(row.channel);
      }
      return chNone;
    }
    case wrWinServer2016:
    case wrWinServer2019:
    case wrWinServer2022:
    case wrWinServer2025:
      return chServerLtsc;
    case wrWinServerSemiAnnual:
      return build == 25398 ? chServerAnnual : chServerSemiAnnual;
    default:
      return chFixed;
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

// Days since 1970-01-01 of a civil date (Howard Hinnant's days_from_civil).
long DaysOf(int year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

TDate DateOf(std::uint16_t date) { return {1990 + (date >> 9), date >> 5 & 0xF, date & 0x1F}; }

long DaysOf(std::uint16_t date) {
  const TDate d = DateOf(date);
  return DaysOf(d.Year, d.Month, d.Day);
}

// What a date is for, from the machine's release and the row that gives it. Appended a piece
// at a time: the DLL stays small.
std::string Scope(TWinRelease release, const Row& row) {
  const char* const channel = kChannelScopes[row.channel];
  std::string scope;
  if (release == wrWin10 || release == wrWin11) {
    scope = channel;
    scope += " of version ";
    scope += TWinInfo::FeatureUpdate();
    return scope;
  }
  scope = WinReleaseNames[release];
  if (release == wrWinServerSemiAnnual) {
    scope += ", version ";
    scope += TWinInfo::FeatureUpdate();
  }
  if (row.channel == chServerLtsc || release == wrWinServerSemiAnnual) {
    scope += ", ";
    scope += channel;
  } else if (row.key != 0 && row.key != kAnyServicePack) {
    scope += ", Service Pack ";
    scope += static_cast<char>('0' + row.key);
  }
  return scope;
}

}  // namespace

TSupport TWinInfo::Support() {
  TSupport support{ssUnknown, std::string(), std::string(), std::string(),
                   {0, 0, 0}, {0, 0, 0},     std::string(), kTableDate};
  const TWinRelease release = Release();
  const int build = Version().Build;
  const Channel channel = MachineChannel(release, build);
  support.Channel = kChannelNames[channel];
  // Server 2003 R2 is serviced as Server 2003.
  const TWinRelease asRelease = release == wrWinServer2003R2 ? wrWinServer2003 : release;
  const int key = KeyedByBuild(release)                              ? build
                  : release >= wrWinServer2016 || release <= wrWinMe ? 0
                                                                     : detail::MachineServicePack();
  const Row* exact = nullptr;  // the row of the machine's channel
  const Row* all = nullptr;    // the row of every edition without one of its own
  const Row* first = nullptr;  // the first row of the machine's build or service pack
  bool agree = true;           // all those rows give the same dates
  bool known = false;          // the table has the release
  bool older = true;           // the key is below every row's
  for (const Row& row : kRows) {
    if (row.release != asRelease) continue;
    known = true;
    if (row.key != key && row.key != kAnyServicePack) {
      older = older && key < row.key;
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
    if (known && older && !KeyedByBuild(release)) support.State = ssEnded;
    return support;
  }
  const Row* row = exact != nullptr ? exact : channel != chNone ? all : agree ? first : nullptr;
  if (row == nullptr) return support;
  support.SecurityUpdatesEnd = DateText(row->end);
  support.SecurityUpdatesEndDate = DateOf(row->end);
  if (row->esu != 0) {
    support.ExtendedSecurityUpdatesEnd = DateText(row->esu);
    support.ExtendedSecurityUpdatesEndDate = DateOf(row->esu);
  }
  support.Scope = Scope(release, *row);
  std::uint64_t now = 0;
  if (!winapi::Current().GetSystemTimeAsFileTime(&now)) return support;
  constexpr std::uint64_t kDay = 864000000000ull;  // in 100 ns
  const std::uint64_t epoch = winapi::kUnixEpochFileTime;
  const long today = now < epoch ? -1 : static_cast<long>((now - epoch) / kDay);
  support.State = today > DaysOf(row->end) ? ssEnded : ssSupported;
  return support;
}

std::string detail::DateSeconds(const TDate& date) {
  // Past 2038 too: the digits of a 64-bit count.
  long long seconds = static_cast<long long>(DaysOf(date.Year, date.Month, date.Day)) * 86400;
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + seconds % 10));
    seconds /= 10;
  } while (seconds > 0);
  return text;
}

}  // namespace zorvik
