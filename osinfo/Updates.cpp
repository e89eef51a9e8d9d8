#include "Updates.h"

#include <algorithm>
#include <iterator>

#include <zorvik/rtl/SysUtils.h>

namespace {

// One update: 12 bytes, no pointer, so the table costs no relocations.
struct UpdateRow {
  std::uint16_t build;
  std::uint16_t ubr;
  std::uint32_t kb : 24;   // 5066791 of KB5066791; 0 when none is known
  std::uint32_t kind : 2;  // an index of kUpdateKinds
  std::uint32_t line : 1;  // 1: the build's named line, from its first UBR on
  std::uint32_t released;  // 20251014
};

// A build whose UBRs from the first on are a line of their own, as Windows Server 2025's of
// build 26100.
struct UpdateLineStart {
  std::uint16_t build;
  std::uint16_t ubr;
};

#include "UpdateRows.inc"

constexpr unsigned kSecurity = 0;
constexpr unsigned kHotpatch = 3;

std::string Day(std::uint32_t yyyymmdd) {
  const auto two = [](std::uint32_t n) {
    return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
  };
  return rtl::IntToStr(static_cast<int>(yyyymmdd / 10000)) + "-" + two(yyyymmdd / 100 % 100) + "-" +
         two(yyyymmdd % 100);
}

std::string TableText() { return std::string("the table of ") + kUpdatesTableDate; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether the record says that the machine installs Extended Security Updates, lapsed or not.
bool Installs(const zorvik::TSupport& support) {
  return support.ExtendedSecurityUpdates == zorvik::euInstalled ||
         support.ExtendedSecurityUpdates == zorvik::euLapsed;
}

}  // namespace

const char* const kUpdateKinds[4] = {"security", "preview", "out-of-band", "hotpatch"};

TInstalledUpdate InstalledUpdate(int build, int ubr) {
  unsigned line = 0;
  for (const UpdateLineStart& start : kUpdateLineStarts) {
    if (start.build == build && ubr >= start.ubr) line = 1;
  }
  // The rows of the machine's build and line, together in the table.
  const auto ours = [&](const UpdateRow& row) { return row.build == build && row.line == line; };
  const UpdateRow* first = std::find_if(std::begin(kUpdateRows), std::end(kUpdateRows), ours);
  const UpdateRow* last = std::find_if_not(first, std::end(kUpdateRows), ours);
  TInstalledUpdate update{TInstalledUpdate::usBuildNotInTable, 0, 0, 0, -1};
  if (first == last) return update;
  const UpdateRow* installed = nullptr;
  for (const UpdateRow* row = first; row != last; ++row) {
    if (row->ubr == ubr) installed = row;
  }
  // Newer than every update of the table: the machine is ahead of it, never behind.
  if (ubr > last[-1].ubr) {
    update.State = TInstalledUpdate::usNewerThanTable;
    update.NewerSecurityUpdates = 0;
    return update;
  }
  update.State = installed != nullptr ? TInstalledUpdate::usListed : TInstalledUpdate::usNotListed;
  if (installed != nullptr) {
    update.Released = installed->released;
    update.Kb = installed->kb;
    update.Kind = static_cast<std::uint8_t>(installed->kind);
  }
  // A preview or out-of-band update after a security update holds its fixes, and every month of
  // a hotpatch has a security update too: only security updates are counted. A hotpatch's UBR may
  // be below its month's security update: a machine on one lacks those released after it.
  int newer = 0;
  for (const UpdateRow* row = first; row != last; ++row) {
    if (row->kind != kSecurity) continue;
    const bool hotpatched = installed != nullptr && installed->kind == kHotpatch;
    if (hotpatched ? row->released > installed->released : row->ubr > ubr) ++newer;
  }
  update.NewerSecurityUpdates = newer;
  return update;
}

std::string UpdateLine(int build, int ubr) {
  const TInstalledUpdate update = InstalledUpdate(build, ubr);
  const std::string table = TableText();
  if (update.State == TInstalledUpdate::usBuildNotInTable) {
    return "Update: build " + rtl::IntToStr(build) + " is not in " + table + ".";
  }
  const std::string version = rtl::IntToStr(build) + "." + rtl::IntToStr(ubr);
  if (update.State == TInstalledUpdate::usNewerThanTable) {
    return "Update: " + version + " is newer than " + table + ".";
  }
  const int newer = update.NewerSecurityUpdates;
  const std::string count =
      newer == 0 ? "no newer security update"
                 : rtl::IntToStr(newer) + " newer security update" + (newer == 1 ? "" : "s");
  if (update.State == TInstalledUpdate::usNotListed) {
    return "Update: " + version + " is not in " + table + "; " + count + " in it.";
  }
  std::string what;
  if (update.Kb != 0) what = "KB" + rtl::IntToStr(static_cast<int>(update.Kb));
  if (update.Kind == kHotpatch) what += what.empty() ? "a hotpatch" : ", a hotpatch";
  return "Update: " + version + " of " + Day(update.Released) +
         (what.empty() ? "" : " (" + what + ")") + "; " + count + " in " + table + ".";
}

std::string SupportLine(const zorvik::TSupport& support, const std::string& featureUpdate,
                        int build, int ubr) {
  const std::string& end = support.SecurityUpdatesEnd;
  const std::string& paid = support.ExtendedSecurityUpdatesEnd;
  const TInstalledUpdate update = InstalledUpdate(build, ubr);
  if (support.State == zorvik::ssEnded && Installs(support)) {
    std::string installed = rtl::IntToStr(build) + "." + rtl::IntToStr(ubr);
    if (update.State == TInstalledUpdate::usListed) {
      installed += " of " + Day(update.Released);
    } else {
      installed +=
          update.State == TInstalledUpdate::usNewerThanTable ? ", newer than " : ", not in ";
      installed += TableText();
    }
    if (support.ExtendedSecurityUpdates == zorvik::euLapsed) {
      return "Support: ended on " + end + "; the Extended Security Updates that this machine " +
             "installed (" + installed + ") ended on " + paid + ".";
    }
    return "Support: security updates ended " + end +
           "; this machine installs Extended Security Updates (" + installed + "), sold until " +
           paid + ".";
  }
  std::string line = "Support: ";
  if (support.State == zorvik::ssSupported) {
    line += "security updates until " + end + " (" + support.Scope + ")";
  } else if (support.State == zorvik::ssEnded) {
    line += end.empty() ? "ended, on a service pack older than osinfo's lifecycle table"
                        : "ended on " + end;
  } else if (support.Reason == zorvik::srClockUnread) {
    line += "unknown, the clock unread; security updates until " + end + " (" + support.Scope + ")";
  } else if (support.Reason == zorvik::srNoChannel) {
    line += "unknown: the edition tells no servicing channel, and the channels' dates of version " +
            featureUpdate + " differ";
  } else {
    line += "unknown to osinfo's lifecycle table of " + support.TableDate;
  }
  if (!paid.empty()) line += "; paid Extended Security Updates until " + paid;
  return line + ".";
}

std::string UpdateJson(int build, int ubr, const zorvik::TSupport& support) {
  static const char* const kStates[] = {"listed", "not-listed", "newer-than-table",
                                        "build-not-in-table"};
  const TInstalledUpdate update = InstalledUpdate(build, ubr);
  const bool listed = update.State == TInstalledUpdate::usListed;
  const int newer = update.NewerSecurityUpdates;
  return std::string("  \"update\": {\n    \"state\": ") + Quoted(kStates[update.State]) +
         ",\n    \"released\": " + Quoted(listed ? Day(update.Released) : "") + ",\n    \"kb\": " +
         Quoted(listed && update.Kb != 0 ? "KB" + rtl::IntToStr(static_cast<int>(update.Kb)) : "") +
         ",\n    \"kind\": " + Quoted(listed ? kUpdateKinds[update.Kind] : "") +
         ",\n    \"newerSecurityUpdates\": " + (newer < 0 ? "null" : rtl::IntToStr(newer)) +
         ",\n    \"extendedSecurityUpdates\": " + (Installs(support) ? "true" : "false") +
         ",\n    \"tableDate\": " + Quoted(kUpdatesTableDate) + "\n  }";
}
