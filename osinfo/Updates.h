// osinfo's "Update:" line: the machine's monthly update by osinfo's own copy of the updates table,
// which a fleet's server keeps newer.
#pragma once

#include <string>

// "Update: 19045.6456 of 2025-10-14 (KB5066791); 10 newer security updates in the table of
// 2026-08.", or that the build or the UBR is not in the table, or is newer than it.
std::string UpdateLine(int build, int ubr);
