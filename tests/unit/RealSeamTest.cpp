// Under Wine only: the real seam against a 64-bit prefix set to Windows 2000.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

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

TEST(RealSeam, TheKernelsPageEnvironmentAndClock) {
  winapi::Api& api = winapi::System();
  std::uint32_t major = 0, minor = 0;
  ASSERT_TRUE(api.ReadKernelSharedData(winapi::kSharedNtMajorVersion, &major));
  ASSERT_TRUE(api.ReadKernelSharedData(winapi::kSharedNtMinorVersion, &minor));
  EXPECT_EQ(major, 5u);
  EXPECT_EQ(minor, 0u);
  std::uint32_t beyond = 7;
  EXPECT_FALSE(api.ReadKernelSharedData(0x1000, &beyond));
  EXPECT_FALSE(api.ReadKernelSharedData(0x26E, &beyond)) << "not aligned";
  EXPECT_EQ(beyond, 7u);
  EXPECT_FALSE(zorvik::TWinInfo::CompatibilityLayer().Present);

  // What the C run-time sets, Windows's own environment has.
  ASSERT_EQ(_putenv("ZORVIK_SEAM_TEST=WINXPSP3 HIGHDPIAWARE"), 0);
  char small[4] = "";
  EXPECT_EQ(api.GetEnvironmentVariableA("ZORVIK_SEAM_TEST", small, sizeof small), 22u);
  char text[64] = "";
  EXPECT_EQ(api.GetEnvironmentVariableA("ZORVIK_SEAM_TEST", text, sizeof text), 21u);
  EXPECT_EQ(std::string(text), "WINXPSP3 HIGHDPIAWARE");
  EXPECT_EQ(api.GetEnvironmentVariableA("ZORVIK_NO_SUCH_VARIABLE", text, sizeof text), 0u);

  std::uint64_t now = 0;
  ASSERT_TRUE(api.GetSystemTimeAsFileTime(&now));
  const long long unix = static_cast<long long>((now - 116444736000000000ull) / 10000000);
  EXPECT_LE(std::llabs(unix - static_cast<long long>(std::time(nullptr))), 5);
}

}  // namespace
