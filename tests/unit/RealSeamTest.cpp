// Under Wine only: the real seam against a 64-bit prefix set to Windows 2000.
#include <gtest/gtest.h>

#include "UOSInfo/UOSInfo.h"
#include "rtl/Registry.h"
#include "winapi/WinApi.h"

namespace {

TEST(RealSeam, SnapshotReadsWindows2000) {
  rtl::StartUp();
  UOSInfo::StartUp();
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

TEST(RealSeam, ProductOptionsReadsAsText) {
  // Wine keeps ProductType as REG_SZ; reading it must neither raise nor leak.
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  ASSERT_TRUE(registry.OpenKeyReadOnly("SYSTEM\\CurrentControlSet\\Control\\ProductOptions"));
  EXPECT_EQ(registry.ReadString("ProductType"), "WinNT");
  EXPECT_EQ(registry.ReadString("NoSuchValue"), "");
}

}  // namespace
