// A Windows machine described as data, behind the seam.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <zorvik/Report.h>
#include <zorvik/rtl/Classes.h>
#include <zorvik/winapi/WinApi.h>

namespace fake {

struct RegValue {
  std::uint32_t type = winapi::kRegSz;
  std::string data;           // raw bytes, NULs included
  bool failDataRead = false;  // the size reads, the data then does not
};

struct RegKeyData {
  // The access a caller may be granted; a request for more is denied.
  std::uint32_t granted = 0xFFFFFFFFu;
  std::map<std::string, RegValue> values;  // by upper-cased name
};

enum class Wow64 { Absent, Failing, No, Yes };

constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

struct Machine : winapi::Api {
  std::optional<winapi::OsVersionInfo> basic;       // absent: the query fails
  std::optional<winapi::OsVersionInfoEx> extended;  // absent: the query fails
  int tabletMetric = 0;
  int mediaCenterMetric = 0;
  Wow64 wow64 = Wow64::Absent;
  std::map<std::string, RegKeyData> hklm;  // by upper-cased path

  // What the program did.
  int openKeys = 0;
  std::vector<std::uint32_t> accessAsked;
  std::vector<std::string> keysOpened;
  int metricQueries = 0;
  std::vector<std::uint32_t> versionRecordsAsked;  // by size: 148 basic, 156 extended

  // Machines to start from: the base record of an NT or a 9x system.
  static Machine Nt(int major, int minor, int build, const std::string& csd);
  static Machine Win9x(int minor, std::uint32_t build, const std::string& csd);
  // Adds the extended record (the base fields copied from the basic one).
  Machine& WithEx(int spMajor, int spMinor, int suiteMask, int productType);
  Machine& WithProductType(std::uint32_t type, const std::string& data);
  Machine& WithKey(const std::string& path);

  int GetVersionExA(winapi::OsVersionInfo* info) override;
  int GetVersionExA(winapi::OsVersionInfoEx* info) override;
  int GetSystemMetrics(int index) override;
  winapi::ModuleHandle GetModuleHandleA(const char* name) override;
  winapi::ProcAddress GetProcAddress(winapi::ModuleHandle module, const char* name) override;
  winapi::ProcessHandle GetCurrentProcess() override;
  int CallIsWow64Process(winapi::ProcAddress function, winapi::ProcessHandle process,
                         std::int32_t* wow64) override;
  long RegOpenKeyExA(winapi::RegKey parent, const char* subKey, std::uint32_t options,
                     std::uint32_t access, winapi::RegKey* result) override;
  long RegQueryValueExA(winapi::RegKey key, const char* valueName, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* dataSize) override;
  long RegCloseKey(winapi::RegKey key) override;

 private:
  std::map<winapi::RegKey, std::string> handles_;
  std::uintptr_t nextHandle_ = 0x1000;
};

constexpr const char* kProductOptions = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
constexpr const char* kHotfix = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009";

// Binds the machine and runs the start-up of a fresh process against it.
class Boot {
 public:
  explicit Boot(Machine& machine);

 private:
  winapi::ScopedApi scope_;
};

// The report written to a list in memory, with no window.
class ListReport final : public TOSReportWriter {
 public:
  rtl::TStringList list;

 protected:
  rtl::TStrings& ReportLines() override { return list; }
};

}  // namespace fake
