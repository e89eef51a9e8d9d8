#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zorvik/Machine.h>
#include <zorvik/Report.h>
#include "tests/unit/FakeMachine.h"

namespace {

using fake::Boot;
using fake::ListReport;
using fake::Machine;
using fake::Wow64;
using Lines = std::vector<std::string>;

// The report of a machine, or as much of it as was written before a failure,
// as a program that links the library writes it.
struct Outcome {
  Lines lines;
  std::string error;  // message of the exception that passed out, if any
  int openKeys = 0;
};

// The report of the machine's record (the JSON's), with the message of the question it stopped at.
Outcome RecordReport(Machine m) {
  Boot boot(m);
  const zorvik::TMachine record = zorvik::ReadMachine();
  zorvik::TQuestion stoppedBy = zorvik::qQuestionCount;
  const Lines lines = zorvik::ReportOf(record, &stoppedBy);
  const std::string* failure = record.Failed(stoppedBy);
  return {lines, failure != nullptr ? *failure : std::string(), m.openKeys};
}

// Every report here is also checked to be the record's, which writes it from the answers it
// asked once, on the same machine.
Outcome Report(Machine m) {
  const Outcome recorded = RecordReport(m);
  Boot boot(m);
  rtl::TStringList report;
  Outcome outcome;
  try {
    WriteOSReport(report);
  } catch (const rtl::Exception& e) {
    outcome.error = e.Message();
  }
  outcome.lines = report.Lines();
  outcome.openKeys = m.openKeys;
  EXPECT_EQ(recorded.lines, outcome.lines) << "the record's report";
  EXPECT_EQ(recorded.error, outcome.error) << "the record's report";
  EXPECT_EQ(recorded.openKeys, 0) << "the record's report";
  return outcome;
}

const Lines kWindowsXp = {
    "TOSInfo methods",
    "---------------",
    "IsWin9x                : False",
    "IsWinNT                : True",
    "IsServer               : False",
    "IsTablet               : False",
    "IsMediaCenter          : False",
    "IsWOW64                : False",
    "Product                : osWinXP",
    "BuildNumber            : 2600",
    "ServicePack            : Service Pack 2",
    "ServicePackMajor       : 2",
    "ServicePackMinor       : 0",
    "ProductType            : ptNTWorkstation",
    "Edition                : Professional",
    "",
    "Torvak RTL Win32XXX Globals",
    "---------------------------",
    "Win32Platform          : 2",
    "Win32MajorVersion      : 5",
    "Win32MinorVersion      : 1",
    "Win32BuildNumber       : 2600",
    "Win32CSDVersion        : Service Pack 2",
    "",
    "Extended Win32XXX Globals",
    "-------------------------",
    "Win32HaveExInfo        : True",
    "Win32ServicePackMajor  : 2",
    "Win32ServicePackMinor  : 0",
    "Win32SuiteMask         : 256",
    "Win32ProductType       : 1",
};

Machine WindowsXp() {
  Machine m = Machine::Nt(5, 1, 2600, "Service Pack 2").WithEx(2, 0, 256, 1);
  m.wow64 = Wow64::No;
  return m;
}

TEST(Report, WindowsXpExampleExactly) {
  const Outcome o = Report(WindowsXp());
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.lines, kWindowsXp);
}

TEST(Report, OtherMachines) {
  struct Case {
    const char* what;
    Machine machine;
    Lines expected;
  };
  Machine win98se = Machine::Win9x(10, 0x040A08AEu, " A ");
  Machine nt4 =
      Machine::Nt(4, 0, 1381, "Service Pack 6").WithProductType(winapi::kRegSz, "LanmanNT");
  Machine blade = Machine::Nt(5, 2, 3790, "Service Pack 1").WithEx(1, 0, 0x0400, 3);
  blade.wow64 = Wow64::Yes;
  const Case cases[] = {
      {"Windows 98 SE",
       win98se,
       {
           "TOSInfo methods",
           "---------------",
           "IsWin9x                : True",
           "IsWinNT                : False",
           "IsServer               : False",
           "IsTablet               : False",
           "IsMediaCenter          : False",
           "IsWOW64                : False",
           "Product                : osWin98",
           "BuildNumber            : 2222",
           "ServicePack            : SE",
           "ServicePackMajor       : 0",
           "ServicePackMinor       : 0",
           "ProductType            : ptNA",
           "Edition                : ",
           "",
           "Torvak RTL Win32XXX Globals",
           "---------------------------",
           "Win32Platform          : 1",
           "Win32MajorVersion      : 4",
           "Win32MinorVersion      : 10",
           "Win32BuildNumber       : 2222",
           "Win32CSDVersion        :  A ",
           "",
           "Extended Win32XXX Globals",
           "-------------------------",
           "Win32HaveExInfo        : False",
           "Win32ServicePackMajor  : 0",
           "Win32ServicePackMinor  : 0",
           "Win32SuiteMask         : 0",
           "Win32ProductType       : 0",
       }},
      {"NT 4.0 without the extended record",
       nt4,
       {
           "TOSInfo methods",
           "---------------",
           "IsWin9x                : False",
           "IsWinNT                : True",
           "IsServer               : True",
           "IsTablet               : False",
           "IsMediaCenter          : False",
           "IsWOW64                : False",
           "Product                : osWinNT4",
           "BuildNumber            : 1381",
           "ServicePack            : Service Pack 6",
           "ServicePackMajor       : 0",
           "ServicePackMinor       : 0",
           "ProductType            : ptNTServer",
           "Edition                : Server 4.0",
           "",
           "Torvak RTL Win32XXX Globals",
           "---------------------------",
           "Win32Platform          : 2",
           "Win32MajorVersion      : 4",
           "Win32MinorVersion      : 0",
           "Win32BuildNumber       : 1381",
           "Win32CSDVersion        : Service Pack 6",
           "",
           "Extended Win32XXX Globals",
           "-------------------------",
           "Win32HaveExInfo        : False",
           "Win32ServicePackMajor  : 0",
           "Win32ServicePackMinor  : 0",
           "Win32SuiteMask         : 0",
           "Win32ProductType       : 0",
       }},
      {"Server 2003 blade under WOW64",
       blade,
       {
           "TOSInfo methods",
           "---------------",
           "IsWin9x                : False",
           "IsWinNT                : True",
           "IsServer               : True",
           "IsTablet               : False",
           "IsMediaCenter          : False",
           "IsWOW64                : True",
           "Product                : osWinServer2003",
           "BuildNumber            : 3790",
           "ServicePack            : Service Pack 1",
           "ServicePackMajor       : 1",
           "ServicePackMinor       : 0",
           "ProductType            : ptNTServer",
           "Edition                : Web Edition",
           "",
           "Torvak RTL Win32XXX Globals",
           "---------------------------",
           "Win32Platform          : 2",
           "Win32MajorVersion      : 5",
           "Win32MinorVersion      : 2",
           "Win32BuildNumber       : 3790",
           "Win32CSDVersion        : Service Pack 1",
           "",
           "Extended Win32XXX Globals",
           "-------------------------",
           "Win32HaveExInfo        : True",
           "Win32ServicePackMajor  : 1",
           "Win32ServicePackMinor  : 0",
           "Win32SuiteMask         : 1024",
           "Win32ProductType       : 3",
       }},
  };
  for (const Case& c : cases) {
    const Outcome o = Report(c.machine);
    EXPECT_EQ(o.error, "") << c.what;
    EXPECT_EQ(o.lines, c.expected) << c.what;
    EXPECT_EQ(o.openKeys, 0) << c.what;
  }
}

TEST(Report, FailingWow64QueryStopsAfterSevenLines) {
  Machine m = WindowsXp();
  m.wow64 = Wow64::Failing;
  const Outcome o = Report(m);
  EXPECT_EQ(o.error, "Bad process handle");
  EXPECT_EQ(o.lines, Lines(kWindowsXp.begin(), kWindowsXp.begin() + 7));
}

TEST(Report, NumericProductTypeStopsAfterFourLines) {
  Machine m = Machine::Nt(4, 0, 1381, "").WithProductType(fake::kRegDword, "\1\0\0\0");
  const Outcome o = Report(m);
  EXPECT_EQ(o.error,
            "Type de donn\xE9"
            "es incorrect pour 'ProductType'");
  EXPECT_EQ(o.lines, (Lines{"TOSInfo methods", "---------------", "IsWin9x                : False",
                            "IsWinNT                : True"}));
  EXPECT_EQ(o.openKeys, 0);
}

TEST(Report, WriterLineShapes) {
  ListReport w;
  w.DisplayInt("Negative", -42);
  w.DisplayProduct("P", osSeven);
  w.DisplayProductType("T", ptNTAdvancedServer);
  w.AddHeading("");
  EXPECT_EQ(w.list.Lines(),
            (Lines{"Negative               : -42", "P                      : osSeven",
                   "T                      : ptNTAdvancedServer", "", ""}));
}

}  // namespace
