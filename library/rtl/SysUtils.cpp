#include <zorvik/rtl/SysUtils.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <zorvik/winapi/WinApi.h>

namespace rtl {

int Win32Platform = 0;
int Win32MajorVersion = 0;
int Win32MinorVersion = 0;
int Win32BuildNumber = 0;
// Constructed ahead of every initialiser of default priority, and of the
// start-up below, which fills it: a program's own initialisers see it filled.
std::string Win32CSDVersion __attribute__((init_priority(101)));

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

std::string IntToStr(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatVersionSuffix(int major, int minor) {
  return " " + IntToStr(major) + "." + IntToStr(minor);
}

std::string FormatItem(const std::string& label, const std::string& value) {
  constexpr std::size_t kWidth = 22;
  std::string line = label;
  if (line.size() < kWidth) line.append(kWidth - line.size(), ' ');
  line += " : ";
  line += value;
  return line;
}

std::string StringOfChar(char c, int count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

std::string FormatMessage1(const char* pattern, const std::string& argument) {
  std::string text = pattern;
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

void ReadBaseVersionInfo() {
  winapi::OsVersionInfo info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (winapi::Current().GetVersionExA(&info) == 0) {
    Win32Platform = 0;
    Win32MajorVersion = 0;
    Win32MinorVersion = 0;
    Win32BuildNumber = 0;
    Win32CSDVersion.clear();
    return;
  }
  Win32Platform = static_cast<int>(info.dwPlatformId);
  Win32MajorVersion = static_cast<int>(info.dwMajorVersion);
  Win32MinorVersion = static_cast<int>(info.dwMinorVersion);
  // The 9x family keeps its version in the high word of the build number.
  Win32BuildNumber = Win32Platform == 1 ? static_cast<int>(info.dwBuildNumber & 0xFFFF)
                                        : static_cast<int>(info.dwBuildNumber);
  // The text may fill all 128 characters with no NUL.
  const char* csd = info.szCSDVersion;
  Win32CSDVersion.assign(csd, std::find(csd, csd + sizeof info.szCSDVersion, '\0'));
}

void StartUp() {
  static bool done = false;
  if (done) return;
  done = true;
  ReadBaseVersionInfo();
}

#ifdef _WIN32
// The library's start-up runs before main and before the initialisers of the
// program that links us; elsewhere there is no Windows to ask.
__attribute__((constructor(102))) static void StartUpBeforeMain() { StartUp(); }
#endif

}  // namespace rtl
