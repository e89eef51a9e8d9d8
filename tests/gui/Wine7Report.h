// What a new prefix's Windows (Wine's default, Windows 7) reports, line for
// line: for a 32-bit program under 64-bit Windows, with WOW64 True.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Wine7Report(bool wow64) {
  return {
      "TOSInfo methods",
      "---------------",
      "IsWin9x                : False",
      "IsWinNT                : True",
      "IsServer               : False",
      "IsTablet               : False",
      "IsMediaCenter          : False",
      wow64 ? "IsWOW64                : True" : "IsWOW64                : False",
      "Product                : osSeven",
      "BuildNumber            : 7601",
      "ServicePack            : Service Pack 1",
      "ServicePackMajor       : 1",
      "ServicePackMinor       : 0",
      "ProductType            : ptNTWorkstation",
      "Edition                : ",
      "",
      "Torvak RTL Win32XXX Globals",
      "---------------------------",
      "Win32Platform          : 2",
      "Win32MajorVersion      : 6",
      "Win32MinorVersion      : 1",
      "Win32BuildNumber       : 7601",
      "Win32CSDVersion        : Service Pack 1",
      "",
      "Extended Win32XXX Globals",
      "-------------------------",
      "Win32HaveExInfo        : True",
      "Win32ServicePackMajor  : 1",
      "Win32ServicePackMinor  : 0",
      "Win32SuiteMask         : 0",
      "Win32ProductType       : 1",
  };
}

// The lines as a text box holds them: each followed by CR LF.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}
