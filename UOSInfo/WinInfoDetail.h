// The architecture questions for a program built for a given architecture:
// the library asks them for its own, tests for any.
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

}  // namespace zorvik::detail
