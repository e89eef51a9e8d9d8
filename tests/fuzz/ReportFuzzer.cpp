// A random machine behind the seam, and the whole report against it: no
// sanitizer finding, and either the 31 lines or a stop at one of the failing
// steps with its exception; every key closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zorvik/Report.h>
#include "tests/unit/FakeMachine.h"

namespace {

using fake::ListReport;

const char* const kLabels[31] = {
    "TOSInfo methods",
    "---------------",
    "IsWin9x",
    "IsWinNT",
    "IsServer",
    "IsTablet",
    "IsMediaCenter",
    "IsWOW64",
    "Product",
    "BuildNumber",
    "ServicePack",
    "ServicePackMajor",
    "ServicePackMinor",
    "ProductType",
    "Edition",
    "",
    "Torvak RTL Win32XXX Globals",
    "---------------------------",
    "Win32Platform",
    "Win32MajorVersion",
    "Win32MinorVersion",
    "Win32BuildNumber",
    "Win32CSDVersion",
    "",
    "Extended Win32XXX Globals",
    "-------------------------",
    "Win32HaveExInfo",
    "Win32ServicePackMajor",
    "Win32ServicePackMinor",
    "Win32SuiteMask",
    "Win32ProductType",
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s (%s)\n", what, detail.c_str());
  std::abort();
}

// Versions near the ones the rules name, and now and then anything at all.
std::uint32_t Version(FuzzedDataProvider& in, std::uint32_t top) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, top)
                          : in.ConsumeIntegral<std::uint32_t>();
}

fake::Machine MachineFrom(FuzzedDataProvider& in) {
  fake::Machine m;
  winapi::OsVersionInfo basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  basic.dwPlatformId = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
  basic.dwMajorVersion = Version(in, 11);
  basic.dwMinorVersion = in.ConsumeBool() ? in.PickValueInArray({0u, 1u, 2u, 3u, 10u, 51u, 90u})
                                          : in.ConsumeIntegral<std::uint32_t>();
  basic.dwBuildNumber = in.ConsumeIntegral<std::uint32_t>();
  // The whole 128-character array, NULs or none.
  const std::vector<std::uint8_t> csd = in.ConsumeBytes<std::uint8_t>(128);
  if (!csd.empty()) std::memcpy(basic.szCSDVersion, csd.data(), csd.size());
  if (in.ConsumeBool()) m.basic = basic;
  if (in.ConsumeBool()) {
    m.WithEx(in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::uint16_t>(),
             in.ConsumeIntegral<std::uint16_t>(), in.ConsumeIntegral<std::uint8_t>());
  }
  m.tabletMetric = in.ConsumeIntegralInRange<int>(-1, 1);
  m.mediaCenterMetric = in.ConsumeIntegralInRange<int>(-1, 1);
  m.wow64 = in.PickValueInArray(
      {fake::Wow64::Absent, fake::Wow64::Failing, fake::Wow64::No, fake::Wow64::Yes});
  if (in.ConsumeBool()) {
    fake::RegKeyData& key = m.hklm["SYSTEM\\CURRENTCONTROLSET\\CONTROL\\PRODUCTOPTIONS"];
    key.granted = in.PickValueInArray({0xFFFFFFFFu, 0x20009u, 0x1u, 0x0u});
    if (in.ConsumeBool()) {
      fake::RegValue value;
      value.type = in.ConsumeIntegralInRange<std::uint32_t>(0, 12);
      value.failDataRead = in.ConsumeBool();
      value.data = in.ConsumeBool()
                       ? in.PickValueInArray<std::string>(
                             {"WinNT", "LANMANNT", "ServerNT", std::string("WINNT\0", 6)})
                       : in.ConsumeRandomLengthString(17);
      key.values["PRODUCTTYPE"] = value;
    }
  }
  if (in.ConsumeBool()) m.WithKey(fake::kHotfix);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fake::Machine machine = MachineFrom(in);
  ListReport report;
  std::string error;
  {
    fake::Boot boot(machine);
    try {
      report.WriteReport();
    } catch (const rtl::Exception& e) {
      error = e.Message();
    }
  }
  const auto& lines = report.list.Lines();
  const std::size_t count = lines.size();
  if (error.empty()) {
    if (count != 31) Fail("a report that ends without error has 31 lines", std::to_string(count));
  } else if (error == "Bad process handle") {
    if (count != 7) Fail("the WOW64 query stops the report at step 7", std::to_string(count));
  } else if (error ==
                 "Type de donn\xE9"
                 "es incorrect pour 'ProductType'" ||
             error ==
                 "Echec \xE0 l'obtention des donn\xE9"
                 "es pour 'ProductType'") {
    if (count != 4) Fail("the registry error stops the report at step 4", std::to_string(count));
  } else {
    Fail("no other exception", error);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& line = lines[i];
    const std::string label = kLabels[i];
    // Headings, underlines and blank lines stand as they are; items are padded.
    const bool item =
        label.find_first_not_of('-') != std::string::npos && i != 0 && i != 16 && i != 24;
    if (!item ? line != label
              : line.compare(0, 25, (label + std::string(22 - label.size(), ' ') + " : ")) != 0) {
      Fail("line shape", std::to_string(i + 1) + ": " + line);
    }
  }
  if (machine.openKeys != 0) Fail("every key closed", std::to_string(machine.openKeys));
  return 0;
}
