// The lifecycle table's questions, asked with the machine's facts.
#pragma once

#include <string>

#include <zorvik/Machine.h>

namespace zorvik::detail {

// Days since 1970-01-01 of a civil date (Howard Hinnant's days_from_civil).
long DaysSince1970(int year, int month, int day);

// Windows Server's annual release, version 23H2: the one build of its channel.
constexpr int kServerAnnualBuild = 25398;

// Until when a machine of that release, build (or service pack number) and edition's channel
// gets security updates, against its clock, and by its UBR whether it installs Extended Security
// Updates; featureUpdate names the version in the scope.
TSupport SupportOf(TWinRelease release, int build, int ubr, TServicingChannel edition,
                   int servicePack, const std::string& featureUpdate);

}  // namespace zorvik::detail
