// osinfo's "Update:" and "Support:" lines and its JSON's "update", against rows of its own copy
// of the updates table.
#include <gtest/gtest.h>

#include "osinfo/Updates.h"

namespace {

TEST(UpdateLine, WhatTheTableSaysOfEachUpdate) {
  struct Row {
    const char* what;
    int build;
    int ubr;
    const char* line;
  };
  const Row rows[] = {
      {"fourteen security updates behind", 19045, 6456,
       "Update: 19045.6456 of 2025-10-14 (KB5066791); 14 newer security updates in the table of "
       "2026-12."},
      {"one behind", 19045, 7846,
       "Update: 19045.7846 of 2026-11-10 (KB5131096); 1 newer security update in the table of "
       "2026-12."},
      {"the newest, with no KB known", 19045, 7940,
       "Update: 19045.7940 of 2026-12-08; no newer security update in the table of 2026-12."},
      {"between two of the table's", 19045, 6457,
       "Update: 19045.6457 is not in the table of 2026-12; 14 newer security updates in it."},
      {"newer than the table", 19045, 7941,
       "Update: 19045.7941 is newer than the table of 2026-12."},
      {"no UBR", 19045, 0,
       "Update: 19045.0 is not in the table of 2026-12; 51 newer security updates in it."},
      // Build 26100's two lines from 2026, told apart at UBR 30000: each counted within its own.
      {"Server 2025's own line", 26100, 32230,
       "Update: 26100.32230 of 2026-01-13 (KB5073379); 10 newer security updates in the table of "
       "2026-12."},
      {"Server 2025's line from its first UBR", 26100, 30000,
       "Update: 26100.30000 is not in the table of 2026-12; 11 newer security updates in it."},
      {"Windows 11 24H2's line below it", 26100, 29999,
       "Update: 26100.29999 is newer than the table of 2026-12."},
      {"Windows 11 24H2's line", 26100, 8655,
       "Update: 26100.8655 of 2026-06-09 (KB5094126); 5 newer security updates in the table of "
       "2026-12."},
      // A hotpatch holds its month's fixes, though its UBR is below that month's security update.
      {"February's hotpatch", 26100, 7781,
       "Update: 26100.7781 of 2026-02-10 (KB5077212, a hotpatch); 9 newer security updates in the "
       "table of 2026-12."},
      {"February's security update", 26100, 7840,
       "Update: 26100.7840 of 2026-02-10 (KB5077181); 9 newer security updates in the table of "
       "2026-12."},
      {"a hotpatch below the month before's preview", 20348, 916,
       "Update: 20348.916 of 2022-09-13 (KB5017392, a hotpatch); 50 newer security updates in the "
       "table of 2026-12."},
      {"that month's security update", 20348, 1006,
       "Update: 20348.1006 of 2022-09-13 (KB5017316); 50 newer security updates in the table of "
       "2026-12."},
      {"a hotpatch of Server 2022 Datacenter: Azure Edition", 20348, 4830,
       "Update: 20348.4830 of 2026-03-10 (KB5078737, a hotpatch); 9 newer security updates in the "
       "table of 2026-12."},
      {"a build the table lacks", 28100, 5, "Update: build 28100 is not in the table of 2026-12."},
      {"before Windows 10", 7601, 0, "Update: build 7601 is not in the table of 2026-12."},
  };
  for (const Row& row : rows) EXPECT_EQ(UpdateLine(row.build, row.ubr), row.line) << row.what;
}

zorvik::TSupport Ended(zorvik::TDate end, zorvik::TDate esu, zorvik::TSupportState esuState,
                       zorvik::TExtendedSecurityUpdates installs = zorvik::euUnknown) {
  const auto text = [](zorvik::TDate d) {
    if (d.Year == 0) return std::string();
    const auto two = [](int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    return std::to_string(d.Year) + "-" + two(d.Month) + "-" + two(d.Day);
  };
  return {zorvik::ssEnded, "fixed",   text(end),      text(esu), end,     esu,
          std::string(),   "2026-08", zorvik::srNone, esuState,  installs};
}

// Whether the machine installs them is the record's (SupportTest holds the decision): osinfo
// says it with the installed update, as the table has it.
TEST(SupportLine, ExtendedSecurityUpdatesAsTheRecordSays) {
  using zorvik::euInstalled;
  const zorvik::TDate win10End{2025, 10, 14}, win10Esu{2028, 10, 10};
  const zorvik::TSupport installs = Ended(win10End, win10Esu, zorvik::ssSupported, euInstalled);
  const zorvik::TSupport notYet =
      Ended(win10End, win10Esu, zorvik::ssSupported, zorvik::euNotInstalled);
  const zorvik::TSupport lapsed =
      Ended({2023, 10, 10}, {2026, 10, 13}, zorvik::ssEnded, zorvik::euLapsed);
  const zorvik::TSupport notSold =
      Ended({2024, 6, 11}, {0, 0, 0}, zorvik::ssUnknown, zorvik::euNotSold);
  const zorvik::TSupport unknown = Ended(win10End, win10Esu, zorvik::ssSupported);
  zorvik::TSupport supported = installs;
  supported.State = zorvik::ssSupported;
  supported.Scope = "Windows 10, version 22H2";
  struct Row {
    const char* what;
    const zorvik::TSupport& support;
    int build;
    int ubr;
    const char* line;
    bool json;  // the JSON's "extendedSecurityUpdates"
  };
  const Row rows[] = {
      {"an ESU update", installs, 19045, 7663,
       "Support: security updates ended 2025-10-14; this machine installs Extended Security "
       "Updates (19045.7663 of 2026-08-11), sold until 2028-10-10.",
       true},
      {"newer than the table", installs, 19045, 8000,
       "Support: security updates ended 2025-10-14; this machine installs Extended Security "
       "Updates (19045.8000, newer than the table of 2026-12), sold until 2028-10-10.",
       true},
      {"a UBR the table lacks", installs, 19045, 6600,
       "Support: security updates ended 2025-10-14; this machine installs Extended Security "
       "Updates (19045.6600, not in the table of 2026-12), sold until 2028-10-10.",
       true},
      {"not installed", notYet, 19045, 6456,
       "Support: ended on 2025-10-14; paid Extended Security Updates until 2028-10-10.", false},
      {"ESU over", lapsed, 9200, 26434,
       "Support: ended on 2023-10-10; the Extended Security Updates that this machine installed "
       "(9200.26434 of 2026-10-13) ended on 2026-10-13.",
       true},
      {"none sold", notSold, 19044, 7663, "Support: ended on 2024-06-11.", false},
      {"unknown", unknown, 19045, 7663,
       "Support: ended on 2025-10-14; paid Extended Security Updates until 2028-10-10.", false},
      // Only once the release's own security updates have ended.
      {"supported", supported, 19045, 7663,
       "Support: security updates until 2025-10-14 (Windows 10, version 22H2); paid Extended "
       "Security Updates until 2028-10-10.",
       true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SupportLine(row.support, "22H2", row.build, row.ubr), row.line) << row.what;
    const bool json =
        UpdateJson(row.build, row.ubr, row.support).find("\"extendedSecurityUpdates\": true") !=
        std::string::npos;
    EXPECT_EQ(json, row.json) << row.what;
  }
}

TEST(SupportLine, EachStateInWords) {
  const auto support = [](zorvik::TSupportState state, zorvik::TSupportReason reason,
                          const char* end, const char* scope) {
    zorvik::TSupport s = Ended({0, 0, 0}, {0, 0, 0}, zorvik::ssUnknown);
    s.State = state;
    s.Reason = reason;
    s.SecurityUpdatesEnd = end;
    s.Scope = scope;
    return s;
  };
  struct Row {
    const char* what;
    zorvik::TSupport support;
    const char* line;
  };
  const Row rows[] = {
      {"supported",
       support(zorvik::ssSupported, zorvik::srNone, "2027-10-12",
               "Enterprise and Education editions of version 24H2"),
       "Support: security updates until 2027-10-12 (Enterprise and Education editions of version "
       "24H2)."},
      {"ended on a service pack older than the table",
       support(zorvik::ssEnded, zorvik::srNone, "", ""),
       "Support: ended, on a service pack older than osinfo's lifecycle table."},
      {"a release the table lacks", support(zorvik::ssUnknown, zorvik::srReleaseNotInTable, "", ""),
       "Support: unknown to osinfo's lifecycle table of 2026-08."},
      {"an edition that names no channel", support(zorvik::ssUnknown, zorvik::srNoChannel, "", ""),
       "Support: unknown: the edition tells no servicing channel, and the channels' dates of "
       "version 24H2 differ."},
      {"the clock unread",
       support(zorvik::ssUnknown, zorvik::srClockUnread, "2026-10-13",
               "Home and Pro editions of version 24H2"),
       "Support: unknown, the clock unread; security updates until 2026-10-13 (Home and Pro "
       "editions of version 24H2)."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SupportLine(row.support, "24H2", 26100, 2605), row.line) << row.what;
  }
}

TEST(UpdateJson, TheInstalledUpdatesObject) {
  zorvik::TSupport win11 = Ended({2027, 10, 12}, {0, 0, 0}, zorvik::ssUnknown);
  win11.State = zorvik::ssSupported;
  EXPECT_EQ(UpdateJson(26100, 7781, win11),
            "  \"update\": {\n"
            "    \"state\": \"listed\",\n"
            "    \"released\": \"2026-02-10\",\n"
            "    \"kb\": \"KB5077212\",\n"
            "    \"kind\": \"hotpatch\",\n"
            "    \"newerSecurityUpdates\": 9,\n"
            "    \"extendedSecurityUpdates\": false,\n"
            "    \"tableDate\": \"2026-12\"\n"
            "  }");
  EXPECT_NE(UpdateJson(7601, 0, win11)
                .find("\"state\": \"build-not-in-table\",\n"
                      "    \"released\": \"\",\n"
                      "    \"kb\": \"\",\n"
                      "    \"kind\": \"\",\n"
                      "    \"newerSecurityUpdates\": null,"),
            std::string::npos);
}

}  // namespace
