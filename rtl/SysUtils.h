// Run-time library: exceptions, text helpers and the base version values.
#pragma once

#include <exception>
#include <string>

namespace rtl {

// The library's general exception: carries one message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// ASCII only: a-z map to A-Z, nothing else changes; no locale is consulted.
char UpCase(char c);
bool SameText(const std::string& a, const std::string& b);

// Decimal digits, "-" before a negative value.
std::string IntToStr(int value);
// " %d.%d": a space, major, a full stop, minor.
std::string FormatVersionSuffix(int major, int minor);
// "%-22s : %s": the label padded on the right to 22 (a longer one kept whole).
std::string FormatItem(const std::string& label, const std::string& value);
std::string StringOfChar(char c, int count);
// "%s" in a message pattern replaced by the argument.
std::string FormatMessage1(const char* pattern, const std::string& argument);

// The base version values, filled by StartUp from the basic version record.
extern int Win32Platform;
extern int Win32MajorVersion;
extern int Win32MinorVersion;
extern int Win32BuildNumber;
extern std::string Win32CSDVersion;

// The library's start-up: fills the base version values. Runs once per
// process, before any unit of the program starts.
void StartUp();
// What StartUp does, without its run-once guard.
void ReadBaseVersionInfo();

}  // namespace rtl
