/*
 * Checks the version globals that the library's start-up fills from the basic and the extended
 * version record. Except in the last test, a fake Machine is shaped completely, a Boot is made on
 * it, and the globals are then compared with what that machine reported. The last test does
 * without Boot and calls the start-up itself, because it checks that a later start-up neither asks
 * for the records again nor changes the globals.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <zorvik/UOSInfo.h>
#include "tests/unit/FakeMachine.h"

namespace {

using fake::Boot;
using fake::Machine;

TEST(Snapshot, BothQueriesFailingLeaveFailureValues) {
  Machine m;  // rejects both records
  Boot boot(m);
  EXPECT_EQ(Win32Platform, 0);
  EXPECT_EQ(Win32MajorVersion, 0);
  EXPECT_EQ(Win32MinorVersion, 0);
  EXPECT_EQ(Win32BuildNumber, 0);
  EXPECT_EQ(Win32CSDVersion, "");
  EXPECT_FALSE(Win32HaveExInfo);
  EXPECT_EQ(Win32ServicePackMajor, 0);
  EXPECT_EQ(Win32SuiteMask, 0);
  EXPECT_EQ(Win32ProductType, 0);
}

TEST(Snapshot, RejectedExtendedRecordKeepsBaseValues) {
  Machine m = Machine::Nt(4, 0, 1381, "Service Pack 6");
  Boot boot(m);
  EXPECT_EQ(Win32Platform, 2);
  EXPECT_EQ(Win32MajorVersion, 4);
  EXPECT_EQ(Win32MinorVersion, 0);
  EXPECT_EQ(Win32BuildNumber, 1381);
  EXPECT_EQ(Win32CSDVersion, "Service Pack 6");
  EXPECT_FALSE(Win32HaveExInfo);
  EXPECT_EQ(Win32ServicePackMajor, 0);
  EXPECT_EQ(Win32ServicePackMinor, 0);
  EXPECT_EQ(Win32SuiteMask, 0);
  EXPECT_EQ(Win32ProductType, 0);
}

TEST(Snapshot, BuildNumberIsMaskedOnlyOn9x) {
  struct Case {
    std::uint32_t platform;
    std::uint32_t reported;
    // Signed, so the NT row that reports 0x80000001 expects -2147483647: the bits are kept and
    // only their reading changes.
    int expected;
  } cases[] = {
      {1, 0x040A08AEu, 0x08AE},                         // Windows 98 SE: 4.10.2222 in the high word
      {1, 0xFFFF0000u, 0},                              // only the high word set
      {2, 0x040A08AEu, 0x040A08AE},                     // NT takes it whole
      {2, 0x80000001u, static_cast<int>(0x80000001u)},  // even past 31 bits
      {0, 0x00010002u, 0x00010002},                     // neither family: whole
  };
  for (const Case& c : cases) {
    // Version 4.10 and the empty text stay the same in every row; only platform and build vary, so
    // a wrong result can come from the masking alone.
    Machine m = Machine::Nt(4, 10, 0, "");
    m.basic->dwPlatformId = c.platform;
    m.basic->dwBuildNumber = c.reported;
    Boot boot(m);
    EXPECT_EQ(Win32BuildNumber, c.expected) << "platform " << c.platform;
  }
}

TEST(Snapshot, ServicePackTextIsReadWholeAndNeverPastItsEnd) {
  Machine m = Machine::Nt(5, 1, 2600, "");
  // Fills all 128 characters and leaves no terminating zero, so a reader that stops only at a zero
  // would run on into whatever follows.
  std::memset(m.basic->szCSDVersion, 'x', sizeof m.basic->szCSDVersion);
  m.WithEx(0, 0, 0, 1);
  Boot boot(m);
  EXPECT_EQ(Win32CSDVersion, std::string(128, 'x'));
}

TEST(Snapshot, ServicePackTextKeepsItsSpaces) {
  Machine m = Machine::Win9x(10, 2222, " A ");
  Boot boot(m);
  EXPECT_EQ(Win32CSDVersion, " A ");
}

TEST(Snapshot, ExtendedFieldsAreZeroExtended) {
  Machine m = Machine::Nt(5, 2, 3790, "");
  // Read as signed, these would come out as -1, -2, -1 and -1; the expected values are 65535,
  // 65534, 65535 and 255.
  m.WithEx(0xFFFF, 0xFFFE, 0xFFFF, 0xFF);
  Boot boot(m);
  EXPECT_TRUE(Win32HaveExInfo);
  EXPECT_EQ(Win32ServicePackMajor, 65535);
  EXPECT_EQ(Win32ServicePackMinor, 65534);
  EXPECT_EQ(Win32SuiteMask, 65535);
  EXPECT_EQ(Win32ProductType, 255);
}

// The flag has to follow the success of the extended query; deriving it from a nonzero product
// type would fail here.
TEST(Snapshot, ProductTypeZeroStillCountsAsExtendedRecord) {
  Machine m = Machine::Nt(5, 0, 2195, "");
  m.WithEx(4, 0, 0, 0);
  Boot boot(m);
  EXPECT_TRUE(Win32HaveExInfo);
  EXPECT_EQ(Win32ServicePackMajor, 4);
  EXPECT_EQ(Win32ProductType, 0);
}

TEST(Snapshot, StartUpReadsTheRecordsOncePerProcess) {
  // On Windows the start-up has run before main, against the real system;
  // elsewhere the first call here runs it. Either way a later one changes nothing.
  Machine first = Machine::Nt(5, 1, 2600, "SP3").WithEx(3, 0, 0, 1);
  Machine second = Machine::Win9x(10, 2222, " A ").WithEx(2, 0, 0, 3);
  {
    winapi::ScopedApi scope(first);
    UOSInfo::StartUp();
  }
#ifndef _WIN32
  // The basic record first, then the extended one.
  EXPECT_EQ(first.versionRecordsAsked, (std::vector<std::uint32_t>{148, 156}));
#endif
  // Kept as found and not compared with literals, since on Windows they describe the real system
  // and not the first machine.
  const int platform = Win32Platform, build = Win32BuildNumber, productType = Win32ProductType;
  const std::string csd = Win32CSDVersion;
  {
    winapi::ScopedApi scope(second);
    UOSInfo::StartUp();
    rtl::StartUp();
  }
  EXPECT_EQ(Win32Platform, platform);
  EXPECT_EQ(Win32BuildNumber, build);
  EXPECT_EQ(Win32CSDVersion, csd);
  EXPECT_EQ(Win32ProductType, productType);
  EXPECT_TRUE(second.versionRecordsAsked.empty());
}

}  // namespace
