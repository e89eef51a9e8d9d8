// The lifecycle table as a decision table: one row for every row of Microsoft's dates, by
// release, build or service pack and the edition's channel, then the machines that must be
// unknown or ended without a date, and the clock on either side of an end.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <zorvik/WinInfo.h>
#include <zorvik/osinfo.h>

#include "formats/Text.h"
#include "lifecycle/Support.h"
#include "tests/unit/FakeMachine.h"
#include "tests/unit/Systems.h"

namespace {

using fake::Boot;
using fake::Machine;
using namespace zorvik;
using namespace systems;

// Midnight UTC of a day, in 100 ns since 1601.
std::uint64_t Midnight(int year, int month, int day) {
  // January and February count as months of the year before, which puts the leap day at the very
  // end of the counted year.
  year -= month <= 2;
  // An era is 400 years, after which the calendar repeats with 146097 days. The division truncates
  // toward zero, so the year must not be negative.
  const long era = year / 400;
  const long yearOfEra = year - era * 400;
  // Months count from March as 0, and (153 * m + 2) / 5 gives the days before month m: 0 for
  // March, 31 for April, 61 for May. For 17 December m is 9, so this is 275 + 16 = 291.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  // Taking off 719468 moves day 0 to 1970-01-01. For 2026-12-17 the sum is 730485 + 9490 + 6 - 0 +
  // 291 - 719468 = 20804 days.
  const long days =
      era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
  // The first number is 1970-01-01 counted from 1601 in 100 ns steps, the second is one day in the
  // same steps.
  return 116444736000000000ull + static_cast<std::uint64_t>(days) * 864000000000ull;
}

// This table's today: 2026-12-17, midday.
const std::uint64_t kToday = Midnight(2026, 12, 17) + 12 * 36000000000ull;

// GetProductInfo's values for each channel.
constexpr std::uint32_t kPro = 0x30;
constexpr std::uint32_t kEnterprise = 0x04;
constexpr std::uint32_t kLtsc = 0x7D;
constexpr std::uint32_t kIotLtsc = 0xBF;
constexpr std::uint32_t kIotCore = 0x7B;
// Used for the rows where the edition gives no channel. Such a machine gets a date only where its
// build has the same date for every edition, as 19045 has.
constexpr std::uint32_t kUltimateN = 0x1C;  // what Wine answers for every workstation

Machine Ws(int build, std::uint32_t product) { return Win10(build, 0, product); }
// Product type 3 makes it a server, and the product value then decides the channel: build 17763 is
// expected to end on 2029-01-09 with the default 0x07, but on 2020-11-10 with 0x91.
Machine Server(int build, std::uint32_t product = 0x07) { return Win10(build, 0, product, 3); }
// Sets no product and stays 32-bit, since these releases are told apart by version, service pack
// and product type and not by the edition's channel.
Machine Fixed(int major, int minor, int build, const char* csd, int sp, int productType = 1) {
  return Nt(major, minor, build, csd, sp, productType);
}
// Takes a service pack from 0 to 2: the text for any other number would still say Service Pack 2
// while the numeric field held the number given.
Machine Server2003(int sp, int suite = 0x0110, int serverR2 = 0) {
  Machine m = Fixed(5, 2, 3790,
                    sp == 0   ? ""
                    : sp == 1 ? "Service Pack 1"
                              : "Service Pack 2",
                    sp, 3);
  // Replaces the suite that Nt put into the extended record, so it has to come after Fixed. The
  // Home Server row passes 0x8000 here and expects 2013-01-08 where the plain SP2 row expects
  // 2015-07-14.
  m.extended->wSuiteMask = static_cast<std::uint16_t>(suite);
  // The R2 row sets this to 1 and expects the same end as Server 2003 SP2, so the metric must not
  // change the date.
  m.serverR2Metric = serverR2;
  return m;
}

// One machine and the whole answer expected for it at kToday. The texts are compared exactly, so
// an empty one demands an empty answer and does not mean that the field goes unchecked.
struct SupportCase {
  const char* what;
  Machine machine;
  // Judged by the end of the ordinary security updates alone: Windows 10 22H2 is ended although
  // its extended updates run until 2028-10-10.
  const char* state;
  // Empty where the edition names no channel. A state can still be told then, if one date holds
  // for every edition.
  const char* channel;
  // Also settles the scope, which the test wants empty exactly when this is. A release older than
  // the table is ended with no date here.
  const char* end;  // "" for none
  const char* esu;
  // Left out by the rows with a known state, which then demand that no reason is given.
  const char* reason = "";  // why the state is unknown
};

// The states hold for kToday only. The nearest ends on either side are 2026-11-10, for 11 23H2
// Enterprise, and 2027-01-12, for 10 21H2 LTSC and Server 2016; moving kToday past one of these
// means changing the states of those rows too. The rows come in pairs or groups on one build
// wherever the channel alone changes the date: 26100 ends on 2026-10-13, 2027-10-12, 2029-10-09 or
// 2034-10-10, depending on the product.
const SupportCase kRows[] = {
    // Windows 11.
    {"11 26H1 E", Ws(28000, kEnterprise), "supported", "enterprise-education", "2029-03-13", ""},
    {"11 26H1 W", Ws(28000, kPro), "supported", "home-pro", "2028-03-14", ""},
    {"11 25H2 E", Ws(26200, kEnterprise), "supported", "enterprise-education", "2028-10-10", ""},
    {"11 25H2 W", Ws(26200, kPro), "supported", "home-pro", "2027-10-12", ""},
    {"11 24H2 IoT LTSC", Ws(26100, kIotLtsc), "supported", "iot-ltsc", "2034-10-10", ""},
    {"11 24H2 LTSC", Ws(26100, kLtsc), "supported", "ltsc", "2029-10-09", ""},
    {"11 24H2 E", Ws(26100, kEnterprise), "supported", "enterprise-education", "2027-10-12", ""},
    {"11 24H2 W", Ws(26100, kPro), "ended", "home-pro", "2026-10-13", ""},
    {"11 23H2 E", Ws(22631, kEnterprise), "ended", "enterprise-education", "2026-11-10", ""},
    {"11 23H2 W", Ws(22631, kPro), "ended", "home-pro", "2025-11-11", ""},
    {"11 22H2 E", Ws(22621, kEnterprise), "ended", "enterprise-education", "2025-10-14", ""},
    {"11 22H2 W", Ws(22621, kPro), "ended", "home-pro", "2024-10-08", ""},
    {"11 21H2 E", Ws(22000, kEnterprise), "ended", "enterprise-education", "2024-10-08", ""},
    {"11 21H2 W", Ws(22000, kPro), "ended", "home-pro", "2023-10-10", ""},
    // Windows 10.
    {"10 22H2 all", Ws(19045, kPro), "ended", "home-pro", "2025-10-14", "2028-10-10"},
    {"10 21H2 IoT LTSC", Ws(19044, kIotLtsc), "supported", "iot-ltsc", "2032-01-13", ""},
    {"10 21H2 LTSC", Ws(19044, kLtsc), "supported", "ltsc", "2027-01-12", ""},
    {"10 21H2 E", Ws(19044, kEnterprise), "ended", "enterprise-education", "2024-06-11", ""},
    {"10 21H2 W", Ws(19044, kPro), "ended", "home-pro", "2023-06-13", ""},
    {"10 21H1 all", Ws(19043, kEnterprise), "ended", "enterprise-education", "2022-12-13", ""},
    {"10 20H2 E", Ws(19042, kEnterprise), "ended", "enterprise-education", "2023-05-09", ""},
    {"10 20H2 W", Ws(19042, kPro), "ended", "home-pro", "2022-05-10", ""},
    {"10 2004 all", Ws(19041, kPro), "ended", "home-pro", "2021-12-14", ""},
    {"10 1909 E", Ws(18363, kEnterprise), "ended", "enterprise-education", "2022-05-10", ""},
    {"10 1909 W", Ws(18363, kPro), "ended", "home-pro", "2021-05-11", ""},
    {"10 1903 all", Ws(18362, kPro), "ended", "home-pro", "2020-12-08", ""},
    {"10 1809 LTSC", Ws(17763, kLtsc), "supported", "ltsc", "2029-01-09", ""},
    {"10 1809 E", Ws(17763, kEnterprise), "ended", "enterprise-education", "2021-05-11", ""},
    {"10 1809 W", Ws(17763, kPro), "ended", "home-pro", "2020-11-10", ""},
    {"10 1803 E", Ws(17134, kEnterprise), "ended", "enterprise-education", "2021-05-11", ""},
    {"10 1803 W", Ws(17134, kPro), "ended", "home-pro", "2019-11-12", ""},
    {"10 1709 E", Ws(16299, kEnterprise), "ended", "enterprise-education", "2020-10-13", ""},
    {"10 1709 W", Ws(16299, kPro), "ended", "home-pro", "2019-04-09", ""},
    {"10 1703 E", Ws(15063, kEnterprise), "ended", "enterprise-education", "2019-10-08", ""},
    {"10 1703 W", Ws(15063, kPro), "ended", "home-pro", "2018-10-09", ""},
    {"10 1607 LTSB", Ws(14393, kLtsc), "ended", "ltsc", "2026-10-13", ""},
    {"10 1607 E", Ws(14393, kEnterprise), "ended", "enterprise-education", "2019-04-09", ""},
    {"10 1607 W", Ws(14393, kPro), "ended", "home-pro", "2018-04-10", ""},
    {"10 1511 all", Ws(10586, kPro), "ended", "home-pro", "2017-10-10", ""},
    {"10 1507 LTSB", Ws(10240, kLtsc), "ended", "ltsc", "2025-10-14", ""},
    {"10 1507 all", Ws(10240, kEnterprise), "ended", "enterprise-education", "2017-05-09", ""},
    {"10 1507 IoT Core", Ws(10240, kIotCore), "ended", "iot-core", "2020-11-10", ""},
    // The fixed lifecycle, 8.1 back to XP.
    {"8.1", Fixed(6, 3, 9600, "", 0), "ended", "fixed", "2023-01-10", ""},
    {"8", Fixed(6, 2, 9200, "", 0), "ended", "fixed", "2016-01-12", ""},
    {"7 SP1", Fixed(6, 1, 7601, "Service Pack 1", 1), "ended", "fixed", "2020-01-14", "2023-01-10"},
    {"Vista SP2", Fixed(6, 0, 6002, "Service Pack 2", 2), "ended", "fixed", "2017-04-11", ""},
    {"XP SP3", Fixed(5, 1, 2600, "Service Pack 3", 3), "ended", "fixed", "2014-04-08", ""},
    // Servers.
    {"Server 2025", Server(26100, 0x08), "supported", "server-ltsc", "2034-11-14", ""},
    {"Server 23H2, annual", Server(25398, 0x0C), "ended", "server-annual", "2026-05-12", ""},
    {"Server 2022", Server(20348), "supported", "server-ltsc", "2031-10-14", ""},
    {"Server 20H2", Server(19042, 0x91), "ended", "server-semi-annual", "2022-08-09", ""},
    {"Server 2004", Server(19041, 0x91), "ended", "server-semi-annual", "2021-12-14", ""},
    {"Server 1909", Server(18363, 0x92), "ended", "server-semi-annual", "2021-05-11", ""},
    {"Server 1903", Server(18362, 0x92), "ended", "server-semi-annual", "2020-12-08", ""},
    {"Server 1809, semi-annual", Server(17763, 0x91), "ended", "server-semi-annual", "2020-11-10",
     ""},
    {"Server 2019", Server(17763), "supported", "server-ltsc", "2029-01-09", ""},
    {"Server 1803", Server(17134, 0x91), "ended", "server-semi-annual", "2019-11-12", ""},
    {"Server 1709", Server(16299, 0x91), "ended", "server-semi-annual", "2019-04-09", ""},
    {"Server 2016", Server(14393), "supported", "server-ltsc", "2027-01-12", "2030-01-12"},
    {"Server 2012 R2", Fixed(6, 3, 9600, "", 0, 3), "ended", "fixed", "2023-10-10", "2026-10-13"},
    {"Server 2012", Fixed(6, 2, 9200, "", 0, 3), "ended", "fixed", "2023-10-10", "2026-10-13"},
    {"Server 2008 R2 SP1", Fixed(6, 1, 7601, "Service Pack 1", 1, 3), "ended", "fixed",
     "2020-01-14", "2023-01-10"},
    {"Server 2008 SP2", Fixed(6, 0, 6003, "Service Pack 2", 2, 3), "ended", "fixed", "2020-01-14",
     "2023-01-10"},
    {"Server 2003 SP2", Server2003(2), "ended", "fixed", "2015-07-14", ""},
    {"Server 2003 SP1", Server2003(1), "ended", "fixed", "2009-04-14", ""},
    {"Server 2003", Server2003(0), "ended", "fixed", "2007-04-10", ""},
    {"2000 Server SP4", Fixed(5, 0, 2195, "Service Pack 4", 4, 3), "ended", "fixed", "2010-07-13",
     ""},
    // Before XP, and the earlier service packs.
    {"95", Machine::Win9x(0, 0x040003B6, ""), "ended", "fixed", "2001-12-31", ""},
    {"95 OSR2", Machine::Win9x(0, 0x04000457, " B"), "ended", "fixed", "2001-12-31", ""},
    {"98", Machine::Win9x(10, 0x040A07CE, " "), "ended", "fixed", "2006-07-11", ""},
    {"98 SE", Machine::Win9x(10, 0x040A08AE, " A "), "ended", "fixed", "2006-07-11", ""},
    {"Me", Machine::Win9x(90, 0x045A0BB8, " "), "ended", "fixed", "2006-07-11", ""},
    {"NT 4.0 Workstation SP6a", Fixed(4, 0, 1381, "Service Pack 6a", 6), "ended", "fixed",
     "2004-06-30", ""},
    {"NT 4.0 Server SP6a", Fixed(4, 0, 1381, "Service Pack 6a", 6, 3), "ended", "fixed",
     "2004-12-31", ""},
    {"2000 Professional SP4", Fixed(5, 0, 2195, "Service Pack 4", 4), "ended", "fixed",
     "2010-07-13", ""},
    {"XP SP1", Fixed(5, 1, 2600, "Service Pack 1", 1), "ended", "fixed", "2006-10-10", ""},
    {"XP SP2", Fixed(5, 1, 2600, "Service Pack 2", 2), "ended", "fixed", "2010-07-13", ""},
    {"XP x64 SP2", Fixed(5, 2, 3790, "Service Pack 2", 2), "ended", "fixed", "2014-04-08", ""},
    {"Vista", Fixed(6, 0, 6000, "", 0), "ended", "fixed", "2010-04-13", ""},
    {"Vista SP1", Fixed(6, 0, 6001, "Service Pack 1", 1), "ended", "fixed", "2011-07-12", ""},
    {"Server 2008, its first release SP1", Fixed(6, 0, 6001, "Service Pack 1", 1, 3), "ended",
     "fixed", "2011-07-12", ""},
    {"7", Fixed(6, 1, 7600, "", 0), "ended", "fixed", "2013-04-09", ""},
    {"Server 2008 R2", Fixed(6, 1, 7600, "", 0, 3), "ended", "fixed", "2013-04-09", ""},
    {"Home Server", Server2003(2, 0x8000), "ended", "fixed", "2013-01-08", ""},
    {"Server 2003 R2, as Server 2003", Server2003(2, 0x0110, 1), "ended", "fixed", "2015-07-14",
     ""},
    // Never a date that may be wrong.
    {"an edition that tells no channel, the channels' dates differing", Ws(26100, kUltimateN),
     "unknown", "", "", "", "edition-names-no-channel"},
    {"an edition that tells no channel, one date for every edition", Ws(19045, kUltimateN), "ended",
     "", "2025-10-14", "2028-10-10"},
    {"an edition that tells no channel on 1507: LTSB and IoT Core differ", Ws(10240, kUltimateN),
     "unknown", "", "", "", "edition-names-no-channel"},
    {"no GetProductInfo answer", Ws(26200, 0), "unknown", "", "", "", "edition-names-no-channel"},
    {"a build newer than the table", Ws(28100, kPro), "unknown", "home-pro", "", "",
     "build-newer-than-table"},
    {"a build between the table's", Ws(22100, kEnterprise), "unknown", "enterprise-education", "",
     "", "build-not-in-table"},
    {"a channel with no row for its build", Ws(17763, kIotLtsc), "unknown", "iot-ltsc", "", "",
     "channel-not-in-table"},
    {"a server build the table lacks", Server(30000), "unknown", "", "", "",
     "release-not-in-table"},
    {"an NT version the table lacks", X64(Product(Nt(11, 0, 40000, "", 0, 1), kPro)), "unknown", "",
     "", "", "release-not-in-table"},
    {"XP with no service pack: older than the table", Fixed(5, 1, 2600, "", 0), "ended", "fixed",
     "", ""},
    {"2000 SP3: older than the table", Fixed(5, 0, 2195, "Service Pack 3", 3), "ended", "fixed", "",
     ""},
    {"NT 4.0 SP5: older than the table", Fixed(4, 0, 1381, "Service Pack 5", 5), "ended", "fixed",
     "", ""},
    {"XP with a service pack newer than the table", Fixed(5, 1, 2600, "Service Pack 4", 4),
     "unknown", "fixed", "", "", "service-pack-not-in-table"},
    {"the machine's, not the layer's: 7 SP1 told XP SP3",
     Told(Win7(), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3"), "ended", "fixed", "2020-01-14",
     "2023-01-10"},
    {"the machine's, not the layer's: 11 24H2 Enterprise told 7",
     Told(Win10(26100, 0, kEnterprise), 6, 1, 7601, "Service Pack 1", 1, "WIN7RTM"), "supported",
     "enterprise-education", "2027-10-12", ""},
};

class Support : public ::testing::TestWithParam<SupportCase> {};

TEST_P(Support, StateChannelAndDates) {
  const SupportCase& c = GetParam();
  Machine m = c.machine;
  m.fileTime = kToday;
  Boot boot(m);
  const TSupport support = TWinInfo::Support();
  EXPECT_EQ(SupportStateNames[support.State], std::string(c.state));
  EXPECT_EQ(support.Channel, c.channel);
  EXPECT_EQ(support.SecurityUpdatesEnd, c.end);
  EXPECT_EQ(support.ExtendedSecurityUpdatesEnd, c.esu);
  // Against the ESU's last day, today 2026-12-17: a text date compares as its day does.
  const std::string esuEnd = c.esu;
  EXPECT_EQ(support.ExtendedState, esuEnd.empty()          ? zorvik::ssUnknown
                                   : esuEnd < "2026-12-17" ? zorvik::ssEnded
                                                           : zorvik::ssSupported)
      << c.esu;
  EXPECT_EQ(support.Scope.empty(), std::string(c.end).empty()) << support.Scope;
  EXPECT_EQ(support.TableDate, "2026-08");
  EXPECT_EQ(SupportReasonNames[support.Reason], std::string(c.reason));
  // The C face gives the same.
  int end = -1;
  int esu = -1;
  EXPECT_EQ(ZorvikOSInfoSupport(&end, &esu), support.State);
  const auto number = [](const std::string& date) {
    std::string digits;
    for (const char d : date) {
      if (d != '-') digits += d;
    }
    return digits.empty() ? 0 : std::stoi(digits);
  };
  EXPECT_EQ(end, number(c.end));
  EXPECT_EQ(esu, number(c.esu));
  EXPECT_EQ(m.openKeys, 0);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, Support, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<SupportCase>& param) {
                           // The row's description becomes the test's name. GoogleTest wants these
                           // names distinct and made of letters, digits and underscores, so two
                           // rows must still differ after TestName has converted them.
                           return fake::TestName(param.param.what);
                         });

// The end date is inclusive. Build 26100 with kEnterprise ends on 2027-10-12, so support holds up
// to the last 100 ns step of that day and is over at the next midnight. The value 1000 lies far
// before 1970, where subtracting the 1970 offset without a sign would wrap to a huge time and
// report the release as ended.
TEST(SupportClock, EitherSideOfTheEnd) {
  struct Row {
    const char* what;
    std::uint64_t now;
    const char* state;
  };
  const Row rows[] = {
      {"the day before", Midnight(2027, 10, 11), "supported"},
      {"the last day's first moment", Midnight(2027, 10, 12), "supported"},
      {"the last day's last moment", Midnight(2027, 10, 13) - 1, "supported"},
      {"the day after", Midnight(2027, 10, 13), "ended"},
      {"a clock before 1970", 1000, "supported"},
  };
  for (const Row& row : rows) {
    Machine m = Ws(26100, kEnterprise);
    m.fileTime = row.now;
    Boot boot(m);
    EXPECT_EQ(SupportStateNames[TWinInfo::Support().State], std::string(row.state)) << row.what;
  }
  // No clock: the date stands, the state cannot be told.
  Machine m = Ws(26100, kEnterprise);
  // No fileTime was set on this machine, which stands for a clock that cannot be read.
  Boot boot(m);
  const TSupport support = TWinInfo::Support();
  EXPECT_EQ(support.State, ssUnknown);
  EXPECT_EQ(support.Reason, srClockUnread);
  EXPECT_EQ(support.SecurityUpdatesEnd, "2027-10-12");
}

// Whether the machine installs Extended Security Updates, by its build and UBR against each
// build's first update that holds fixes released after its release's last day, and by the clock
// against the ESU's last day; the same in the JSON and the C face.
TEST(ExtendedSecurityUpdates, ByTheUpdateAndTheClock) {
  const Machine server2012 = Ubr(Fixed(6, 2, 9200, "", 0, 3), 0);
  const Machine server2012R2 = Ubr(Fixed(6, 3, 9600, "", 0, 3), 0);
  const Machine server2016 = Server(14393);
  struct Row {
    const char* what;
    Machine machine;
    std::uint32_t ubr;
    std::uint64_t now;
    const char* esu;
  };
  const Row rows[] = {
      // Windows 10 22H2: the first ESU update is 19045.6575, November 2025's.
      {"10 22H2: the first ESU update", Ws(19045, kPro), 6575, kToday, "installed"},
      {"10 22H2: just below it", Ws(19045, kPro), 6574, kToday, "not-installed"},
      {"10 22H2: out-of-band, holding October's fixes", Ws(19045, kPro), 6466, kToday,
       "not-installed"},
      {"10 22H2: the last update before ESU", Ws(19045, kPro), 6456, kToday, "not-installed"},
      {"10 22H2: August 2026's", Ws(19045, kEnterprise), 7663, kToday, "installed"},
      {"10 22H2: newer than the table", Ws(19045, kPro), 9000, kToday, "installed"},
      {"10 22H2: on the ESU's last day", Ws(19045, kPro), 7663, Midnight(2028, 10, 11) - 1,
       "installed"},
      {"10 22H2: the day after it", Ws(19045, kPro), 7663, Midnight(2028, 10, 11), "lapsed"},
      {"10 22H2: no UBR", Ws(19045, kPro), 0, kToday, "not-installed"},
      // Server 2012 and 2012 R2: their ESU ended on 2026-10-13.
      {"2012: the first ESU update", server2012, 24569, Midnight(2026, 10, 13), "installed"},
      {"2012: the day after the ESU's last", server2012, 24569, Midnight(2026, 10, 14), "lapsed"},
      {"2012: just below the first", server2012, 24568, Midnight(2026, 10, 13), "not-installed"},
      {"2012 R2: the first ESU update", server2012R2, 21668, Midnight(2026, 10, 13), "installed"},
      {"2012 R2: just below the first", server2012R2, 21667, kToday, "not-installed"},
      {"2012 R2: lapsed", server2012R2, 22000, kToday, "lapsed"},
      // Windows 8 and 8.1 share those builds, and no ESU are sold for them.
      {"8 on 2012's build", Ubr(Fixed(6, 2, 9200, "", 0), 0), 24569, kToday, "not-sold"},
      {"8.1 on 2012 R2's build", Ubr(Fixed(6, 3, 9600, "", 0), 0), 21668, kToday, "not-sold"},
      // Server 2016 sells ESU from 2027-01-13: none of its updates in the table holds them yet.
      {"2016 while supported", server2016, 8000, kToday, "not-installed"},
      {"2016 after its last day", server2016, 9000, Midnight(2027, 2, 10), "unknown"},
      {"7 SP1: no update of its build known", Win7(), 0, kToday, "unknown"},
      {"11 24H2: none sold", Ws(26100, kEnterprise), 2605, kToday, "not-sold"},
      {"a build newer than the table", Ws(28100, kPro), 5, kToday, "unknown"},
      // No clock: the update still says that it installs them.
      {"10 22H2 without a clock", Ws(19045, kPro), 7663, 0, "installed"},
  };
  for (const Row& row : rows) {
    Machine m = Ubr(row.machine, row.ubr);
    if (row.now != 0) m.fileTime = row.now;
    Boot boot(m);
    const TSupport support = TWinInfo::Support();
    EXPECT_EQ(ExtendedSecurityUpdatesNames[support.ExtendedSecurityUpdates], std::string(row.esu))
        << row.what;
    std::vector<std::string> errors;
    EXPECT_NE(OSInfoJson(errors).find("\"extendedSecurityUpdates\": \"" + std::string(row.esu) +
                                      "\"\n  }"),
              std::string::npos)
        << row.what;
    char text[32] = "";
    ZorvikOSInfoSupportText(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES, text, sizeof text);
    EXPECT_EQ(std::string(text), row.esu) << row.what;
  }
}

TEST(SupportScope, SaysWhatTheDateIsFor) {
  struct Row {
    Machine machine;
    const char* scope;
  };
  // No row sets a clock, so the scope must come with the date and not depend on the state. Its
  // wording follows the way the release is keyed: editions of a version, every edition where they
  // share one date, a server with its channel, a release with its service pack, or the release
  // alone.
  const Row rows[] = {
      {Ws(26100, kEnterprise), "Enterprise and Education editions of version 24H2"},
      {Ws(19045, kUltimateN), "every edition of version 22H2"},
      {Server(20348), "Windows Server 2022, Long-Term Servicing Channel"},
      {Server(17763, 0x91), "Windows Server, version 1809, Semi-Annual Channel"},
      {Fixed(5, 1, 2600, "Service Pack 3", 3), "Windows XP, Service Pack 3"},
      {Fixed(6, 3, 9600, "", 0, 3), "Windows Server 2012 R2"},
      {Machine::Win9x(10, 0x040A08AE, " A "), "Windows 98 Second Edition"},
  };
  for (const Row& row : rows) {
    Machine m = row.machine;
    Boot boot(m);
    EXPECT_EQ(TWinInfo::Support().Scope, row.scope);
  }
}

TEST(SupportText, TheCFaceTextsAndTheirNumbers) {
  Machine m = Ws(19045, kPro);
  m.fileTime = kToday;
  Boot boot(m);
  const auto text = [](int what) {
    char buffer[128] = "#";
    const int length = ZorvikOSInfoSupportText(what, buffer, sizeof buffer);
    return length < 0 ? std::string("<refused>") : std::string(buffer);
  };
  EXPECT_EQ(text(ZORVIK_SUPPORT_STATE), "ended");
  EXPECT_EQ(text(ZORVIK_SUPPORT_CHANNEL), "home-pro");
  EXPECT_EQ(text(ZORVIK_SUPPORT_SECURITY_UPDATES_END), "2025-10-14");
  EXPECT_EQ(text(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES_END), "2028-10-10");
  EXPECT_EQ(text(ZORVIK_SUPPORT_SCOPE), "every edition of version 22H2");
  EXPECT_EQ(text(ZORVIK_SUPPORT_TABLE_DATE), "2026-08");
  EXPECT_EQ(text(ZORVIK_SUPPORT_REASON), "");
  EXPECT_EQ(text(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES), "not-installed");
  EXPECT_EQ(text(-1), "<refused>");
  EXPECT_EQ(text(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES + 1), "<refused>");
  // Where it is unknown, the reason says why.
  Machine newer = Ws(28100, kPro);
  newer.fileTime = kToday;
  Boot later(newer);
  EXPECT_EQ(text(ZORVIK_SUPPORT_STATE), "unknown");
  EXPECT_EQ(text(ZORVIK_SUPPORT_REASON), "build-newer-than-table");
}

}  // namespace

#ifdef ZORVIK_LIFECYCLE_RULES
// The table that a fleet's Prometheus keeps is the library's: each of its rows is the date that
// osinfo's own lookup gives a machine of that release, key and channel, and each date that the
// lookup gives one of them has its row.
TEST(ServerTable, IsTheLibrarysOwnLookup) {
  std::ifstream file(ZORVIK_LIFECYCLE_RULES);
  ASSERT_TRUE(file) << ZORVIK_LIFECYCLE_RULES;
  // "release|build|service pack|channel|which" -> seconds, and each release's keys.
  std::map<std::string, std::string> rows;
  std::map<std::string, std::set<std::pair<int, int>>> keys;
  const std::regex record(R"(- record: zorvik_lifecycle_(\w+)_end_timestamp_seconds)");
  const std::regex value(R"(expr: vector\((\d+)\))");
  const std::regex label(R"re((\w+): "([^"]*)")re");
  std::string line;
  std::string which;
  std::string seconds;
  while (std::getline(file, line)) {
    std::smatch match;
    if (std::regex_search(line, match, record)) {
      which = match[1];
    } else if (!which.empty() && std::regex_search(line, match, value)) {
      seconds = match[1];
    } else if (!which.empty() && line.find("labels:") != std::string::npos) {
      std::map<std::string, std::string> labels;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), label);
           it != std::sregex_iterator(); ++it) {
        labels[(*it)[1]] = (*it)[2];
      }
      const std::string build = labels["build"];
      const std::string servicePack = labels["service_pack"];
      const std::string name = labels["release"] + "|" + build + "|" + servicePack + "|" +
                               labels["channel"] + "|" + which;
      EXPECT_TRUE(rows.emplace(name, seconds).second) << "a row twice: " << name;
      keys[labels["release"]].insert(
          {build.empty() ? 0 : std::stoi(build), servicePack.empty() ? 0 : std::stoi(servicePack)});
      which.clear();
    }
  }
  ASSERT_GT(rows.size(), 100u);
  Machine m = Ws(19045, kPro);
  m.fileTime = kToday;
  Boot boot(m);
  std::set<std::string> matched;
  for (int release = 0; release < wrReleaseCount; ++release) {
    // The semi-annual servers are "Windows Server", as a server that osinfo does not know is.
    const std::string name = WinReleaseNames[release];
    for (const auto& [build, servicePack] : keys[name]) {
      // The channels that an edition can name.
      for (int channel = scNone; channel <= scIotCore; ++channel) {
        const TSupport support =
            detail::SupportOf(static_cast<TWinRelease>(release), build, 0,
                              static_cast<TServicingChannel>(channel), servicePack, std::string());
        const struct {
          const char* which;
          const TDate& date;
        } ends[] = {{"security_updates", support.SecurityUpdatesEndDate},
                    {"extended_security_updates", support.ExtendedSecurityUpdatesEndDate}};
        for (const auto& end : ends) {
          if (end.date.Year == 0) continue;
          const std::string row =
              name + "|" + (build != 0 ? std::to_string(build) : "") + "|" +
              (servicePack != 0 || build == 0 ? std::to_string(servicePack) : "") + "|" +
              support.Channel + "|" + end.which;
          // A release of one row a channel has neither key.
          const std::string any = name + "||" + "|" + support.Channel + "|" + end.which;
          const auto found = rows.count(row) != 0 ? rows.find(row) : rows.find(any);
          if (found == rows.end()) {
            ADD_FAILURE() << "the server's table has no row " << row;
            continue;
          }
          EXPECT_EQ(found->second, detail::DateSeconds(end.date)) << found->first;
          matched.insert(found->first);
        }
      }
    }
  }
  for (const auto& row : rows)
    EXPECT_EQ(matched.count(row.first), 1u) << "not osinfo's: " << row.first;
}
#endif
