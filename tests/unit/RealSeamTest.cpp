// Under Wine only: the real seam against a prefix set to Windows 2000.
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

TEST(RealSeam, Wow64QueryAnswersForA64BitProcess) {
  // The 64-bit build is never under WOW64; the function exists on Wine.
  EXPECT_FALSE(TOSInfo::IsWOW64());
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
