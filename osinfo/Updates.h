// The machine's monthly update by osinfo's own copy of the updates table, which a fleet's server
// keeps newer: osinfo's "Update:" line and the JSON's "update"; whether the machine installs
// Extended Security Updates is the record's.
#pragma once

#include <cstdint>
#include <string>

#include <zorvik/WinInfo.h>

// What the table says of a build and UBR.
struct TInstalledUpdate {
  enum TState : std::uint8_t {
    usListed,          // the UBR is one of the table's
    usNotListed,       // the build and line are, the UBR is not
    usNewerThanTable,  // past every UBR of its build and line
    usBuildNotInTable,
  } State;
  std::uint32_t Released;    // YYYYMMDD: the update's day when listed; else 0
  std::uint32_t Kb;          // 5066791 of KB5066791 when listed; 0 when none is known
  std::uint8_t Kind;         // an index of kUpdateKinds when listed
  int NewerSecurityUpdates;  // the security updates it lacks; 0 when newer, -1 without the build
};

// "security", "preview", "out-of-band", "hotpatch".
extern const char* const kUpdateKinds[4];

TInstalledUpdate InstalledUpdate(int build, int ubr);

// "Update: 19045.6456 of 2025-10-14 (KB5066791); 10 newer security updates in the table of
// 2026-12.", or that the build or the UBR is not in the table, or is newer than it.
std::string UpdateLine(int build, int ubr);

// "Support: ..." with the installed update where the record says that it installs Extended
// Security Updates.
std::string SupportLine(const zorvik::TSupport& support, const std::string& featureUpdate,
                        int build, int ubr);

// The JSON's "update" object, its lines indented as the library's own objects.
std::string UpdateJson(int build, int ubr, const zorvik::TSupport& support);
