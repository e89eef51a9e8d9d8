#include "Updates.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <zorvik/rtl/SysUtils.h>

namespace {

// One update: 12 bytes, no pointer, so the table costs no relocations.
struct UpdateRow {
  std::uint16_t build;
  std::uint16_t ubr;
  std::uint32_t kb : 24;   // 5066791 of KB5066791
  std::uint32_t kind : 2;  // 0 security, 1 preview, 2 out-of-band
  std::uint32_t line : 1;  // 1: Windows Server 2025's own updates of build 26100, UBR 30000 on
  std::uint32_t released;  // 20251014
};

#include "UpdateRows.inc"

// Build 26100 has two lines from 2026, told apart by the UBR.
constexpr int kServer2025Build = 26100;
constexpr int kServer2025FirstUbr = 30000;

std::string Day(std::uint32_t yyyymmdd) {
  const auto two = [](std::uint32_t n) {
    return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
  };
  return rtl::IntToStr(static_cast<int>(yyyymmdd / 10000)) + "-" + two(yyyymmdd / 100 % 100) + "-" +
         two(yyyymmdd % 100);
}

}  // namespace

std::string UpdateLine(int build, int ubr) {
  const unsigned line = build == kServer2025Build && ubr >= kServer2025FirstUbr ? 1 : 0;
  // The rows of the machine's build and line, together in the table.
  const auto ours = [&](const UpdateRow& row) { return row.build == build && row.line == line; };
  const UpdateRow* first = std::find_if(std::begin(kUpdateRows), std::end(kUpdateRows), ours);
  const UpdateRow* last = std::find_if_not(first, std::end(kUpdateRows), ours);
  const std::string table = std::string("the table of ") + kUpdatesTableDate;
  if (first == last) return "Update: build " + rtl::IntToStr(build) + " is not in " + table + ".";
  const std::string version = rtl::IntToStr(build) + "." + rtl::IntToStr(ubr);
  // Newer than every update of the table: the machine is ahead of it, never behind.
  if (ubr > last[-1].ubr) return "Update: " + version + " is newer than " + table + ".";
  int newer = 0;
  const UpdateRow* installed = nullptr;
  for (const UpdateRow* row = first; row != last; ++row) {
    // A preview or out-of-band update after a security update holds its fixes: only security
    // updates are counted.
    if (row->ubr > ubr && row->kind == 0) ++newer;
    if (row->ubr == ubr) installed = row;
  }
  const std::string count =
      newer == 0 ? "no newer security update"
                 : rtl::IntToStr(newer) + " newer security update" + (newer == 1 ? "" : "s");
  if (installed == nullptr) {
    return "Update: " + version + " is not in " + table + "; " + count + " in it.";
  }
  return "Update: " + version + " of " + Day(installed->released) + " (KB" +
         rtl::IntToStr(static_cast<int>(installed->kb)) + "); " + count + " in " + table + ".";
}
