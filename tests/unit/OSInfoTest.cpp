/*
 * Checks the answers of TOSInfo against simulated machines, from Windows 95 up to version numbers
 * it does not know. Small builders assemble a fake::Machine, and a table pairs such machines with
 * the expected product, type, service pack and edition, all run through one parameterised test. A
 * Boot built from a machine must exist before TOSInfo is asked; the machine stays a named local
 * because tests change it and read its counters while that Boot lives. The tests after the table
 * cover what single answers don't show: repeated calls, registry access and exceptions.
 */
#include <gtest/gtest.h>

#include <functional>

#include <zorvik/UOSInfo.h>
#include "tests/unit/FakeMachine.h"

namespace {

using fake::Boot;
using fake::Machine;
using fake::Wow64;

constexpr std::uint32_t kSz = winapi::kRegSz;

// Platform 0 is neither the 1 nor the 2 that Answers takes for the two families. The rest looks
// like XP with a service pack, yet the row expects osUnknown, ptNA and empty texts, so the family
// has to be tested before the version or the service pack text is used.
Machine NoFamily() {
  Machine m = Machine::Nt(5, 1, 2600, "Service Pack 2").WithEx(2, 0, 0, 1);
  m.basic->dwPlatformId = 0;
  return m;
}

Machine Xp(int suite, int tablet, int mediaCenter) {
  Machine m = Machine::Nt(5, 1, 2600, "").WithEx(0, 0, suite, 1);
  m.tabletMetric = tablet;
  m.mediaCenterMetric = mediaCenter;
  return m;
}

// The extended record says service pack 6 whatever csd says, so text and number can disagree. A
// later test passes "Service Pack 5" and expects no registry access, which shows that the text
// decides.
Machine Nt4Sp6(const std::string& csd, bool hotfix) {
  Machine m = Machine::Nt(4, 0, 1381, csd).WithEx(6, 0, 0, 1);
  if (hotfix) m.WithKey(fake::kHotfix);
  return m;
}

// Leaves out WithEx, so the product type has to come from the registry. The type is that of the
// registry value and data its raw bytes, which may hold NULs: pass a length then, as a plain
// literal would stop at the first one.
Machine NtNoEx(int major, int minor, std::uint32_t type, const std::string& data) {
  return Machine::Nt(major, minor, 1381, "").WithProductType(type, data);
}

struct Case {
  const char* what;
  Machine machine;
  TOSProduct product;
  // Machines that are not NT give ptNA; an NT machine whose type is not recognised gives
  // ptUnknown, as with record types 0 and 4 or the text "WINNTX". The two sources differ:
  // "SERVERNT" in the registry gives ptNTAdvancedServer, record type 3 gives ptNTServer.
  TOSProductType productType;
  // Not always the reported text: Windows 95 with " B" gives "OSR2", and "service pack 6" on NT4
  // becomes "Service Pack 6a" if the hotfix key exists but keeps its lower case if not.
  const char* servicePack;
  // Where several suite bits are set the order of the tests shows: on 2000, 0x0002 alone gives
  // "Advanced Server", but 0x0082 gives "Datacenter Server".
  const char* edition;
};

// Every row of the decision tables, and the edges between them.
const Case kCases[] = {
    {"no family", NoFamily(), osUnknown, ptNA, "", ""},
    {"95", Machine::Win9x(0, 950, ""), osWin95, ptNA, "", ""},
    {"95 OSR2 b", Machine::Win9x(0, 1111, " B"), osWin95, ptNA, "OSR2", ""},
    {"95 OSR2 c lower", Machine::Win9x(0, 1212, "c"), osWin95, ptNA, "OSR2", ""},
    {"95 with A", Machine::Win9x(0, 950, "A"), osWin95, ptNA, "", ""},
    {"98", Machine::Win9x(10, 1998, " "), osWin98, ptNA, "", ""},
    {"98 SE lower", Machine::Win9x(10, 2222, "a"), osWin98, ptNA, "SE", ""},
    {"98 SE as reported", Machine::Win9x(10, 2222, " A "), osWin98, ptNA, "SE", ""},
    {"98 with C", Machine::Win9x(10, 2222, " C"), osWin98, ptNA, "", ""},
    {"98 letter after text", Machine::Win9x(10, 2222, "xA"), osWin98, ptNA, "", ""},
    {"Me", Machine::Win9x(90, 3000, " A"), osWinMe, ptNA, "", ""},
    {"9x 4.3", Machine::Win9x(3, 1, "A"), osUnknown, ptNA, "", ""},
    {"9x 5.0",
     [] {
       // The Win9x builder is given no major version, so it is overwritten here. Version 5.0 in
       // this family must not be taken for Windows 2000.
       Machine m = Machine::Win9x(0, 1, "");
       m.basic->dwMajorVersion = 5;
       return m;
     }(),
     osUnknown, ptNA, "", ""},
    {"NT 3.51", Machine::Nt(3, 51, 1057, "Service Pack 5").WithEx(5, 0, 0, 1), osUnknown,
     ptNTWorkstation, "Service Pack 5", ""},
    {"NT4 workstation", Machine::Nt(4, 0, 1381, "").WithEx(0, 0, 0, 1), osWinNT4, ptNTWorkstation,
     "", "Workstation 4.0"},
    {"NT4 server", Machine::Nt(4, 0, 1381, "").WithEx(0, 0, 0, 3), osWinNT4, ptNTServer, "",
     "Server 4.0"},
    {"NT4 enterprise", Machine::Nt(4, 0, 1381, "").WithEx(0, 0, 0x0002, 3), osWinNT4, ptNTServer,
     "", "Server 4.0, Enterprise Edition"},
    {"NT4 SP6 lower, hotfix", Nt4Sp6("service pack 6", true), osWinNT4, ptNTWorkstation,
     "Service Pack 6a", "Workstation 4.0"},
    {"NT4 SP6 lower, no hotfix", Nt4Sp6("service pack 6", false), osWinNT4, ptNTWorkstation,
     "service pack 6", "Workstation 4.0"},
    {"NT4 SP6a already", Nt4Sp6("Service Pack 6a", true), osWinNT4, ptNTWorkstation,
     "Service Pack 6a", "Workstation 4.0"},
    {"2000 SP6 text is not NT4",
     Machine::Nt(5, 0, 2195, "Service Pack 6").WithEx(6, 0, 0, 1).WithKey(fake::kHotfix), osWin2000,
     ptNTWorkstation, "Service Pack 6", "Professional"},
    {"2000 professional", Machine::Nt(5, 0, 2195, "Service Pack 4").WithEx(4, 0, 0, 1), osWin2000,
     ptNTWorkstation, "Service Pack 4", "Professional"},
    {"2000 DC", Machine::Nt(5, 0, 2195, "").WithEx(0, 0, 0, 2), osWin2000, ptNTDomainController, "",
     "Standard Edition"},
    {"2000 advanced", Machine::Nt(5, 0, 2195, "").WithEx(0, 0, 0x0002, 3), osWin2000, ptNTServer,
     "", "Advanced Server"},
    {"2000 datacenter", Machine::Nt(5, 0, 2195, "").WithEx(0, 0, 0x0082, 3), osWin2000, ptNTServer,
     "", "Datacenter Server"},
    {"2000 type 0", Machine::Nt(5, 0, 2195, "").WithEx(0, 0, 0, 0), osWin2000, ptUnknown, "",
     "Professional"},
    {"2000 type 4", Machine::Nt(5, 0, 2195, "").WithEx(0, 0, 0x0002, 4), osWin2000, ptUnknown, "",
     "Professional"},
    {"XP professional", Xp(0x0100, 0, 0), osWinXP, ptNTWorkstation, "", "Professional"},
    {"XP home", Xp(0x0200, 0, 0), osWinXP, ptNTWorkstation, "", "Home Edition"},
    {"XP media center first", Xp(0x0200, 1, 1), osWinXP, ptNTWorkstation, "",
     "Media Center Edition"},
    {"XP tablet before home", Xp(0x0200, 1, 0), osWinXP, ptNTWorkstation, "", "Tablet PC Edition"},
    {"XP server type", Machine::Nt(5, 1, 2600, "").WithEx(0, 0, 0, 3), osWinXP, ptNTServer, "", ""},
    {"2003 workstation", Machine::Nt(5, 2, 3790, "").WithEx(0, 0, 0, 1), osWinServer2003,
     ptNTWorkstation, "", ""},
    {"2003 standard", Machine::Nt(5, 2, 3790, "").WithEx(0, 0, 0, 3), osWinServer2003, ptNTServer,
     "", "Standard Edition"},
    {"2003 datacenter over web", Machine::Nt(5, 2, 3790, "").WithEx(0, 0, 0x0480, 3),
     osWinServer2003, ptNTServer, "", "DataCenter Edition"},
    {"2003 enterprise over web", Machine::Nt(5, 2, 3790, "").WithEx(0, 0, 0x0402, 3),
     osWinServer2003, ptNTServer, "", "Enterprise Edition"},
    {"2003 DC web", Machine::Nt(5, 2, 3790, "").WithEx(0, 0, 0x0400, 2), osWinServer2003,
     ptNTDomainController, "", "Web Edition"},
    {"5.3", Machine::Nt(5, 3, 1, "").WithEx(0, 0, 0, 1), osUnknown, ptNTWorkstation, "", ""},
    {"Vista", Machine::Nt(6, 0, 6002, "Service Pack 2").WithEx(2, 0, 0x0100, 1), osVista,
     ptNTWorkstation, "Service Pack 2", ""},
    {"2008", Machine::Nt(6, 0, 6002, "").WithEx(0, 0, 0x0002, 3), osVista, ptNTServer, "", ""},
    {"7", Machine::Nt(6, 1, 7601, "Service Pack 1").WithEx(1, 0, 0x0100, 1), osSeven,
     ptNTWorkstation, "Service Pack 1", ""},
    {"8", Machine::Nt(6, 2, 9200, "").WithEx(0, 0, 0, 1), osUnknown, ptNTWorkstation, "", ""},
    {"7.0", Machine::Nt(7, 0, 1, "").WithEx(0, 0, 0, 1), osVista, ptNTWorkstation, "", ""},
    {"7.1", Machine::Nt(7, 1, 1, "").WithEx(0, 0, 0, 1), osVista, ptNTWorkstation, "", ""},
    {"7.2 server", Machine::Nt(7, 2, 1, "").WithEx(0, 0, 0x0080, 3), osWinServer2003, ptNTServer,
     "", "DataCenter Edition"},
    {"7.3", Machine::Nt(7, 3, 1, "").WithEx(0, 0, 0, 1), osUnknown, ptNTWorkstation, "", ""},
    {"10", Machine::Nt(10, 0, 19045, "").WithEx(0, 0, 0x0100, 1), osUnknown, ptNTWorkstation, "",
     ""},
    // Without the extended record the registry decides, and adds the version.
    {"NT4 LanmanNT lower", NtNoEx(4, 0, kSz, std::string("lanmannt\0", 9)), osWinNT4, ptNTServer,
     "", "Server 4.0"},
    {"NT4 ServerNT", NtNoEx(4, 0, kSz, "SERVERNT"), osWinNT4, ptNTAdvancedServer, "",
     "Advanced Server 4.0"},
    {"NT4 WinNt mixed", NtNoEx(4, 0, winapi::kRegExpandSz, "WinNt"), osWinNT4, ptNTWorkstation, "",
     "WorkStation 4.0"},
    {"NT 3.51 WinNT", NtNoEx(3, 51, kSz, "WINNT"), osUnknown, ptNTWorkstation, "",
     "WorkStation 3.51"},
    {"NT4 WINNT and a space", NtNoEx(4, 0, kSz, "WINNT "), osWinNT4, ptUnknown, "", ""},
    {"NT4 WINNTX", NtNoEx(4, 0, kSz, "WINNTX"), osWinNT4, ptUnknown, "", ""},
    {"NT4 text after NUL ignored", NtNoEx(4, 0, kSz, std::string("WINNT\0X", 7)), osWinNT4,
     ptNTWorkstation, "", "WorkStation 4.0"},
    {"NT4 empty value", NtNoEx(4, 0, kSz, ""), osWinNT4, ptUnknown, "", ""},
    {"NT4 numeric value without data", NtNoEx(4, 0, fake::kRegDword, ""), osWinNT4, ptUnknown, "",
     ""},
    {"NT4 no value", Machine::Nt(4, 0, 1381, "").WithKey(fake::kProductOptions), osWinNT4,
     ptUnknown, "", ""},
    {"NT4 no key", Machine::Nt(4, 0, 1381, ""), osWinNT4, ptUnknown, "", ""},
};

class Tables : public ::testing::TestWithParam<Case> {};

TEST_P(Tables, Answers) {
  // A copy, because the table is const and the machine keeps counters such as openKeys while it is
  // being asked.
  Machine m = GetParam().machine;
  Boot boot(m);
  const Case& c = GetParam();
  EXPECT_EQ(TOSInfo::IsWin9x(), m.basic->dwPlatformId == 1);
  EXPECT_EQ(TOSInfo::IsWinNT(), m.basic->dwPlatformId == 2);
  EXPECT_EQ(TOSInfo::Product(), c.product);
  EXPECT_EQ(TOSInfo::ProductType(), c.productType);
  // Derived from the expected type instead of having its own column: a domain controller counts as
  // a server, ptUnknown and ptNA do not.
  EXPECT_EQ(TOSInfo::IsServer(), c.productType == ptNTServer ||
                                     c.productType == ptNTDomainController ||
                                     c.productType == ptNTAdvancedServer);
  EXPECT_EQ(TOSInfo::ServicePack(), c.servicePack);
  EXPECT_EQ(TOSInfo::Edition(), c.edition);
  // Checked after all the questions, so a key left open by the product type or hotfix lookup fails
  // the row, also where the value is missing.
  EXPECT_EQ(m.openKeys, 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, Tables, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest wants test names that are unique and made of letters,
                           // digits and underscores, so the free text goes through TestName. Give
                           // a new row a text of its own.
                           return fake::TestName(param.param.what);
                         });

TEST(OSInfo, NumbersComeFromTheSnapshot) {
  Machine m = Machine::Nt(4, 0, 1381, "Service Pack 6");
  Boot boot(m);
  EXPECT_EQ(TOSInfo::BuildNumber(), 1381);
  // Without the extended record the numbers stay 0 whatever the text says.
  EXPECT_EQ(TOSInfo::ServicePackMajor(), 0);
  EXPECT_EQ(TOSInfo::ServicePackMinor(), 0);

  Machine xp = Machine::Nt(5, 1, 2600, "Service Pack 3").WithEx(3, 1, 0, 1);
  // Made while the first Boot is still alive; the answers must follow the newer machine, 3 and 1
  // instead of 0 and 0.
  Boot again(xp);
  EXPECT_EQ(TOSInfo::ServicePackMajor(), 3);
  EXPECT_EQ(TOSInfo::ServicePackMinor(), 1);
}

TEST(OSInfo, MetricsAreAskedOnEveryCall) {
  Machine m = Xp(0, 0, 0);
  Boot boot(m);
  EXPECT_FALSE(TOSInfo::IsTablet());
  EXPECT_FALSE(TOSInfo::IsMediaCenter());
  m.tabletMetric = 1;
  // Any nonzero metric counts as yes, not just 1.
  m.mediaCenterMetric = -1;
  EXPECT_TRUE(TOSInfo::IsTablet());
  EXPECT_TRUE(TOSInfo::IsMediaCenter());
  // Two calls before the change and two after it, one query each. A remembered answer would leave
  // the count at 2.
  EXPECT_EQ(m.metricQueries, 4);
}

TEST(OSInfo, Wow64) {
  Machine m = Xp(0, 0, 0);
  Boot boot(m);
  // Changed after Boot, as are the settings below, so the answer must not be remembered between
  // calls. A missing function means no, while a query that fails must raise instead of answering
  // no.
  m.wow64 = Wow64::Absent;
  EXPECT_FALSE(TOSInfo::IsWOW64());
  m.wow64 = Wow64::No;
  EXPECT_FALSE(TOSInfo::IsWOW64());
  m.wow64 = Wow64::Yes;
  EXPECT_TRUE(TOSInfo::IsWOW64());
  m.wow64 = Wow64::Failing;
  try {
    TOSInfo::IsWOW64();
    FAIL() << "no exception";
  } catch (const rtl::ERegistryException&) {
    FAIL() << "a registry error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Bad process handle");
  }
}

TEST(OSInfo, RegistryIsLeftAloneWhereTheRecordAnswers) {
  // Extended record present: product type from it; not NT4: no hotfix test.
  Machine m = Machine::Nt(5, 0, 2195, "Service Pack 6").WithEx(6, 0, 0, 3);
  // Both entries are traps: reading a number as ProductType would raise, and the hotfix key would
  // turn the text into "Service Pack 6a" if this were taken for NT4.
  m.WithProductType(fake::kRegDword, "\1\0\0\0").WithKey(fake::kHotfix);
  Boot boot(m);
  EXPECT_EQ(TOSInfo::ProductType(), ptNTServer);
  EXPECT_EQ(TOSInfo::Edition(), "Standard Edition");
  EXPECT_EQ(TOSInfo::ServicePack(), "Service Pack 6");
  EXPECT_TRUE(m.accessAsked.empty());

  // NT4 whose text is not "Service Pack 6": the hotfix key is not looked at.
  Machine nt4 = Nt4Sp6("Service Pack 5", true);
  Boot again(nt4);
  EXPECT_EQ(TOSInfo::ServicePack(), "Service Pack 5");
  EXPECT_TRUE(nt4.accessAsked.empty());
}

TEST(OSInfo, NonStringProductTypeRaisesFromEveryCallerAndClosesTheKey) {
  for (const std::uint32_t type : {fake::kRegDword, fake::kRegMultiSz, fake::kRegBinary}) {
    // The bytes spell WINNT, so code that ignored the value's type would answer instead of
    // raising. They must not be empty: the table expects ptUnknown, without an exception, for a
    // number with no data.
    Machine m = NtNoEx(4, 0, type, std::string("WINNT\0\0", 7));
    Boot boot(m);
    const std::function<void()> callers[] = {
        [] { TOSInfo::ProductType(); },
        [] { TOSInfo::IsServer(); },
        [] { TOSInfo::Edition(); },
    };
    for (const auto& call : callers) {
      try {
        call();
        // ADD_FAILURE does not leave the test, so the remaining callers are still tried.
        ADD_FAILURE() << "no exception for type " << type;
      } catch (const rtl::ERegistryException& e) {
        // The literal is split because a hex escape takes every hex digit that follows, and the
        // "e" after \xE9 is one.
        EXPECT_EQ(e.Message(),
                  "Type de donn\xE9"
                  "es incorrect pour 'ProductType'");
      }
      // Inside the loop, so that a key left open by the exception is blamed on the caller that
      // caused it.
      EXPECT_EQ(m.openKeys, 0);
    }
  }
}

TEST(OSInfo, HotfixKeyThatCannotBeOpenedCountsAsAbsent) {
  Machine m = Nt4Sp6("Service Pack 6", true);
  // The key exists but grants too little for the open to succeed. This takes the first entry of
  // hklm, so it relies on the hotfix key being that entry.
  m.hklm.begin()->second.granted = winapi::kKeyQueryValue;
  Boot boot(m);
  EXPECT_EQ(TOSInfo::ServicePack(), "Service Pack 6");
  EXPECT_EQ(m.openKeys, 0);
}

}  // namespace
