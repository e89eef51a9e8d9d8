// The library's inner questions: the architecture questions for a program
// built for a given architecture (the library asks them for its own, tests
// for any), and the text conversion that the JSON and the C face share.
#pragma once

#include <string>

#include <zorvik/WinInfo.h>

namespace zorvik::detail {

// The architecture this code was compiled for.
TArchitecture BuiltFor();
// TWinInfo::ProcessArchitecture for a program built for builtFor.
TArchitecture ProcessArchitecture(TArchitecture builtFor);
// TWinInfo::NativeArchitecture for a program built for builtFor.
TArchitecture NativeArchitecture(TArchitecture builtFor);
// TWinInfo::DisplayName for a program built for builtFor.
std::string DisplayName(TArchitecture builtFor);
// A version as "10.0.26100".
std::string Dotted(const TWinVersion& version);
// Text in the ANSI code page as UTF-8; a text the code page cannot convert is read as Latin-1.
std::string AnsiToUtf8(const std::string& ansi);

}  // namespace zorvik::detail
