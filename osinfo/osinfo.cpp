// osinfo: which Windows this is. Plain, one line for people, a few answers
// and the whole report; with --json, one JSON object for scripts; with
// --prometheus or --textfile, the metrics that fleets collect. Text goes out
// through fputs: printf would link MinGW's own, far larger, formatter.
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <exception>
#include <string>
#include <vector>

#include <zorvik/Machine.h>
#include <zorvik/Report.h>

#include "Push.h"
#include "Schedule.h"
#include "TextFile.h"
#include "Updates.h"

namespace {

void Print(const std::string& text) { std::fputs(text.c_str(), stdout); }

void Complain(const std::string& message) {
  std::fputs(("osinfo: " + message + "\n").c_str(), stderr);
}

// "Wine: no." off Wine; under it its version, build and host.
std::string WineLine(const zorvik::TWineInfo& wine) {
  if (wine.Version.empty()) return "Wine: no.";
  std::string line = "Wine: " + wine.Version;
  if (!wine.BuildId.empty()) line += " (" + wine.BuildId + ")";
  if (!wine.HostSystem.empty()) line += ", on " + wine.HostSystem;
  if (!wine.HostRelease.empty()) line += " " + wine.HostRelease;
  return line + ".";
}

// "Compatibility layer: none." when the process is told what the machine runs; else what it is
// told and the layers it was started with.
std::string LayerLine(const zorvik::TCompatibilityLayer& layer) {
  if (!layer.Present) return "Compatibility layer: none.";
  std::string line = std::string("Compatibility layer: told ") +
                     zorvik::WinReleaseNames[layer.Release] + " " +
                     zorvik::VersionText(layer.Version);
  if (!layer.ServicePack.empty()) line += ", " + layer.ServicePack;
  if (!layer.Layers.empty()) line += " (__COMPAT_LAYER=" + layer.Layers + ")";
  return line + ".";
}

// The library's JSON with osinfo's "update", by its own copy of the updates table, last.
int PrintJson() {
  std::vector<std::string> errors;
  const zorvik::TMachine m = zorvik::ReadMachine();
  std::string text = zorvik::OSInfoJson(m, errors);
  const std::string::size_type close = text.rfind("\n}");
  if (close != std::string::npos) {
    text.insert(close, ",\n" + UpdateJson(m.Version.Build, m.UpdateBuildRevision, m.Support));
  }
  Print(text);
  for (const std::string& error : errors) Complain(error);
  return errors.empty() ? 0 : 1;
}

int PrintPlain() {
  const zorvik::TMachine m = zorvik::ReadMachine();
  Print(zorvik::DisplayNameOf(m) + "\n\n");
  int status = 0;
  // The questions of the two lines below, in the order they are asked.
  const std::string* failure = nullptr;
  for (const zorvik::TQuestion question :
       {zorvik::qOSEdition, zorvik::qOSServicePack, zorvik::qServer, zorvik::qWow64}) {
    if (failure == nullptr) failure = m.Failed(question);
  }
  if (failure != nullptr) {
    Complain(*failure);
    status = 1;
  } else {
    Print(std::string("This is ") + ProductNames[m.Product] + (m.OSEdition.empty() ? "" : " ") +
          m.OSEdition + ", build " + rtl::IntToStr(m.BuildNumber) +
          (m.OSServicePack.empty() ? "" : ", ") + m.OSServicePack + ".\n");
    Print(std::string("A server: ") + (m.Server ? "yes" : "no") +
          ". A 32-bit program on 64-bit Windows: " + (m.Wow64 ? "yes" : "no") + ".\n");
  }
  Print(WineLine(m.Wine) + "\n");
  Print(LayerLine(m.CompatibilityLayer) + "\n");
  Print(SupportLine(m.Support, m.FeatureUpdate, m.Version.Build, m.UpdateBuildRevision) + "\n");
  Print(UpdateLine(m.Version.Build, m.UpdateBuildRevision) + "\n");
  if (const std::string* restartFailure = m.Failed(zorvik::qRestart)) {
    Complain(*restartFailure);
    status = 1;
  } else {
    Print(zorvik::RestartLine(m.Restart) + "\n");
  }
  if (const std::string* secureBootFailure = m.Failed(zorvik::qSecureBoot)) {
    Complain(*secureBootFailure);
    status = 1;
  } else {
    Print(zorvik::SecureBootLine(m.SecureBoot) + "\n");
  }
  Print("\n");
  // The lines written before a failed question are still shown; its message was given above,
  // where the line above asked it, or is given here.
  zorvik::TQuestion stoppedBy = zorvik::qQuestionCount;
  const std::vector<std::string> report = zorvik::ReportOf(m, &stoppedBy);
  if (stoppedBy != zorvik::qQuestionCount && m.Failed(stoppedBy) != failure) {
    Complain(*m.Failed(stoppedBy));
    status = 1;
  }
  for (const std::string& line : report) Print(line + "\n");
  return status;
}

// --credentials FILE's path, or null without it.
const char* credentialsFile = nullptr;

// The credentials of credentialsFile into credentials, "" without it: false, and why told, when
// the file cannot be trusted or read.
bool Credentials(std::string& credentials) {
  credentials.clear();
  if (credentialsFile == nullptr) return true;
  const std::string failure = ReadCredentials(fileapi::System(), credentialsFile, credentials);
  if (failure.empty()) return true;
  Complain(failure);
  return false;
}

// The metrics, on standard output or in place of DIR\zorvik_osinfo.prom, and to the Pushgateway
// at url: each tried, each failure told.
int PrintPrometheus(const char* folder, const char* url = nullptr) {
  std::vector<std::string> errors;
  const std::string text = zorvik::OSInfoPrometheus(errors);
  for (const std::string& error : errors) Complain(error);
  int status = errors.empty() ? 0 : 1;
  std::string failure;
  if ((folder != nullptr || url == nullptr) &&
      PutMetrics(fileapi::System(), folder, text, failure) != 0) {
    Complain(failure);
    status = 1;
  }
  std::string credentials;
  if (url != nullptr && !Credentials(credentials)) return 1;
  if (url != nullptr && PushMetrics(netapi::System(), url, text, failure, credentials) != 0) {
    Complain(failure);
    status = 1;
  }
  return status;
}

// --push URL, alone or with --textfile DIR: refused before anything is sent when URL is not an
// address that osinfo pushes to.
int Push(const char* folder, const char* url) {
  std::string failure;
  if (!IsPushAddress(url, failure)) {
    Complain(failure);
    return 1;
  }
  std::string credentials;
  if (!Credentials(credentials)) return 1;
  return PrintPrometheus(folder, url);
}

// The machine's own Task Scheduler: 2.0 from Windows Vista on, else 1.0.
TScheduler Scheduler() { return zorvik::TWinInfo::Version().Major >= 6 ? tsVersion2 : tsVersion1; }

// osinfo --schedule: the task that runs osinfo --textfile DIR, or --push URL.
int Task(const char* folder, const char* url, const char* minutes) {
  std::string failure;
  const int status = url != nullptr ? SchedulePush(taskapi::System(), fileapi::System(), url,
                                                   minutes, failure, Scheduler(), credentialsFile)
                                    : Schedule(taskapi::System(), fileapi::System(), folder,
                                               minutes, failure, Scheduler());
  if (status != 0) Complain(failure);
  return status;
}

// osinfo --unschedule: deletes the task, and the file or this machine's group at the gateway.
int Untask(const char* folder, const char* url) {
  std::string failure;
  int status = Unschedule(taskapi::System(), fileapi::System(), folder, failure, Scheduler());
  if (status != 0) Complain(failure);
  std::string credentials;
  if (url != nullptr && !Credentials(credentials)) return 1;
  if (url != nullptr && DeleteGroup(netapi::System(), url, failure, credentials) != 0) {
    Complain(failure);
    status = 1;
  }
  return status;
}

constexpr const char* kUsage =
    "usage: osinfo [--json | --prometheus | --textfile DIR | --schedule DIR [MINUTES] |\n"
    "               --unschedule [DIR] | --push URL | --textfile DIR --push URL |\n"
    "               --schedule --push URL [MINUTES] | --unschedule --push URL |\n"
    "               --help | --version]\n"
    "              [--credentials FILE, with --push over https://]\n"
    "  (none)          the one line, a few answers and the 31-line report\n"
    "  --json          one JSON object, for scripts\n"
    "  --prometheus    the metrics in Prometheus's text format\n"
    "  --textfile DIR  the metrics in place of DIR\\zorvik_osinfo.prom, replaced whole,\n"
    "                  for a textfile collector\n"
    "  --push URL      the metrics to the Pushgateway at URL (http://HOST[:PORT][/PATH], or\n"
    "                  https:// from Windows 2000 SP3 and XP SP1 on), as this machine's\n"
    "                  group, which they replace; 10 s to connect, 30 s in all\n"
    "  --credentials FILE\n"
    "                  with --push https://: basic authentication from FILE's one line\n"
    "                  USER:PASSWORD, which only SYSTEM and the Administrators may read\n"
    "  --schedule DIR [MINUTES]\n"
    "                  a task that runs --textfile DIR as SYSTEM every MINUTES (60);\n"
    "                  Windows 2000 on (95 to NT 4.0 with Internet Explorer 4's Task\n"
    "                  Scheduler), from an administrator's prompt\n"
    "  --schedule --push URL [MINUTES]\n"
    "                  a task that runs --push URL, the same way\n"
    "  --unschedule [DIR]\n"
    "                  deletes that task, and DIR\\zorvik_osinfo.prom\n"
    "  --unschedule --push URL\n"
    "                  deletes that task, and this machine's group at the gateway\n"
    "  --help          this text (also -h and /?)\n"
    "  --version       osinfo's version\n";

bool Is(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines end as Windows ends them, whatever mode a parent gave the handles: Node's child
  // processes, for one, are given them in binary mode.
  _setmode(_fileno(stdout), _O_TEXT);
  _setmode(_fileno(stderr), _O_TEXT);
#endif
  // --credentials FILE, wherever it stands, goes with --push alone.
  std::vector<char*> given(argv, argv + argc);
  for (std::size_t i = 1; i < given.size(); ++i) {
    if (!Is(given[i], "--credentials")) continue;
    if (i + 1 >= given.size() || credentialsFile != nullptr) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    credentialsFile = given[i + 1];
    given.erase(given.begin() + static_cast<std::ptrdiff_t>(i),
                given.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  argc = static_cast<int>(given.size());
  argv = given.data();
  bool pushes = false;
  for (int i = 1; i < argc; ++i) pushes = pushes || Is(argv[i], "--push");
  if (credentialsFile != nullptr && !pushes) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 1) return PrintPlain();
  if (argc == 2 && Is(argv[1], "--json")) return PrintJson();
  if (argc == 2 && Is(argv[1], "--prometheus")) return PrintPrometheus(nullptr);
  if (argc == 3 && Is(argv[1], "--textfile")) return PrintPrometheus(argv[2]);
  if (argc == 3 && Is(argv[1], "--push")) return Push(nullptr, argv[2]);
  if (argc == 5 && Is(argv[1], "--textfile") && Is(argv[3], "--push")) {
    return Push(argv[2], argv[4]);
  }
  if (argc == 5 && Is(argv[1], "--push") && Is(argv[3], "--textfile")) {
    return Push(argv[4], argv[2]);
  }
  if ((argc == 4 || argc == 5) && Is(argv[1], "--schedule") && Is(argv[2], "--push")) {
    return Task(nullptr, argv[3], argc == 5 ? argv[4] : nullptr);
  }
  if ((argc == 3 || argc == 4) && Is(argv[1], "--schedule") && !Is(argv[2], "--push")) {
    return Task(argv[2], nullptr, argc == 4 ? argv[3] : nullptr);
  }
  if (argc == 4 && Is(argv[1], "--unschedule") && Is(argv[2], "--push")) {
    return Untask(nullptr, argv[3]);
  }
  if ((argc == 2 || argc == 3) && Is(argv[1], "--unschedule")) {
    return Untask(argc == 3 ? argv[2] : nullptr, nullptr);
  }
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
