// osinfo's "Update:" line, against rows of its own copy of the updates table.
#include <gtest/gtest.h>

#include "osinfo/Updates.h"

namespace {

// Compares the whole text UpdateLine returns for a build and revision with a literal, so wording,
// spacing and the table's month are pinned together. The rows cover a listed revision with its
// date and KB number, one between or above the listed ones, and a build with no entry. Counts and
// month come from the table, so adding updates to it changes the expected texts here as well.
TEST(UpdateLine, WhatTheTableSaysOfEachUpdate) {
  struct Row {
    const char* what;
    int build;
    int ubr;
    const char* line;
  };
  const Row rows[] = {
      {"ten security updates behind", 19045, 6456,
       "Update: 19045.6456 of 2025-10-14 (KB5066791); 10 newer security updates in the table of "
       "2026-08."},
      {"one behind", 19045, 7548,
       "Update: 19045.7548 of 2026-07-14 (KB5099539); 1 newer security update in the table of "
       "2026-08."},
      {"the newest", 19045, 7663,
       "Update: 19045.7663 of 2026-08-11 (KB5120249); no newer security update in the table of "
       "2026-08."},
      {"between two of the table's", 19045, 6457,
       "Update: 19045.6457 is not in the table of 2026-08; 10 newer security updates in it."},
      {"newer than the table", 19045, 7664,
       "Update: 19045.7664 is newer than the table of 2026-08."},
      {"no UBR", 19045, 0,
       "Update: 19045.0 is not in the table of 2026-08; 47 newer security updates in it."},
      // Build 26100's two lines from 2026: each counted within its own.
      {"Server 2025's own line", 26100, 32230,
       "Update: 26100.32230 of 2026-01-13 (KB5073379); 6 newer security updates in the table of "
       "2026-08."},
      {"Windows 11 24H2's line, its newest", 26100, 8655,
       "Update: 26100.8655 of 2026-06-09 (KB5094126); no newer security update in the table of "
       "2026-08."},
      {"a build the table lacks", 28100, 5, "Update: build 28100 is not in the table of 2026-08."},
      {"before Windows 10", 7601, 0, "Update: build 7601 is not in the table of 2026-08."},
  };
  // One loop runs the rows, so the row's what has to name the failing one; EXPECT_EQ lets the
  // later rows go on.
  for (const Row& row : rows) EXPECT_EQ(UpdateLine(row.build, row.ubr), row.line) << row.what;
}

}  // namespace
