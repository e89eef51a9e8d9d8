// The lifecycle table's questions, asked with the machine's facts.
#pragma once

#include <string>

#include <zorvik/Machine.h>

namespace zorvik::detail {

// Until when a machine of that release, build (or service pack number) and edition's channel
// gets security updates, against its clock; featureUpdate names the version in the scope.
TSupport SupportOf(TWinRelease release, int build, TServicingChannel edition, int servicePack,
                   const std::string& featureUpdate);
// Seconds since 1970 at 00:00 UTC of a date of the lifecycle table, in decimal.
std::string DateSeconds(const TDate& date);

}  // namespace zorvik::detail
