// Run-time library: exceptions, text helpers and the base version values.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace rtl {

// The library's general exception: carries one message.
class Exception : public std::exception {
 public:
  // An exception that carries message.
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // The message, as given.
  const std::string& Message() const { return message_; }
  // The message, as given.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// What the registry class raises: its message names the value.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// c with a-z mapped to A-Z and nothing else changed; no locale is consulted.
char UpCase(char c);
// True when a and b have the same length and are equal after UpCase of each character.
bool SameText(const std::string& a, const std::string& b);

// value in decimal digits, "-" before a negative value.
std::string IntToStr(int value);
// " %d.%d": a space, major, a full stop, minor, each in decimal.
std::string FormatVersionSuffix(int major, int minor);
// "%-22s : %s": the label padded on the right to 22 (a longer one kept whole).
std::string FormatItem(const std::string& label, const std::string& value);
// count times c; "" when count is 0 or less.
std::string StringOfChar(char c, int count);
// pattern with its first "%s" replaced by argument.
std::string FormatMessage1(const char* pattern, const std::string& argument);

// The basic version record's values; each 0 or "" when it cannot be read.
// dwPlatformId: 1 for Windows 95, 98 and Me, 2 for the NT family.
extern int Win32Platform;
// dwMajorVersion.
extern int Win32MajorVersion;
// dwMinorVersion.
extern int Win32MinorVersion;
// dwBuildNumber, only its low 16 bits on Windows 95, 98 and Me.
extern int Win32BuildNumber;
// szCSDVersion up to its first NUL, unchanged (at most 128 characters).
extern std::string Win32CSDVersion;

// The library's start-up: fills the base values, once per process; a second call changes
// nothing (on Windows it has run before main).
void StartUp();
// Reads the basic version record into the base values, whether or not StartUp has run.
void ReadBaseVersionInfo();

}  // namespace rtl
