#include <gtest/gtest.h>

#include <zorvik/WinInfo.h>
#include <zorvik/osinfo.h>

#include <string>
#include <vector>

#include "facts/Machine.h"
#include "tests/unit/FakeMachine.h"
#include "tests/unit/Systems.h"

namespace {

using fake::Boot;
using fake::Machine;
using fake::Wow64;
using namespace zorvik;
using namespace systems;

// Windows 8.1 and later to a program without a manifest: GetVersionEx says 6.2.9200.
Machine NoManifest(Machine m) {
  // Both GetVersionEx records are changed alike, so neither can give the true version away; what
  // RtlGetVersion and the shared page answer stays as it was. The records must exist, as they are
  // dereferenced unchecked.
  m.basic->dwMajorVersion = m.extended->dwMajorVersion = 6;
  m.basic->dwMinorVersion = m.extended->dwMinorVersion = 2;
  m.basic->dwBuildNumber = m.extended->dwBuildNumber = 9200;
  return m;
}

// Gives the registry's own name for the feature update, which counts where the build is not a
// known one: build 30000 with "27H2" is named "version 27H2", while the server row of that build,
// without the value, gets no version in its name.
Machine DisplayVersion(Machine m, const char* name) {
  m.WithCurrentVersion("DisplayVersion", kSz, name);
  return m;
}

// 98 under Wine: its ntdll answers, with the 9x family's record.
Machine Win98UnderWine() {
  // On 9x the high word of the build number repeats the version: 0x040A08AE is 4, 10 and 0x08AE,
  // which is 2222. The row expects 4.10.2222, so the high word has to be cut off.
  Machine m = Machine::Win9x(10, 0x040A08AE, " A ");
  m.WithTrueVersion(4, 10, 0x040A08AE);
  // 1 is VER_PLATFORM_WIN32_WINDOWS, the 9x family. The row expects the same answers as plain 98
  // SE: an ntdll that answers must not make the machine an NT.
  m.rtlVersion->dwPlatformId = 1;
  return m;
}

// The suite is the 0x0300 of the XP Home row too, so the metric has to win over the suite for the
// edition to be Media Center.
Machine XpMediaCenter() {
  Machine m = Nt(5, 1, 2600, "Service Pack 2", 2, 1, 0x0300);
  m.mediaCenterMetric = 1;
  return m;
}

// R2 comes from the metric and not from the suite: product type 3 with suite 0x0010 and metric 0
// is Server 2003, while the domain controller row with the same suite and metric 1 is R2. The
// suite picks the edition, 0x0010 for Standard and 0x0012 for Enterprise, and 0x8010 makes it Home
// Server.
Machine Server2003(int productType, int suite, int serverR2) {
  Machine m = Nt(5, 2, 3790, "Service Pack 2", 2, productType, suite);
  m.serverR2Metric = serverR2;
  return m;
}

// processMachine is the first of the two machines IsWow64Process2 reports: kI386 for an x86
// program under WOW64, 0 for one that does not run under it, such as an emulated x64 program. The
// wow64 answer is set to agree with it.
Machine Arm64(Machine m, std::uint16_t processMachine) {
  m.wow64Machines = fake::Wow64Machines{processMachine, kArm64};
  m.wow64 = processMachine == kI386 ? Wow64::Yes : Wow64::No;
  // This contradicts kArm64 above on purpose: the rows expect ARM64 Windows, so the pair from
  // IsWow64Process2 must be preferred to this number.
  m.nativeArchitecture = kProcessorAmd64;  // what an emulated program is told
  return m;
}

// One machine with the answers expected of it. An empty featureUpdate or edition means that the
// answer itself is an empty string, not that the check is left out. builtFor stands last with a
// default, so a row names it just when the program is not x86.
struct Case {
  const char* what;
  Machine machine;
  TWinRelease release;
  const char* version;
  const char* featureUpdate;
  const char* edition;
  const char* name;  // for a program built for builtFor
  TArchitecture builtFor = arX86;
};

// Neighbouring rows often differ in the one thing that decides. Build 21999 is still Windows 10
// and 22000 is 11; build 17763 is Server 2019 with product 0x07 but a semi-annual release with
// 0x92. The names follow rules too: from version 10 on it is "OS build", with the revision after a
// dot unless it is 0, so 21999 with 0 gives "OS build 21999". Home Server's name leaves out the
// edition that Edition still answers.
const Case kCases[] = {
    {"95", Machine::Win9x(0, 0x040003B6, ""), wrWin95, "4.0.950", "", "",
     "Windows 95 (build 950), x86 program on x86 Windows"},
    {"95 A", Machine::Win9x(0, 0x040003B6, " A "), wrWin95, "4.0.950", "", "",
     "Windows 95 (build 950), x86 program on x86 Windows"},
    {"95 OSR2", Machine::Win9x(0, 0x04000457, " B"), wrWin95OSR2, "4.0.1111", "", "",
     "Windows 95 OSR2 (build 1111), x86 program on x86 Windows"},
    {"95 OSR2.5", Machine::Win9x(0, 0x040004BC, " C"), wrWin95OSR2, "4.0.1212", "", "",
     "Windows 95 OSR2 (build 1212), x86 program on x86 Windows"},
    {"98", Machine::Win9x(10, 0x040A07CE, " "), wrWin98, "4.10.1998", "", "",
     "Windows 98 (build 1998), x86 program on x86 Windows"},
    {"98 SE", Machine::Win9x(10, 0x040A08AE, " A "), wrWin98SE, "4.10.2222", "", "",
     "Windows 98 Second Edition (build 2222), x86 program on x86 Windows"},
    {"98 SE under Wine", Win98UnderWine(), wrWin98SE, "4.10.2222", "", "",
     "Windows 98 Second Edition (build 2222), x86 program on x86 Windows"},
    {"Me", Machine::Win9x(90, 0x045A0BB8, " "), wrWinMe, "4.90.3000", "", "",
     "Windows Me (build 3000), x86 program on x86 Windows"},
    {"9x 4.3", Machine::Win9x(3, 1, ""), wrUnknown, "4.3.1", "", "",
     "unknown 4.3 (build 1), x86 program on x86 Windows"},
    {"NT 4.0 Workstation", Nt(4, 0, 1381, "Service Pack 6", 6, 1, 0), wrWinNT4Workstation,
     "4.0.1381", "", "Workstation 4.0",
     "Windows NT 4.0 Workstation, Service Pack 6 (build 1381), x86 program on x86 Windows"},
    {"NT 4.0 Server Enterprise", Nt(4, 0, 1381, "Service Pack 6a", 6, 3, 0x0002), wrWinNT4Server,
     "4.0.1381", "", "Server 4.0, Enterprise Edition",
     "Windows NT 4.0 Server, Enterprise Edition, Service Pack 6a (build 1381), x86 program on x86 "
     "Windows"},
    {"NT 4.0 Server before SP4",
     Machine::Nt(4, 0, 1381, "Service Pack 3").WithProductType(kSz, "LanmanNT"), wrWinNT4Server,
     "4.0.1381", "", "Server 4.0",
     "Windows NT 4.0 Server, Service Pack 3 (build 1381), x86 program on x86 Windows"},
    {"2000 Professional", Nt(5, 0, 2195, "Service Pack 4", 4, 1, 0), wrWin2000Professional,
     "5.0.2195", "", "Professional",
     "Windows 2000 Professional, Service Pack 4 (build 2195), x86 program on x86 Windows"},
    {"2000 Server", Nt(5, 0, 2195, "Service Pack 4", 4, 3, 0), wrWin2000Server, "5.0.2195", "",
     "Standard Edition",
     "Windows 2000 Server, Service Pack 4 (build 2195), x86 program on x86 Windows"},
    {"2000 Advanced Server domain controller", Nt(5, 0, 2195, "", 0, 2, 0x0002), wrWin2000Server,
     "5.0.2195", "", "Advanced Server",
     "Windows 2000 Advanced Server (build 2195), x86 program on x86 Windows"},
    {"XP Home", Nt(5, 1, 2600, "Service Pack 3", 3, 1, 0x0300), wrWinXP, "5.1.2600", "",
     "Home Edition", "Windows XP Home Edition, Service Pack 3 (build 2600), x86 program on x86 Windows"},
    {"XP Media Center", XpMediaCenter(), wrWinXP, "5.1.2600", "", "Media Center Edition",
     "Windows XP Media Center Edition, Service Pack 2 (build 2600), x86 program on x86 Windows"},
    {"XP x64", X64(Nt(5, 2, 3790, "Service Pack 2", 2, 1)), wrWinXPx64, "5.2.3790", "", "",
     "Windows XP Professional x64 Edition, Service Pack 2 (build 3790), x86 program on x64 Windows"},
    {"Server 2003", Server2003(3, 0x0010, 0), wrWinServer2003, "5.2.3790", "", "Standard Edition",
     "Windows Server 2003 Standard Edition, Service Pack 2 (build 3790), x86 program on x86 "
     "Windows"},
    {"Server 2003 R2", Server2003(3, 0x0012, 1), wrWinServer2003R2, "5.2.3790", "",
     "Enterprise Edition",
     "Windows Server 2003 R2 Enterprise Edition, Service Pack 2 (build 3790), x86 program on x86 "
     "Windows"},
    {"Server 2003 R2 domain controller", Server2003(2, 0x0010, 1), wrWinServer2003R2, "5.2.3790",
     "", "Standard Edition",
     "Windows Server 2003 R2 Standard Edition, Service Pack 2 (build 3790), x86 program on x86 "
     "Windows"},
    {"Home Server", Server2003(3, 0x8010, 0), wrWinHomeServer, "5.2.3790", "", "Standard Edition",
     "Windows Home Server, Service Pack 2 (build 3790), x86 program on x86 Windows"},
    {"Vista Ultimate", Product(Nt(6, 0, 6002, "Service Pack 2", 2, 1), 0x01), wrWinVista,
     "6.0.6002", "", "Ultimate",
     "Windows Vista Ultimate, Service Pack 2 (build 6002), x86 program on x86 Windows"},
    {"Server 2008", Product(Nt(6, 0, 6001, "Service Pack 1", 1, 3), 0x08), wrWinServer2008,
     "6.0.6001", "", "Datacenter",
     "Windows Server 2008 Datacenter, Service Pack 1 (build 6001), x86 program on x86 Windows"},
    {"Server 2008 domain controller", Product(Nt(6, 0, 6002, "Service Pack 2", 2, 2), 0x07),
     wrWinServer2008, "6.0.6002", "", "Standard",
     "Windows Server 2008 Standard, Service Pack 2 (build 6002), x86 program on x86 Windows"},
    {"7 Home Premium", X64(Product(Nt(6, 1, 7601, "Service Pack 1", 1, 1), 0x03)), wrWin7,
     "6.1.7601", "", "Home Premium",
     "Windows 7 Home Premium, Service Pack 1 (build 7601), x86 program on x64 Windows"},
    {"Server 2008 R2", X64(Product(Nt(6, 1, 7600, "", 0, 3), 0x0A)), wrWinServer2008R2,
     "6.1.7600", "", "Enterprise",
     "Windows Server 2008 R2 Enterprise (build 7600), x86 program on x64 Windows"},
    {"8 Pro", X64(Product(Nt(6, 2, 9200, "", 0, 1), 0x30)), wrWin8, "6.2.9200", "", "Pro",
     "Windows 8 Pro (build 9200), x86 program on x64 Windows"},
    {"Server 2012", X64(Product(Nt(6, 2, 9200, "", 0, 3), 0x07)), wrWinServer2012, "6.2.9200", "",
     "Standard", "Windows Server 2012 Standard (build 9200), x86 program on x64 Windows"},
    {"8.1 without a manifest", NoManifest(X64(Product(Nt(6, 3, 9600, "", 0, 1), 0x65))), wrWin81,
     "6.3.9600", "", "Home", "Windows 8.1 Home (build 9600), x86 program on x64 Windows"},
    {"Server 2012 R2", X64(Product(Nt(6, 3, 9600, "", 0, 3), 0x08)), wrWinServer2012R2, "6.3.9600",
     "", "Datacenter", "Windows Server 2012 R2 Datacenter (build 9600), x86 program on x64 Windows"},
    {"10 1507 without a manifest", NoManifest(Win10(10240, 16384, 0x30)), wrWin10, "10.0.10240",
     "1507", "Pro",
     "Windows 10 Pro, version 1507 (OS build 10240.16384), x86 program on x64 Windows"},
    {"10 22H2", DisplayVersion(Win10(19045, 5247, 0x04), "22H2"), wrWin10, "10.0.19045", "22H2",
     "Enterprise",
     "Windows 10 Enterprise, version 22H2 (OS build 19045.5247), x86 program on x64 Windows"},
    {"10 the last build before 11", Win10(21999, 0, 0x30), wrWin10, "10.0.21999", "", "Pro",
     "Windows 10 Pro (OS build 21999), x86 program on x64 Windows"},
    {"11 21H2", Win10(22000, 2538, 0x30), wrWin11, "10.0.22000", "21H2", "Pro",
     "Windows 11 Pro, version 21H2 (OS build 22000.2538), x86 program on x64 Windows"},
    {"11 23H2 without a manifest", NoManifest(Win10(22631, 4602, 0x79)), wrWin11, "10.0.22631",
     "23H2", "Education",
     "Windows 11 Education, version 23H2 (OS build 22631.4602), x86 program on x64 Windows"},
    {"11 24H2", Win10(26100, 2605, 0x30), wrWin11, "10.0.26100", "24H2", "Pro",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows"},
    {"11 25H2 IoT Enterprise", Win10(26200, 7462, 0xBC), wrWin11, "10.0.26200", "25H2",
     "IoT Enterprise",
     "Windows 11 IoT Enterprise, version 25H2 (OS build 26200.7462), x86 program on x64 Windows"},
    {"11 on ARM64", Arm64(Win10(26100, 2605, 0x30), kI386), wrWin11, "10.0.26100", "24H2", "Pro",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on ARM64 Windows"},
    {"11 on ARM64, an x64 program", Arm64(Win10(26100, 2605, 0x30), 0), wrWin11, "10.0.26100",
     "24H2", "Pro",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x64 program on ARM64 Windows", arX64},
    {"Server 2016", Win10(14393, 7606, 0x08, 3), wrWinServer2016, "10.0.14393", "1607",
     "Datacenter",
     "Windows Server 2016 Datacenter, version 1607 (OS build 14393.7606), x86 program on x64 "
     "Windows"},
    {"Server 2016 domain controller", Win10(14393, 7606, 0x07, 2), wrWinServer2016, "10.0.14393",
     "1607", "Standard",
     "Windows Server 2016 Standard, version 1607 (OS build 14393.7606), x86 program on x64 "
     "Windows"},
    {"Server 1709", Win10(16299, 15, 0x92, 3), wrWinServerSemiAnnual, "10.0.16299", "1709",
     "Standard (core installation)",
     "Windows Server Standard (core installation), version 1709 (OS build 16299.15), x86 program "
     "on x64 Windows"},
    {"Server, version 1809: the semi-annual Server Core of 2019's build",
     Win10(17763, 6659, 0x92, 3), wrWinServerSemiAnnual, "10.0.17763", "1809",
     "Standard (core installation)",
     "Windows Server Standard (core installation), version 1809 (OS build 17763.6659), x86 "
     "program on x64 Windows"},
    {"Server 2019", Win10(17763, 6659, 0x07, 3), wrWinServer2019, "10.0.17763", "1809", "Standard",
     "Windows Server 2019 Standard, version 1809 (OS build 17763.6659), x86 program on x64 "
     "Windows"},
    {"Server 20H2", Win10(19042, 1889, 0x91, 3), wrWinServerSemiAnnual, "10.0.19042", "20H2",
     "Datacenter (core installation)",
     "Windows Server Datacenter (core installation), version 20H2 (OS build 19042.1889), x86 "
     "program on x64 Windows"},
    {"Server 2022", DisplayVersion(Win10(20348, 2966, 0x08, 3), "21H2"), wrWinServer2022,
     "10.0.20348", "21H2", "Datacenter",
     "Windows Server 2022 Datacenter, version 21H2 (OS build 20348.2966), x86 program on x64 "
     "Windows"},
    {"Server 2022 domain controller, no DisplayVersion", Win10(20348, 2966, 0x07, 2),
     wrWinServer2022, "10.0.20348", "21H2", "Standard",
     "Windows Server 2022 Standard, version 21H2 (OS build 20348.2966), x86 program on x64 "
     "Windows"},
    {"Server 23H2", Win10(25398, 1308, 0x0C, 3), wrWinServerSemiAnnual, "10.0.25398", "23H2",
     "Datacenter (core installation)",
     "Windows Server Datacenter (core installation), version 23H2 (OS build 25398.1308), x86 "
     "program on x64 Windows"},
    {"Server 2025", Win10(26100, 2605, 0x08, 3), wrWinServer2025, "10.0.26100", "24H2",
     "Datacenter",
     "Windows Server 2025 Datacenter, version 24H2 (OS build 26100.2605), x86 program on x64 "
     "Windows"},
    {"a future workstation build", DisplayVersion(Win10(30000, 1, 0x30), "27H2"), wrWin11,
     "10.0.30000", "27H2", "Pro",
     "Windows 11 Pro, version 27H2 (OS build 30000.1), x86 program on x64 Windows"},
    {"a future server build", Win10(30000, 0, 0x08, 3), wrWindowsServer, "10.0.30000", "",
     "Datacenter", "Windows Server 10.0 Datacenter (OS build 30000), x86 program on x64 Windows"},
    {"a future version", X64(Product(Nt(11, 0, 40000, "", 0, 1), 0x30)), wrWindows, "11.0.40000",
     "", "Pro", "Windows 11.0 Pro (OS build 40000), x86 program on x64 Windows"},
    {"no family",
     [] {
       // A lambda called on the spot lets a single row change a field for which there is no
       // helper.
       Machine m = Machine::Nt(5, 1, 2600, "");
       // 0 is neither the 1 of the 9x family nor the 2 of NT. Version 5.1 alone must not make the
       // machine an XP, so the release is unknown while the numbers are still reported.
       m.basic->dwPlatformId = 0;
       return m;
     }(),
     wrUnknown, "5.1.2600", "", "", "unknown 5.1 (build 2600), x86 program on x86 Windows"},
    {"no version record", Machine(), wrUnknown, "0.0.0", "", "",
     "unknown 0.0, x86 program on x86 Windows"},
};

// Holds nothing of its own; an instance gets its row of kCases through GetParam.
class Releases : public ::testing::TestWithParam<Case> {};

TEST_P(Releases, Answers) {
  const Case& c = GetParam();
  Machine m = c.machine;
  Boot boot(m);
  const TWinVersion v = TWinInfo::Version();
  EXPECT_EQ(std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build),
            c.version);
  EXPECT_EQ(TWinInfo::Release(), c.release) << WinReleaseNames[TWinInfo::Release()];
  EXPECT_EQ(TWinInfo::FeatureUpdate(), c.featureUpdate);
  EXPECT_EQ(TWinInfo::Edition(), c.edition);
  EXPECT_EQ(zorvik::DisplayNameOf(detail::ReadMachine(c.builtFor)), c.name);
  EXPECT_EQ(m.openKeys, 0);
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// The texts in what go through TestName for that, so two rows must not come out of it alike.
INSTANTIATE_TEST_SUITE_P(Systems, Releases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return fake::TestName(param.param.what);
                         });

TEST(WinInfo, GetProductInfoIsAskedForTheTrueVersionAndServicePack) {
  Machine m = NoManifest(Win10(19045, 1, 0x30));
  // The service pack is written to the extended record, whose version NoManifest has set to 6.2.
  // The question must combine the two sources: 10.0 from the true version and 1.2 from here.
  m.extended->wServicePackMajor = 1;
  m.extended->wServicePackMinor = 2;
  Boot boot(m);
  EXPECT_EQ(TWinInfo::Edition(), "Pro");
  // ASSERT, because the next line reads element 0. The size also shows that one call of Edition
  // asks for the product once.
  ASSERT_EQ(m.productInfoAsked.size(), 1u);
  // Major, minor, service pack major and minor. Had the told version been passed on, this would be
  // 6.2.1.2.
  EXPECT_EQ(m.productInfoAsked[0], "10.0.1.2");
}

// Takes away the sources of the true version one after the other. With RtlGetVersion failing, the
// shared page still gives 10.0.19045; without the page too, what GetVersionEx told is left, so the
// machine passes for Windows 8. That is the accepted last resort and not an error.
TEST(WinInfo, RtlGetVersionThatFailsLeavesTheSnapshotAndThePage) {
  struct Row {
    const char* what;
    bool page;
    const char* version;
    TWinRelease release;
  };
  const Row rows[] = {
      {"the page tells the machine", true, "10.0.19045", wrWin10},
      {"without the page, the snapshot", false, "6.2.9200", wrWin8},
  };
  for (const Row& row : rows) {
    Machine m = NoManifest(Win10(19045, 1, 0x30));
    // As a 32-bit long this is negative, which is how an NTSTATUS tells failure.
    m.rtlStatus = static_cast<long>(0xC0000001u);
    if (!row.page) m.kernelPage.reset();
    Boot boot(m);
    EXPECT_EQ(VersionText(TWinInfo::Version()), row.version) << row.what;
    // The told version is the same in both rows: it is what GetVersionEx says, whatever source
    // Version ends up using.
    EXPECT_EQ(VersionText(TWinInfo::ToldVersion()), "6.2.9200") << row.what;
    EXPECT_EQ(TWinInfo::Release(), row.release) << row.what;
    // What the manifest did is no compatibility layer.
    EXPECT_FALSE(TWinInfo::CompatibilityLayer().Present) << row.what;
  }
}

// Ties each known build to its feature update and to the workstation release. The name alone does
// not settle the release: "21H2" belongs to 19044 in Windows 10 and to 22000 in Windows 11, and
// "22H2" to 19045 and 22621, so both answers are checked for a row.
TEST(WinInfo, EveryFeatureUpdateByItsBuild) {
  struct Row {
    int build;
    const char* name;
    TWinRelease workstation;
  };
  const Row rows[] = {
      {10240, "1507", wrWin10}, {10586, "1511", wrWin10}, {14393, "1607", wrWin10},
      {15063, "1703", wrWin10}, {16299, "1709", wrWin10}, {17134, "1803", wrWin10},
      {17763, "1809", wrWin10}, {18362, "1903", wrWin10}, {18363, "1909", wrWin10},
      {19041, "2004", wrWin10}, {19042, "20H2", wrWin10}, {19043, "21H1", wrWin10},
      {19044, "21H2", wrWin10}, {19045, "22H2", wrWin10}, {22000, "21H2", wrWin11},
      {22621, "22H2", wrWin11}, {22631, "23H2", wrWin11}, {26100, "24H2", wrWin11},
      {26200, "25H2", wrWin11}, {28000, "26H1", wrWin11},
  };
  for (const Row& row : rows) {
    // The registry says otherwise: the build decides.
    Machine m = DisplayVersion(Win10(row.build, 0, 0x30), "other");
    // The Boot lives for one turn of the loop and is gone before the next machine is booted.
    Boot boot(m);
    EXPECT_EQ(TWinInfo::FeatureUpdate(), row.name) << row.build;
    EXPECT_EQ(TWinInfo::Release(), row.workstation) << row.build;
  }
}

TEST(WinInfo, FeatureUpdateFromTheRegistryWhereTheBuildIsNotKnown) {
  struct Row {
    const char* displayVersion;  // nullptr: absent
    const char* releaseId;
    const char* expected;
  };
  // The order of preference: DisplayVersion first, then ReleaseId, then an empty answer. "26H1"
  // beside "2009" gives "26H1". An empty DisplayVersion counts as an absent one, so the third row
  // falls through to "2004".
  const Row rows[] = {
      {"26H1", "2009", "26H1"},
      {nullptr, "2009", "2009"},
      {"", "2004", "2004"},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    // Build 30000 is used because no feature update is known for it; a known build would answer
    // before the registry was looked at.
    Machine m = Win10(30000, 0, 0x30);
    if (row.displayVersion) m.WithCurrentVersion("DisplayVersion", kSz, row.displayVersion);
    // A null field leaves the value out altogether, which is a different case from storing an
    // empty string.
    if (row.releaseId) m.WithCurrentVersion("ReleaseId", kSz, row.releaseId);
    Boot boot(m);
    EXPECT_EQ(TWinInfo::FeatureUpdate(), row.expected) << row.expected;
    EXPECT_EQ(m.openKeys, 0);
  }
  // A known build wins over what the registry says, and leaves it unread.
  Machine known = DisplayVersion(Win10(19045, 0, 0x30), "wrong");
  Boot boot(known);
  EXPECT_EQ(TWinInfo::FeatureUpdate(), "22H2");
  for (const char* name : {"DisplayVersion", "ReleaseId"}) {
    // FeatureUpdate is the one question asked of this machine, so a count above 0 could come from
    // nowhere else.
    EXPECT_EQ(std::count(known.valuesAsked.begin(), known.valuesAsked.end(), name), 0) << name;
  }
}

// A revision is taken only from a value that has the DWORD type, has enough bytes and can be read;
// otherwise the answer is 0, with no exception. Text is not converted: "2605" stored as a string
// gives 0 and not 2605. The key must be closed on the failing ways as well, hence the check of
// openKeys in the loop.
TEST(WinInfo, UpdateBuildRevisionIsARegistryDword) {
  struct Row {
    std::uint32_t type;
    std::string data;
    bool failDataRead;
    int expected;
  };
  const Row rows[] = {
      {fake::kRegDword, Dword(2605), false, 2605},
      {kSz, "2605", false, 0},
      {fake::kRegDword, "\x2d\x0a", false, 0},  // too short for a DWORD
      {fake::kRegDword, Dword(2605), true, 0},
  };
  for (const Row& row : rows) {
    Machine m = Win10(26100, 0, 0x30);
    m.WithCurrentVersion("UBR", row.type, row.data, row.failDataRead);
    Boot boot(m);
    EXPECT_EQ(TWinInfo::UpdateBuildRevision(), row.expected);
    EXPECT_EQ(m.openKeys, 0);
  }
  Machine none = Win10(26100, 0, 0x30);
  Boot boot(none);
  // Nothing is added for UBR here, and the answer is the same 0 as for a value that cannot be
  // used.
  EXPECT_EQ(TWinInfo::UpdateBuildRevision(), 0);
}

TEST(WinInfo, TheRegistryIsOnlyRead) {
  // An unknown build, so that the name cannot be made without going to the registry for its
  // version.
  Machine m = DisplayVersion(Win10(30000, 1, 0x30), "27H2");
  Boot boot(m);
  TWinInfo::DisplayName();
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(m.accessAsked.empty());
  // KEY_READ's rights at most, in either view.
  for (const std::uint32_t access : m.accessAsked) {
    // Clears the permitted bits and expects nothing to remain. A request that included
    // KEY_SET_VALUE, 0x0002, would leave 2 here. kKeyWow64_64Key is no right but picks the 64-bit
    // view, so it is permitted too.
    EXPECT_EQ(access & ~(winapi::kKeyRead | winapi::kKeyWow64_64Key), 0u) << access;
  }
}

TEST(WinInfo, NothingRaisesWhereTOSInfoWould) {
  // NT 4.0 before Service Pack 4 with a ProductType that is no text: TOSInfo raises.
  Machine m = Machine::Nt(4, 0, 1381, "Service Pack 3").WithProductType(fake::kRegDword, Dword(1));
  Boot boot(m);
  EXPECT_THROW(TOSInfo::Edition(), rtl::ERegistryException);
  EXPECT_EQ(TWinInfo::Release(), wrWinNT4Workstation);
  EXPECT_EQ(TWinInfo::Edition(), "");
  EXPECT_EQ(zorvik::DisplayNameOf(detail::ReadMachine(arX86)),
            "Windows NT 4.0 Workstation, Service Pack 3 (build 1381), x86 program on x86 Windows");
}

// builtFor goes into ReadMachine as the architecture the program was compiled for; process and
// native are what has to come out. In every row process equals builtFor, whatever Windows says
// about the machine.
struct ArchitectureCase {
  const char* what;
  Machine machine;
  TArchitecture builtFor;
  TArchitecture process;
  TArchitecture native;
};

Machine Calls(Wow64 wow64, std::optional<fake::Wow64Machines> machines,
              std::optional<std::uint16_t> nativeArchitecture) {
  Machine m = Machine::Nt(10, 0, 19045, "").WithEx(0, 0, 0, 1);
  m.wow64 = wow64;
  m.wow64Machines = machines;
  m.nativeArchitecture = nativeArchitecture;
  return m;
}

// Where a machine pair is given, its second half decides the native architecture, even against the
// number beside it: x86 on ARM64 has 0 there and still gives arARM64. Without a pair that number
// decides, so 9 gives arX64. Values with no architecture of their own, 6 and 0x5064, give
// arUnknown and not the nearest guess. The x64 and ARM64 programs on ARM64 share the pair {0,
// kArm64}, which therefore cannot tell them apart.
const ArchitectureCase kArchitectures[] = {
    {"no calls at all", Machine::Win9x(10, 1998, ""), arX86, arX86, arX86},
    {"32-bit XP", Calls(Wow64::No, std::nullopt, 0), arX86, arX86, arX86},
    {"x86 on x64 before IsWow64Process2", Calls(Wow64::Yes, std::nullopt, 9), arX86, arX86, arX64},
    {"x64 on x64 before IsWow64Process2", Calls(Wow64::No, std::nullopt, 9), arX64, arX64, arX64},
    {"x86 on Itanium", Calls(Wow64::Yes, std::nullopt, 6), arX86, arX86, arUnknown},
    {"x86 on x64", Calls(Wow64::Yes, fake::Wow64Machines{kI386, kAmd64}, 9), arX86, arX86, arX64},
    {"x64 on x64", Calls(Wow64::No, fake::Wow64Machines{0, kAmd64}, 9), arX64, arX64, arX64},
    {"x86 on ARM64", Calls(Wow64::Yes, fake::Wow64Machines{kI386, kArm64}, 0), arX86, arX86,
     arARM64},
    {"x64 on ARM64", Calls(Wow64::No, fake::Wow64Machines{0, kArm64}, 9), arX64, arX64, arARM64},
    {"ARM64 on ARM64", Calls(Wow64::No, fake::Wow64Machines{0, kArm64}, 12), arARM64, arARM64,
     arARM64},
    {"ARM on ARM64", Calls(Wow64::Yes, fake::Wow64Machines{kArmNt, kArm64}, 12), arARM, arARM,
     arARM64},
    {"an unknown machine", Calls(Wow64::Yes, fake::Wow64Machines{kI386, 0x5064}, 0), arX86, arX86,
     arUnknown},
};

// The same arrangement as Releases, with rows of kArchitectures.
class Architectures : public ::testing::TestWithParam<ArchitectureCase> {};

TEST_P(Architectures, ProcessAndMachine) {
  const ArchitectureCase& c = GetParam();
  Machine m = c.machine;
  Boot boot(m);
  // Compares the names so that a failure prints words. The std::string on one side makes it a
  // comparison of text and not of pointers.
  EXPECT_EQ(ArchitectureNames[detail::ReadMachine(c.builtFor).ProcessArchitecture],
            std::string(ArchitectureNames[c.process]));
  EXPECT_EQ(ArchitectureNames[detail::ReadMachine(c.builtFor).NativeArchitecture],
            std::string(ArchitectureNames[c.native]));
}

INSTANTIATE_TEST_SUITE_P(Hosts, Architectures, ::testing::ValuesIn(kArchitectures),
                         [](const ::testing::TestParamInfo<ArchitectureCase>& param) {
                           return fake::TestName(param.param.what);
                         });

TEST(WinInfo, IsWow64Process2ThatFailsLeavesTheOlderCalls) {
  // The two sources disagree on purpose: the pair says ARM64, the number 9 says x64. The result
  // thus shows which of them was used.
  Machine m = Calls(Wow64::Yes, fake::Wow64Machines{kI386, kArm64}, 9);
  Boot boot(m);
  EXPECT_EQ(detail::ReadMachine(arX86).NativeArchitecture, arARM64);
  // Changed while the Boot is up: it works on m itself, and ReadMachine asks again at each call,
  // so the second answer comes from IsWow64Process and the number 9.
  m.wow64Machines.reset();  // the function is then not found at all
  EXPECT_EQ(detail::ReadMachine(arX86).NativeArchitecture, arX64);
}

TEST(WinInfo, TheProgramsOwnArchitecture) {
  // Pointer size tells x64 from x86 and no more than that: an ARM64 build has pointers of 8 bytes
  // as well.
  EXPECT_EQ(detail::BuiltFor(), sizeof(void*) == 8 ? arX64 : arX86);
}

// The PRODUCT_ values of MinGW's winnt.h, read from it when the build was configured.
struct HeaderProduct {
  const char* name;
  std::uint32_t value;
};
// The included file supplies the rows of this initializer, so what is generated into it must be a
// list of {name, value} pairs.
const HeaderProduct kHeaderProducts[] = {
#include "winnt_products.inc"
};

TEST(WinInfo, EveryEditionOfTheHeadersHasAName) {
  // A generated list that came out empty or cut short would let the loop pass without testing
  // much, so its size is checked first.
  ASSERT_GT(sizeof kHeaderProducts / sizeof kHeaderProducts[0], 100u);
  for (const HeaderProduct& product : kHeaderProducts) {
    const std::string name = product.name;
    const bool namesNone = name == "PRODUCT_UNDEFINED" || name == "PRODUCT_UNLICENSED";
    // Comparing the two booleans checks both directions: the two names that stand for no edition
    // must give an empty text, and any other product must give one that is not empty. An edition
    // new in the headers fails here until it has a name.
    EXPECT_EQ(TWinInfo::EditionOfProduct(product.value).empty(), namesNone) << name;
  }
}

TEST(WinInfo, EditionNamesPeopleKnow) {
  // The last three rows hold the rule for numbers without an edition: the answer is an empty
  // string and no placeholder. 0x12345 stands for numbers nobody has named.
  const std::pair<std::uint32_t, const char*> rows[] = {
      {0x30, "Pro"},
      {0x65, "Home"},
      {0x04, "Enterprise"},
      {0x79, "Education"},
      {0xA1, "Pro for Workstations"},
      {0xBC, "IoT Enterprise"},
      {0x07, "Standard"},
      {0x08, "Datacenter"},
      {0x1C, "Ultimate N"},
      {0x00, ""},
      {0xABCDABCD, ""},
      {0x12345, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(TWinInfo::EditionOfProduct(row.first), row.second);
}

// Wine as its releases answer; the C face and the JSON tell the same.
TEST(WinInfo, WineAndItsHost) {
  // An empty optional means that Wine does not have the function, an empty string that it answers
  // with nothing. For host the two differ: without the pair both host fields are empty, while
  // ("Linux", "") still names the system.
  struct Row {
    const char* what;
    std::optional<std::string> version, buildId;
    std::optional<std::pair<std::string, std::string>> host;
    const char* ending;  // of the one line, after "x86 program on x64 Windows"
    const char* json;    // the "wine" key's value
  };
  // The ending leaves out what is not known, piece by piece: "(Linux 6.1.0-28-amd64)" with both
  // parts, "(Linux)" without a release, and no brackets without a host. The JSON keeps its four
  // keys and writes empty strings instead, and is null just for real Windows.
  const Row rows[] = {
      {"Windows", std::nullopt, std::nullopt, std::nullopt, "", "null"},
      {"Wine 8.0 on Linux", "8.0", "wine-8.0 (Debian 8.0~repack-4)",
       std::make_pair(std::string("Linux"), std::string("6.1.0-28-amd64")),
       ", on Wine 8.0 (Linux 6.1.0-28-amd64)",
       "{\n    \"version\": \"8.0\",\n    \"buildId\": \"wine-8.0 (Debian 8.0~repack-4)\",\n"
       "    \"hostSystem\": \"Linux\",\n    \"hostRelease\": \"6.1.0-28-amd64\"\n  }"},
      {"a release candidate on macOS", "9.0-rc2", "wine-9.0-rc2",
       std::make_pair(std::string("Darwin"), std::string("23.1.0")),
       ", on Wine 9.0-rc2 (Darwin 23.1.0)",
       "{\n    \"version\": \"9.0-rc2\",\n    \"buildId\": \"wine-9.0-rc2\",\n"
       "    \"hostSystem\": \"Darwin\",\n    \"hostRelease\": \"23.1.0\"\n  }"},
      {"an older Wine without wine_get_host_version", "1.6", "wine-1.6", std::nullopt,
       ", on Wine 1.6",
       "{\n    \"version\": \"1.6\",\n    \"buildId\": \"wine-1.6\",\n"
       "    \"hostSystem\": \"\",\n    \"hostRelease\": \"\"\n  }"},
      {"a host that names no release", "10.0", std::nullopt,
       std::make_pair(std::string("Linux"), std::string()), ", on Wine 10.0 (Linux)",
       "{\n    \"version\": \"10.0\",\n    \"buildId\": \"\",\n"
       "    \"hostSystem\": \"Linux\",\n    \"hostRelease\": \"\"\n  }"},
  };
  for (const Row& row : rows) {
    Machine m = Machine::Nt(6, 1, 7601, "Service Pack 1").WithEx(1, 0, 0x0100, 1);
    m.WithTrueVersion(6, 1, 7601);
    m.productInfo = 0x30;
    // This pair is what makes the line say "x86 program on x64 Windows"; the row's ending follows
    // directly after it.
    m.wow64Machines = fake::Wow64Machines{kI386, kAmd64};
    m.wineVersion = row.version;
    m.wineBuildId = row.buildId;
    m.wineHost = row.host;
    Boot boot(m);
    const TWineInfo wine = TWinInfo::Wine();
    // The order must be that of the ZORVIK_WINE_ constants, because the loop below uses the
    // constant as the index into this vector.
    const std::vector<std::string> fields = {wine.Version, wine.BuildId, wine.HostSystem,
                                             wine.HostRelease};
    // Real Windows has no Wine fields, so an absent optional is expected as an empty string.
    EXPECT_EQ(fields, (std::vector<std::string>{row.version.value_or(""), row.buildId.value_or(""),
                                                row.host ? row.host->first : "",
                                                row.host ? row.host->second : ""}))
        << row.what;
    EXPECT_EQ(TWinInfo::DisplayName(),
              std::string("Windows 7 Pro, Service Pack 1 (build 7601), x86 program on x64 "
                          "Windows") +
                  row.ending)
        << row.what;
    std::vector<std::string> errors;
    // The line break and two spaces before the key pin it to the outer level of the JSON, and the
    // comma after the value requires another key to follow. A mere search for the value could
    // match elsewhere.
    EXPECT_NE(OSInfoJson(errors).find("\n  \"wine\": " + std::string(row.json) + ",\n"),
              std::string::npos)
        << row.what;
    for (int what = ZORVIK_WINE_VERSION; what <= ZORVIK_WINE_HOST_RELEASE; ++what) {
      char buffer[64] = "";
      // The function returns the length without the terminator, as with "1.6" and 3. The buffer of
      // 64 has room for the longest text in the rows, so nothing is cut off here.
      ASSERT_EQ(ZorvikOSInfoWine(what, buffer, sizeof buffer),
                static_cast<int>(fields[static_cast<std::size_t>(what)].size()))
          << row.what;
      EXPECT_EQ(buffer, fields[static_cast<std::size_t>(what)]) << row.what;
    }
    // The first number past the last field must be refused with -1; a 0 would look like a field
    // that is empty.
    EXPECT_EQ(ZorvikOSInfoWine(ZORVIK_WINE_HOST_RELEASE + 1, nullptr, 0), -1) << row.what;
  }
}

// told packs four expectations into one string, separated by bars, as in "5.1.2600|Windows
// XP|Service Pack 3|WINXPSP3". LayerJson splits it again and the test joins the C texts to the
// same form. An unknown part stays empty but keeps its bar, so there are three bars in any told
// text that is not empty.
struct LayerCase {
  const char* what;
  Machine machine;
  const char* version;  // the machine's
  TWinRelease release;  // the machine's
  const char* told;     // "" for no layer, else version, release, service pack and layers
  const char* name;
};

// A layer counts as present when the told version is not the machine's, in either direction: 7
// told 10 is one too. __COMPAT_LAYER just supplies the names. Unset, it leaves a layer without
// names; set to RUNASINVOKER with the version left alone, it makes no layer. In the 8.1 row the
// registry describes 6.1, so its build 7601 is not taken: the version is 6.3.0 and the name has no
// build.
const LayerCase kLayers[] = {
    {"98 has no page and no layer",
     [] {
       Machine m = Win98UnderWine();
       // The variable is set, yet the row expects no layer: a name in the environment is no proof
       // that another version was told.
       m.environment["__COMPAT_LAYER"] = "WIN95";
       return m;
     }(),
     "4.10.2222", wrWin98SE, "",
     "Windows 98 Second Edition (build 2222), x86 program on x86 Windows"},
    {"NT 4.0 with its page",
     Registry(Nt(4, 0, 1381, "Service Pack 6", 6, 1, 0), "4.0", "1381", "Service Pack 6"),
     "4.0.1381", wrWinNT4Workstation, "",
     "Windows NT 4.0 Workstation, Service Pack 6 (build 1381), x86 program on x86 Windows"},
    {"7 under XP SP3", Told(Win7(), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3"), "6.1.7601",
     wrWin7, "5.1.2600|Windows XP|Service Pack 3|WINXPSP3",
     "Windows 7 Ultimate, Service Pack 1 (build 7601), x86 program on x64 Windows, told Windows "
     "XP (5.1.2600) by a compatibility layer"},
    {"10 under 7, the build from the page",
     Told(Win10(19045, 5247, 0x30), 6, 1, 7601, "Service Pack 1", 1, "WIN7RTM"), "10.0.19045",
     wrWin10, "6.1.7601|Windows 7|Service Pack 1|WIN7RTM",
     "Windows 10 Pro, version 22H2 (OS build 19045.5247), x86 program on x64 Windows, told "
     "Windows 7 (6.1.7601) by a compatibility layer"},
    {"11 under XP SP3, several layers",
     Told(Win10(26100, 2605, 0x30), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3 HIGHDPIAWARE"),
     "10.0.26100", wrWin11, "5.1.2600|Windows XP|Service Pack 3|WINXPSP3 HIGHDPIAWARE",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows, told "
     "Windows XP (5.1.2600) by a compatibility layer"},
    {"11 under Vista, __COMPAT_LAYER unset",
     Told(Win10(26100, 2605, 0x30), 6, 0, 6002, "Service Pack 2", 2, nullptr), "10.0.26100",
     wrWin11, "6.0.6002|Windows Vista|Service Pack 2|",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows, told "
     "Windows Vista (6.0.6002) by a compatibility layer"},
    {"11 under no layer, __COMPAT_LAYER set to one that leaves the version",
     [] {
       Machine m = Win10(26100, 2605, 0x30);
       m.environment["__COMPAT_LAYER"] = "RUNASINVOKER";
       return m;
     }(),
     "10.0.26100", wrWin11, "",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows"},
    {"told higher than the machine: 7 told 10", Told(Win7(), 10, 0, 18362, "", 0, nullptr),
     "6.1.7601", wrWin7, "10.0.18362|Windows 10||",
     "Windows 7 Ultimate, Service Pack 1 (build 7601), x86 program on x64 Windows, told Windows "
     "10 (10.0.18362) by a compatibility layer"},
    {"8.1 under Vista, the registry of another release",
     Told(Registry(X64(Product(Nt(6, 3, 9600, "", 0, 1), 0x30)), "6.1", "7601", "Service Pack 1"),
          6, 0, 6002, "Service Pack 2", 2, "VISTASP2"),
     "6.3.0", wrWin81, "6.0.6002|Windows Vista|Service Pack 2|VISTASP2",
     "Windows 8.1 Pro, x86 program on x64 Windows, told Windows Vista (6.0.6002) by a "
     "compatibility layer"},
    {"Server 2019 told a workstation XP, as Wine's layers tell the product type too",
     [] {
       Machine m = Told(Win10(17763, 6659, 0x07, 3), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3");
       // The told record now says workstation, while the shared page still says server. The row
       // expects Server 2019, so the page's product type has to win.
       m.extended->wProductType = 1;
       return m;
     }(),
     "10.0.17763", wrWinServer2019, "5.1.2600|Windows XP|Service Pack 3|WINXPSP3",
     "Windows Server 2019 Standard, version 1809 (OS build 17763.6659), x86 program on x64 "
     "Windows, told Windows XP (5.1.2600) by a compatibility layer"},
    {"Server 2019 told a workstation XP, the page's product type not marked valid",
     [] {
       Machine m = Told(Win10(17763, 6659, 0x07, 3), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3");
       m.extended->wProductType = 1;
       (*m.kernelPage)[winapi::kSharedProductTypeIsValid] = 0;
       return m;
     }(),
     "10.0.17763", wrWin10, "5.1.2600|Windows XP|Service Pack 3|WINXPSP3",
     "Windows 10 Standard, version 1809 (OS build 17763.6659), x86 program on x64 Windows, told "
     "Windows XP (5.1.2600) by a compatibility layer"},
    {"a long __COMPAT_LAYER",
     Told(Win10(26100, 2605, 0x30), 5, 1, 2600, "Service Pack 3", 3,
          "WINXPSP3 HIGHDPIAWARE DISABLETHEMES 256COLOR 640X480 RUNASADMIN DISABLEDWM"),
     "10.0.26100", wrWin11,
     "5.1.2600|Windows XP|Service Pack 3|WINXPSP3 HIGHDPIAWARE DISABLETHEMES 256COLOR 640X480 "
     "RUNASADMIN DISABLEDWM",
     "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows, told "
     "Windows XP (5.1.2600) by a compatibility layer"},
};

// The JSON's "compatibilityLayer" for a row's told text.
std::string LayerJson(const std::string& told) {
  // No layer is the JSON value null, without quotes, and not an object with empty fields.
  if (told.empty()) return "null";
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // Cuts off one part per bar. "10.0.18362|Windows 10||" gives "10.0.18362", "Windows 10" and an
  // empty text here, and the fourth part after the loop.
  for (std::string::size_type bar; (bar = told.find('|', start)) != std::string::npos;) {
    parts.push_back(told.substr(start, bar - start));
    start = bar + 1;
  }
  // What follows the last bar is added even when it is empty; parts[3] below relies on it. The
  // indexes are not checked, so a told text needs its three bars, and it is put into the JSON
  // unescaped.
  parts.push_back(told.substr(start));
  return "{\n    \"version\": \"" + parts[0] + "\",\n    \"release\": \"" + parts[1] +
         "\",\n    \"servicePack\": \"" + parts[2] + "\",\n    \"layers\": \"" + parts[3] +
         "\"\n  }";
}

// Reads a text as a C caller would: once with no buffer to learn the length, then into a buffer of
// that length and one more for the terminator. "WINXPSP3" gives 8, so 9 characters are passed on,
// and dropping the last leaves 8. The '#' filling would show up in the result if fewer characters
// were written than announced.
std::string LayerText(int what) {
  const int length = ZorvikOSInfoCompatibilityLayerText(what, nullptr, 0);
  // A failure, -1, is taken as length 0, so the string still has one character and &text[0] and
  // pop_back stay valid. The capacity passed on is then 0.
  std::string text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, '#');
  ZorvikOSInfoCompatibilityLayerText(what, &text[0], length + 1);
  text.pop_back();
  return length < 0 ? "<failed>" : text;
}

class Layers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(Layers, TheMachineAndWhatItTells) {
  const LayerCase& c = GetParam();
  Machine m = c.machine;
  Boot boot(m);
  const std::string told = c.told;
  EXPECT_EQ(VersionText(TWinInfo::Version()), c.version);
  EXPECT_EQ(TWinInfo::Release(), c.release) << WinReleaseNames[TWinInfo::Release()];
  EXPECT_EQ(zorvik::DisplayNameOf(detail::ReadMachine(arX86)), c.name);
  const TCompatibilityLayer layer = TWinInfo::CompatibilityLayer();
  EXPECT_EQ(layer.Present, !told.empty());
  std::vector<std::string> errors;
  const std::string json = OSInfoJson(errors);
  EXPECT_NE(json.find("\n  \"compatibilityLayer\": " + LayerJson(told) + ",\n"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\n  \"version\": \"" + std::string(c.version) + "\",\n"), std::string::npos);
  // The C face: the told version and its release, else the machine's; the texts.
  int major = -1, minor = -1, build = -1, release = -1;
  EXPECT_EQ(ZorvikOSInfoCompatibilityLayer(&major, &minor, &build, &release), told.empty() ? 0 : 1);
  const TWinVersion v = layer.Present ? layer.Version : TWinInfo::Version();
  EXPECT_EQ(std::vector<int>({major, minor, build}), std::vector<int>({v.Major, v.Minor, v.Build}));
  EXPECT_EQ(release, layer.Present ? layer.Release : TWinInfo::Release());
  ZorvikOSInfoCompatibilityLayer(nullptr, nullptr, nullptr, nullptr);
  const std::string texts =
      LayerText(ZORVIK_LAYER_VERSION) + "|" + LayerText(ZORVIK_LAYER_RELEASE) + "|" +
      LayerText(ZORVIK_LAYER_SERVICE_PACK) + "|" + LayerText(ZORVIK_LAYER_NAMES);
  EXPECT_EQ(texts, told.empty() ? "|||" : told);
  EXPECT_EQ(m.openKeys, 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, Layers, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<LayerCase>& param) {
                           return fake::TestName(param.param.what);
                         });

TEST(WinInfo, TheLayerTextsRefuseNumbersTheyDoNotKnow) {
  Machine m = Told(Win7(), 5, 1, 2600, "Service Pack 3", 3, "WINXPSP3");
  Boot boot(m);
  char buffer[16] = "#";
  // The numbers just outside the range on either side, with a layer present, so that the refusal
  // is due to the number and not to a lack of texts.
  for (const int unknown : {-1, ZORVIK_LAYER_NAMES + 1}) {
    EXPECT_EQ(ZorvikOSInfoCompatibilityLayerText(unknown, buffer, sizeof buffer), -1) << unknown;
  }
  // A refused call must leave the caller's buffer alone, without even a terminator written to it.
  EXPECT_STREQ(buffer, "#");
}

}  // namespace
