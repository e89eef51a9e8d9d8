// osinfo: which Windows this is. Plain, one line for people, a few answers
// and the whole report; with --json, one JSON object for scripts; with
// --prometheus or --textfile, the metrics that fleets collect. Text goes out
// through fputs: printf would link MinGW's own, far larger, formatter.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>

#include "TextFile.h"

namespace {

void Print(const std::string& text) { std::fputs(text.c_str(), stdout); }

void Complain(const std::string& message) {
  std::fputs(("osinfo: " + message + "\n").c_str(), stderr);
}

// "Wine: no." off Wine; under it its version, build and host.
std::string WineLine() {
  const zorvik::TWineInfo wine = zorvik::TWinInfo::Wine();
  if (wine.Version.empty()) return "Wine: no.";
  std::string line = "Wine: " + wine.Version;
  if (!wine.BuildId.empty()) line += " (" + wine.BuildId + ")";
  if (!wine.HostSystem.empty()) line += ", on " + wine.HostSystem;
  if (!wine.HostRelease.empty()) line += " " + wine.HostRelease;
  return line + ".";
}

// "Compatibility layer: none." when the process is told what the machine runs; else what it is
// told and the layers it was started with.
std::string LayerLine() {
  const zorvik::TCompatibilityLayer layer = zorvik::TWinInfo::CompatibilityLayer();
  if (!layer.Present) return "Compatibility layer: none.";
  const zorvik::TWinVersion& v = layer.Version;
  std::string line = std::string("Compatibility layer: told ") +
                     zorvik::WinReleaseNames[layer.Release] + " " + rtl::IntToStr(v.Major) + "." +
                     rtl::IntToStr(v.Minor) + "." + rtl::IntToStr(v.Build);
  if (!layer.ServicePack.empty()) line += ", " + layer.ServicePack;
  if (!layer.Layers.empty()) line += " (__COMPAT_LAYER=" + layer.Layers + ")";
  return line + ".";
}

// "Support: security updates until 2027-10-12 (Enterprise and Education editions of version
// 24H2).", or when they ended and until when paid ones are sold, or why it is not known.
std::string SupportLine() {
  const zorvik::TSupport support = zorvik::TWinInfo::Support();
  const std::string& end = support.SecurityUpdatesEnd;
  const std::string& paid = support.ExtendedSecurityUpdatesEnd;
  std::string line = "Support: ";
  switch (support.State) {
    case zorvik::ssSupported:
      line += "security updates until " + end + " (" + support.Scope + ")";
      break;
    case zorvik::ssEnded:
      line += end.empty() ? "ended, on a service pack older than osinfo's lifecycle table"
                          : "ended on " + end;
      break;
    default:
      if (!end.empty()) {
        line +=
            "unknown, the clock unread; security updates until " + end + " (" + support.Scope + ")";
      } else if (const std::string version = zorvik::TWinInfo::FeatureUpdate();
                 support.Channel.empty() && !version.empty()) {
        line +=
            "unknown: the edition tells no servicing channel, and the channels' dates of "
            "version " +
            version + " differ";
      } else {
        line += "unknown to osinfo's lifecycle table of " + support.TableDate;
      }
  }
  if (!paid.empty()) line += "; paid Extended Security Updates until " + paid;
  return line + ".";
}

int PrintJson() {
  std::vector<std::string> errors;
  Print(zorvik::OSInfoJson(errors));
  for (const std::string& error : errors) Complain(error);
  return errors.empty() ? 0 : 1;
}

int PrintPlain() {
  Print(zorvik::TWinInfo::DisplayName() + "\n\n");
  int status = 0;
  try {
    const std::string edition = TOSInfo::Edition();
    const std::string servicePack = TOSInfo::ServicePack();
    Print(std::string("This is ") + ProductNames[TOSInfo::Product()] +
          (edition.empty() ? "" : " ") + edition + ", build " +
          rtl::IntToStr(TOSInfo::BuildNumber()) + (servicePack.empty() ? "" : ", ") + servicePack +
          ".\n");
    Print(std::string("A server: ") + (TOSInfo::IsServer() ? "yes" : "no") +
          ". A 32-bit program on 64-bit Windows: " + (TOSInfo::IsWOW64() ? "yes" : "no") + ".\n");
  } catch (const std::exception& error) {
    Complain(error.what());
    status = 1;
  }
  Print(WineLine() + "\n");
  Print(LayerLine() + "\n");
  Print(SupportLine() + "\n\n");
  rtl::TStringList report;
  try {
    WriteOSReport(report);
  } catch (const std::exception& error) {
    // The lines written before the failing question are still shown.
    Complain(error.what());
    status = 1;
  }
  for (const std::string& line : report.Lines()) Print(line + "\n");
  return status;
}

// The metrics, on standard output or in place of DIR\zorvik_osinfo.prom.
int PrintPrometheus(const char* folder) {
  std::vector<std::string> errors;
  const std::string text = zorvik::OSInfoPrometheus(errors);
  for (const std::string& error : errors) Complain(error);
  std::string failure;
  if (PutMetrics(fileapi::System(), folder, text, failure) != 0) {
    Complain(failure);
    return 1;
  }
  return errors.empty() ? 0 : 1;
}

constexpr const char* kUsage =
    "usage: osinfo [--json | --prometheus | --textfile DIR | --help | --version]\n"
    "  (none)          the one line, a few answers and the 31-line report\n"
    "  --json          one JSON object, for scripts\n"
    "  --prometheus    the metrics in Prometheus's text format\n"
    "  --textfile DIR  the metrics in place of DIR\\zorvik_osinfo.prom, replaced whole,\n"
    "                  for a textfile collector\n"
    "  --help          this text (also -h and /?)\n"
    "  --version       osinfo's version\n";

bool Is(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return PrintPlain();
  if (argc == 2 && Is(argv[1], "--json")) return PrintJson();
  if (argc == 2 && Is(argv[1], "--prometheus")) return PrintPrometheus(nullptr);
  if (argc == 3 && Is(argv[1], "--textfile")) return PrintPrometheus(argv[2]);
  if (argc == 2 && (Is(argv[1], "--help") || Is(argv[1], "-h") || Is(argv[1], "/?"))) {
    Print(kUsage);
    return 0;
  }
  if (argc == 2 && Is(argv[1], "--version")) {
    Print("osinfo " + zorvik::OSInfoVersionText() + "\n");
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
