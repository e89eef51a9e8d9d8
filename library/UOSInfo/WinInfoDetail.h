// The library's inner questions: the architecture questions for a program
// built for a given architecture (the library asks them for its own, tests
// for any), and the lifecycle table's dates as the Prometheus text gives them.
#pragma once

#include <cstdint>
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
// GetProductInfo's PRODUCT_ value for the machine's version into product, on Vista and later:
// false when it cannot be asked.
bool ProductInfo(std::uint32_t& product);
// Whether the edition is a semi-annual channel's Server Core (build 17763's two servers).
bool IsSemiAnnualServerEdition();
// The machine's own service pack number (6 of "Service Pack 6a"), whatever a layer tells; 0
// where none or off NT.
int MachineServicePack();
// Seconds since 1970 at 00:00 UTC of a date of the lifecycle table, in decimal.
std::string DateSeconds(const TDate& date);

}  // namespace zorvik::detail
