// osinfo: which Windows this is. Plain, one line for people, a few answers
// and the whole report; with --json, one JSON object for scripts. Text goes
// out through fputs: printf would link MinGW's own, far larger, formatter.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>

namespace {

void Print(const std::string& text) { std::fputs(text.c_str(), stdout); }

void Complain(const std::string& message) {
  std::fputs(("osinfo: " + message + "\n").c_str(), stderr);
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
          ". A 32-bit program on 64-bit Windows: " + (TOSInfo::IsWOW64() ? "yes" : "no") + ".\n\n");
  } catch (const std::exception& error) {
    Complain(error.what());
    status = 1;
  }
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return PrintPlain();
  if (argc == 2 && std::strcmp(argv[1], "--json") == 0) return PrintJson();
  std::fputs("usage: osinfo [--json]\n", stderr);
  return 2;
}
