#include <gtest/gtest.h>

#include <vector>

#include <zorvik/rtl/Registry.h>
#include <zorvik/rtl/SysUtils.h>
#include "tests/unit/FakeMachine.h"

namespace {

using fake::Machine;
using fake::RegValue;

constexpr const char* kKey = "SOFTWARE\\Zorvik";
constexpr std::uint32_t kWriteBits = 0x0002 | 0x0004 | 0x0020 | 0x00010000 | 0x00040000 |
                                     0x00080000 | 0x40000000 | 0x10000000 | 0x02000000;
constexpr std::uint32_t kMiddle =
    winapi::kReadControl | winapi::kKeyEnumerateSubKeys | winapi::kKeyQueryValue;

TEST(Registry, StartsAtCurrentUserWithNoKeyOpen) {
  Machine m;
  winapi::ScopedApi scope(m);
  rtl::TRegistry registry;
  EXPECT_EQ(registry.RootKey(), winapi::HKeyCurrentUser());
  EXPECT_EQ(registry.ReadString("Anything"), "");
  EXPECT_TRUE(m.accessAsked.empty());
}

TEST(Registry, ReadOnlyOpenFallsBackInOrderAndNeverAsksToWrite) {
  struct Case {
    std::uint32_t granted;
    bool opens;
    std::vector<std::uint32_t> asked;
  } cases[] = {
      {0xFFFFFFFFu, true, {winapi::kKeyRead}},
      {kMiddle, true, {winapi::kKeyRead, kMiddle}},
      {winapi::kKeyQueryValue, true, {winapi::kKeyRead, kMiddle, winapi::kKeyQueryValue}},
      {0, false, {winapi::kKeyRead, kMiddle, winapi::kKeyQueryValue}},
  };
  for (const Case& c : cases) {
    Machine m;
    m.hklm["SOFTWARE\\ZORVIK"].granted = c.granted;
    winapi::ScopedApi scope(m);
    {
      rtl::TRegistry registry;
      registry.SetRootKey(winapi::HKeyLocalMachine());
      EXPECT_EQ(registry.OpenKeyReadOnly(kKey), c.opens);
      EXPECT_EQ(m.openKeys, c.opens ? 1 : 0);
    }
    EXPECT_EQ(m.accessAsked, c.asked) << "granted " << c.granted;
    for (const std::uint32_t access : m.accessAsked) EXPECT_EQ(access & kWriteBits, 0u);
    EXPECT_EQ(m.openKeys, 0) << "the object's release closes its key";
  }
}

TEST(Registry, KeyExistsOpensAndClosesAtOnce) {
  Machine m;
  m.WithKey(kKey);
  winapi::ScopedApi scope(m);
  rtl::TRegistry registry;
  registry.SetRootKey(winapi::HKeyLocalMachine());
  EXPECT_TRUE(registry.KeyExists(kKey));
  EXPECT_FALSE(registry.KeyExists("SOFTWARE\\Absent"));
  EXPECT_EQ(m.openKeys, 0);
  EXPECT_EQ(m.accessAsked, (std::vector<std::uint32_t>{kMiddle, kMiddle}));
}

TEST(Registry, ReadString) {
  struct Case {
    const char* what;
    RegValue value;
    const char* expected;  // nullptr: raises
    const char* message;
  } cases[] = {
      {"text", {winapi::kRegSz, std::string("WinNT\0", 6)}, "WinNT", nullptr},
      {"no terminating NUL", {winapi::kRegSz, "LanmanNT"}, "LanmanNT", nullptr},
      {"stops at the first NUL", {winapi::kRegSz, std::string("A\0B\0", 4)}, "A", nullptr},
      {"expand string unexpanded", {winapi::kRegExpandSz, "%SystemRoot%"}, "%SystemRoot%", nullptr},
      {"empty string", {winapi::kRegSz, ""}, "", nullptr},
      {"just a NUL", {winapi::kRegSz, std::string("\0", 1)}, "", nullptr},
      {"dword without data", {fake::kRegDword, ""}, "", nullptr},
      {"dword",
       {fake::kRegDword, std::string("\1\0\0\0", 4)},
       nullptr,
       "Type de donn\xE9"
       "es incorrect pour 'ProductType'"},
      {"multi string",
       {fake::kRegMultiSz, std::string("WinNT\0\0", 7)},
       nullptr,
       "Type de donn\xE9"
       "es incorrect pour 'ProductType'"},
      {"odd binary",
       {fake::kRegBinary, "\x7"},
       nullptr,
       "Type de donn\xE9"
       "es incorrect pour 'ProductType'"},
      {"data that cannot be read",
       {winapi::kRegSz, "WinNT", true},
       nullptr,
       "Echec \xE0 l'obtention des donn\xE9"
       "es pour 'ProductType'"},
  };
  for (const Case& c : cases) {
    Machine m;
    m.hklm["SOFTWARE\\ZORVIK"].values["PRODUCTTYPE"] = c.value;
    winapi::ScopedApi scope(m);
    try {
      rtl::TRegistry registry;
      registry.SetRootKey(winapi::HKeyLocalMachine());
      ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
      EXPECT_EQ(registry.ReadString("Absent"), "") << c.what;
      const std::string text = registry.ReadString("ProductType");
      EXPECT_NE(c.expected, nullptr) << c.what << ": read " << text;
      if (c.expected != nullptr) {
        EXPECT_EQ(text, c.expected) << c.what;
      }
    } catch (const rtl::ERegistryException& e) {
      EXPECT_EQ(c.expected, nullptr) << c.what << ": raised " << e.Message();
      if (c.message != nullptr) {
        EXPECT_EQ(e.Message(), c.message) << c.what;
      }
    }
    EXPECT_EQ(m.openKeys, 0) << c.what;
  }
}

TEST(Registry, MovingAKeyKeepsOneOwner) {
  Machine m;
  m.WithKey(kKey);
  winapi::ScopedApi scope(m);
  winapi::RegKey raw = nullptr;
  ASSERT_EQ(m.RegOpenKeyExA(winapi::HKeyLocalMachine(), kKey, 0, winapi::kKeyRead, &raw), 0);
  {
    rtl::RegKey a(raw);
    rtl::RegKey b(std::move(a));
    EXPECT_FALSE(a.Valid());
    rtl::RegKey c;
    c = std::move(b);
    EXPECT_EQ(c.Get(), raw);
    EXPECT_EQ(m.openKeys, 1);
  }
  EXPECT_EQ(m.openKeys, 0);
}

TEST(Text, Helpers) {
  EXPECT_TRUE(rtl::SameText("LanmanNT", "LANMANNT"));
  EXPECT_FALSE(rtl::SameText("WINNT", "WINNT "));
  EXPECT_FALSE(rtl::SameText("\xE9", "\xC9")) << "ASCII only";
  EXPECT_EQ(rtl::UpCase('z'), 'Z');
  EXPECT_EQ(rtl::UpCase('{'), '{');
  EXPECT_EQ(rtl::UpCase('\xE9'), '\xE9');
  EXPECT_EQ(rtl::IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(rtl::IntToStr(0), "0");
  EXPECT_EQ(rtl::FormatVersionSuffix(4, 0), " 4.0");
  EXPECT_EQ(rtl::FormatVersionSuffix(-1, 51), " -1.51");
  EXPECT_EQ(rtl::FormatItem("Win32CSDVersion", ""), "Win32CSDVersion        : ");
  EXPECT_EQ(rtl::FormatItem("A label longer than 22", "x"), "A label longer than 22 : x");
  EXPECT_EQ(rtl::FormatItem("A label of twenty-three", "x"), "A label of twenty-three : x");
  EXPECT_EQ(rtl::StringOfChar('-', 0), "");
}

}  // namespace
