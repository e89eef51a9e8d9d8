// fake_answers MAJOR.MINOR.BUILD PRODUCT_TYPE PRODUCT UBR YYYY-MM-DD: what the library answers
// on a fake 64-bit Windows NT machine of that version, product type, GetProductInfo value and
// UBR, at 00:00 UTC of that day: its JSON, a line "--", then its Prometheus text, as osinfo
// --json and --prometheus print them. For the tests that hold another answerer, such as the
// server's rules, to the library's answers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zorvik/WinInfo.h>

#include "lifecycle/Support.h"
#include "tests/unit/FakeMachine.h"
#include "tests/unit/Systems.h"

namespace {

// 00:00 UTC of a day, in 100 ns since 1601: the first moment that the day's answers hold.
std::uint64_t Midnight(int year, int month, int day) {
  const long days = zorvik::detail::DaysSince1970(year, month, day);
  return 116444736000000000ull + static_cast<std::uint64_t>(days) * 864000000000ull;
}

}  // namespace

int main(int argc, char** argv) {
  int major = 0, minor = 0, build = 0, year = 0, month = 0, day = 0;
  if (argc != 6 || std::sscanf(argv[1], "%d.%d.%d", &major, &minor, &build) != 3 ||
      std::sscanf(argv[5], "%d-%d-%d", &year, &month, &day) != 3) {
    std::fputs("usage: fake_answers MAJOR.MINOR.BUILD PRODUCT_TYPE PRODUCT UBR YYYY-MM-DD\n",
               stderr);
    return 2;
  }
  fake::Machine m = systems::Ubr(
      systems::X64(systems::Product(systems::Nt(major, minor, build, "", 0, std::atoi(argv[2])),
                                    static_cast<std::uint32_t>(std::strtoul(argv[3], 0, 0)))),
      static_cast<std::uint32_t>(std::strtoul(argv[4], 0, 0)));
  m.fileTime = Midnight(year, month, day);
  fake::Boot boot(m);
  std::vector<std::string> errors;
  const std::string json = zorvik::OSInfoJson(errors);
  const std::string prometheus = zorvik::OSInfoPrometheus(errors);
  for (const std::string& error : errors) std::fprintf(stderr, "fake_answers: %s\n", error.c_str());
  std::printf("%s\n--\n%s", json.c_str(), prometheus.c_str());
  return errors.empty() ? 0 : 1;
}
