// osinfo: which Windows this is. Plain, one line for people, a few answers
// and the whole report; with --json, one JSON object for scripts.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>

namespace {

int PrintJson() {
  std::vector<std::string> errors;
  const std::string json = zorvik::OSInfoJson(errors);
  std::fwrite(json.data(), 1, json.size(), stdout);
  for (const std::string& error : errors) std::fprintf(stderr, "osinfo: %s\n", error.c_str());
  return errors.empty() ? 0 : 1;
}

int PrintPlain() {
  std::printf("%s\n\n", zorvik::TWinInfo::DisplayName().c_str());
  int status = 0;
  try {
    std::printf("This is %s%s%s, build %d%s%s.\n", ProductNames[TOSInfo::Product()],
                TOSInfo::Edition().empty() ? "" : " ", TOSInfo::Edition().c_str(),
                TOSInfo::BuildNumber(), TOSInfo::ServicePack().empty() ? "" : ", ",
                TOSInfo::ServicePack().c_str());
    std::printf("A server: %s. A 32-bit program on 64-bit Windows: %s.\n\n",
                TOSInfo::IsServer() ? "yes" : "no", TOSInfo::IsWOW64() ? "yes" : "no");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "osinfo: %s\n", error.what());
    status = 1;
  }
  rtl::TStringList report;
  try {
    WriteOSReport(report);
  } catch (const std::exception& error) {
    // The lines written before the failing question are still shown.
    std::fprintf(stderr, "osinfo: %s\n", error.what());
    status = 1;
  }
  for (const std::string& line : report.Lines()) std::printf("%s\n", line.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return PrintPlain();
  if (argc == 2 && std::strcmp(argv[1], "--json") == 0) return PrintJson();
  std::fprintf(stderr, "usage: osinfo [--json]\n");
  return 2;
}
