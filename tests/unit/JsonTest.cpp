#include <gtest/gtest.h>

#include <sstream>

#include <zorvik/WinInfo.h>

#include "tests/unit/FakeMachine.h"

namespace {

using fake::Boot;
using fake::Machine;
using fake::Wow64;

// getline drops the line ends, and a final newline adds no empty line, so the last element is "}"
// although the text ends in "}\n".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Json, EveryKeyWithItsValue) {
  Machine m = Machine::Windows11();
  m.fileTime = 116444736000000000ull + 1760000000ull * 10000000;  // 2025-10-09
  Boot boot(m);
  std::vector<std::string> errors;
  const std::vector<std::string> lines = LinesOf(zorvik::OSInfoJson(errors));
  EXPECT_TRUE(errors.empty());
  const std::vector<std::string> head = {
      "{",
      R"(  "name": "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows",)",
      R"(  "release": "Windows 11",)",
      R"(  "version": "10.0.26100",)",
      R"(  "build": 26100,)",
      R"(  "ubr": 2605,)",
      R"(  "featureUpdate": "24H2",)",
      R"(  "edition": "Pro",)",
      R"(  "productType": "ptNTWorkstation",)",
      R"(  "server": false,)",
      R"(  "wow64": true,)",
      R"(  "processArchitecture": "x86",)",
      R"(  "nativeArchitecture": "x64",)",
      R"(  "wine": null,)",
      R"(  "compatibilityLayer": null,)",
      R"(  "support": {)",
      R"(    "state": "supported",)",
      R"(    "channel": "home-pro",)",
      R"(    "securityUpdatesEnd": "2026-10-13",)",
      R"(    "extendedSecurityUpdatesEnd": "",)",
      R"(    "scope": "Home and Pro editions of version 24H2",)",
      R"(    "tableDate": "2026-08",)",
      R"(    "reason": "",)",
      R"(    "extendedSecurityUpdates": "not-sold")",
      R"(  },)",
      R"(  "restart": {)",
      R"(    "pending": false,)",
      R"(    "windowsUpdate": false,)",
      R"(    "servicing": false,)",
      R"(    "fileRenames": false)",
      R"(  },)",
      R"(  "secureBoot": {)",
      R"(    "firmware": null,)",
      R"(    "firmwareType": null,)",
      R"(    "state": null,)",
      R"(    "uefiSecureBootEnabled": null,)",
      R"(    "status": null,)",
      R"(    "error": null,)",
      R"(    "capable": null,)",
      R"(    "availableUpdates": null)",
      R"(  },)",
      R"(  "report": [)",
      R"(    "TOSInfo methods",)",
  };
  ASSERT_EQ(lines.size(), head.size() + 30 + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  EXPECT_EQ(lines[head.size() + 28], R"(    "Win32SuiteMask         : 256",)");
  EXPECT_EQ(lines[head.size() + 29], R"(    "Win32ProductType       : 1")");
  EXPECT_EQ(lines[head.size() + 30], "  ]");
  EXPECT_EQ(lines.back(), "}");
}

TEST(Json, TextIsEscapedAndConvertedToUtf8) {
  struct Row {
    const char* what;
    bool conversionFails;
    std::string expected;
  };
  // Both rows use the same input. Byte E9 becomes C3 A9 either way, but 80 is the euro sign (E2 82
  // AC) through the code page and U+0080 (C2 80) as Latin-1.
  const Row rows[] = {
      {"the code page", false, "Pack \\\"6\\\" \\\\ \\u0009\\u001f \xC3\xA9\xE2\x82\xAC"},
      {"Latin-1 when the code page fails", true,
       "Pack \\\"6\\\" \\\\ \\u0009\\u001f \xC3\xA9\xC2\x80"},
  };
  for (const Row& row : rows) {
    Machine m = Machine::Nt(5, 1, 2600, "Pack \"6\" \\ \t\x1F \xE9\x80").WithEx(0, 0, 0, 1);
    m.ansiConversionFails = row.conversionFails;
    Boot boot(m);
    std::vector<std::string> errors;
    const std::string json = zorvik::OSInfoJson(errors);
    // The closing quote and comma are part of the search, so stray text after the service pack
    // would fail too.
    EXPECT_NE(json.find("    \"Win32CSDVersion        : " + row.expected + "\",\n"),
              std::string::npos)
        << row.what << "\n"
        << json;
  }
}

TEST(Json, AFailingQuestionLeavesItsKeyOut) {
  struct Row {
    const char* what;
    Machine machine;
    std::vector<std::string> missing;
    std::vector<std::string> errors;
  };
  Machine badHandle = Machine::Windows11();
  badHandle.wow64 = Wow64::Failing;
  const std::string typeError =
      "Type de donn\xE9"
      "es incorrect pour 'ProductType'";
  const Row rows[] = {
      // Each failed question's message once, at its own key; the report, which asks it too, is
      // left out with no message of its own.
      {"WOW64 query", badHandle, {"wow64", "report"}, {"Bad process handle"}},
      {"ProductType of another type",
       Machine::Nt(4, 0, 1381, "").WithProductType(fake::kRegDword, std::string(4, '\1')),
       {"productType", "server", "report"},
       // Three questions read the value: the product type, the server, and NT 4.0's edition,
       // which has no key but the report's.
       {typeError, typeError, typeError}},
  };
  for (const Row& row : rows) {
    Machine m = row.machine;
    Boot boot(m);
    std::vector<std::string> errors;
    const std::string json = zorvik::OSInfoJson(errors);
    EXPECT_EQ(errors, row.errors) << row.what;
    for (const char* key :
         {"name", "release", "version", "build", "ubr", "featureUpdate", "edition", "productType",
          "server", "wow64", "processArchitecture", "nativeArchitecture", "wine", "report"}) {
      const bool missing =
          std::find(row.missing.begin(), row.missing.end(), key) != row.missing.end();
      EXPECT_EQ(json.find("\n  \"" + std::string(key) + "\": ") == std::string::npos, missing)
          << row.what << ": " << key;
    }
    EXPECT_EQ(json.substr(json.size() - 3), "\n}\n") << row.what;
    EXPECT_EQ(json.find(",\n}"), std::string::npos) << row.what;
  }
}

}  // namespace
