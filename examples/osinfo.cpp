// osinfo: a few answers about the running Windows, then the whole report, on
// standard output.
#include <cstdio>
#include <exception>

#include <zorvik/Report.h>

int main() {
  try {
    std::printf("This is %s%s%s, build %d%s%s.\n", ProductNames[TOSInfo::Product()],
                TOSInfo::Edition().empty() ? "" : " ", TOSInfo::Edition().c_str(),
                TOSInfo::BuildNumber(), TOSInfo::ServicePack().empty() ? "" : ", ",
                TOSInfo::ServicePack().c_str());
    std::printf("A server: %s. A 32-bit program on 64-bit Windows: %s.\n\n",
                TOSInfo::IsServer() ? "yes" : "no", TOSInfo::IsWOW64() ? "yes" : "no");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "osinfo: %s\n", error.what());
  }
  rtl::TStringList report;
  int status = 0;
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
