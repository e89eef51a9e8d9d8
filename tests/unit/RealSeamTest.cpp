// Under Wine only: the real seam against a 64-bit prefix set to Windows 2000.
#include <gtest/gtest.h>

#include <zorvik/UOSInfo.h>
#include <zorvik/WinInfo.h>
#include <zorvik/rtl/Registry.h>
#include <zorvik/winapi/WinApi.h>

namespace {

// Read before main by the library's own start-up: nothing here calls it.
const int platformAtStaticInit = Win32Platform;
const bool haveExInfoAtStaticInit = Win32HaveExInfo;

TEST(RealSeam, StartUpRanBeforeTheProgramsOwnInitialisers) {
  EXPECT_EQ(platformAtStaticInit, 2);
  EXPECT_TRUE(haveExInfoAtStaticInit);
}

TEST(RealSeam, SnapshotReadsWindows2000) {
  EXPECT_EQ(Win32Platform, 2);
  EXPECT_EQ(Win32MajorVersion, 5);
  EXPECT_EQ(Win32MinorVersion, 0);
  EXPECT_EQ(Win32BuildNumber, 2195);
  EXPECT_TRUE(Win32HaveExInfo);
  EXPECT_EQ(TOSInfo::Product(), osWin2000);
}

TEST(RealSeam, Wow64QueryAnswersForThisBuild) {
  // The prefix is 64-bit: the 32-bit build runs under WOW64 there, the 64-bit
  // build never does. The function exists on Wine.
  EXPECT_EQ(TOSInfo::IsWOW64(), sizeof(void*) == 4);
}

TEST(RealSeam, TheLaterCallsAreFoundAndAnswer) {
  // RtlGetVersion, IsWow64Process2 and GetProductInfo, each through its own record.
  const zorvik::TWinVersion v = zorvik::TWinInfo::Version();
  EXPECT_EQ(v.Major, 5);
  EXPECT_EQ(v.Minor, 0);
  EXPECT_EQ(v.Build, 2195);
  EXPECT_EQ(zorvik::TWinInfo::Release(), zorvik::wrWin2000Professional);
  EXPECT_EQ(zorvik::TWinInfo::ProcessArchitecture(),
            sizeof(void*) == 4 ? zorvik::arX86 : zorvik::arX64);
  EXPECT_EQ(zorvik::TWinInfo::NativeArchitecture(), zorvik::arX64);
  EXPECT_EQ(zorvik::TWinInfo::Edition(), "Professional");
  EXPECT_EQ(zorvik::TWinInfo::DisplayName().substr(0, 42),
            "Windows 2000 Professional, Service Pack 4 ");
}

TEST(RealSeam, ProductOptionsReadsAsText) {
  // Wine keeps ProductType as REG_SZ; reading it must neither raise nor leak.
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  ASSERT_TRUE(registry.OpenKeyReadOnly("SYSTEM\\CurrentControlSet\\Control\\ProductOptions"));
  EXPECT_EQ(registry.ReadString("ProductType"), "WinNT");
  EXPECT_EQ(registry.ReadString("NoSuchValue"), "");
}

}  // namespace
