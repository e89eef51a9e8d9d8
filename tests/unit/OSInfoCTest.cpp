#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <zorvik/WinInfo.h>
#include <zorvik/osinfo.h>

#include "tests/unit/FakeMachine.h"

namespace {

using fake::Boot;
using fake::Machine;
using fake::Wow64;

using TextFunction = std::function<int(char*, int)>;

// The whole text of an answer, asked as the header says: the length first.
std::string Ask(const TextFunction& function) {
  const int length = function(nullptr, 0);
  if (length < 0) return "<failed>";
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  // Both calls must give the same length, so the answer may not change in between; a text that
  // depends on the time needs a fixed fileTime.
  EXPECT_EQ(function(buffer.data(), length + 1), length);
  return std::string(buffer.data());
}

// Windows XP SP3 with an accented service pack text, as a 32-bit program on 64-bit Windows.
Machine WindowsXP() {
  // The byte E9 puts a non-ASCII letter into the service pack text, which TextIsUtf8 expects as C3
  // A9.
  Machine m = Machine::Nt(5, 1, 2600, "Service Pack 3 \xE9").WithEx(3, 0, 0x0100, 1);
  m.wow64 = Wow64::Yes;
  m.nativeArchitecture = 9;
  return m;
}

TEST(CInterface, TheBufferRuleAtItsEdges) {
  struct Function {
    const char* name;
    TextFunction function;
  };
  // Functions that take a number first are wrapped in lambdas to fit the common buffer-and-size
  // form.
  const Function functions[] = {
      {"Json", ZorvikOSInfoJson},
      {"Name", ZorvikOSInfoName},
      {"Errors", ZorvikOSInfoErrors},
      {"FeatureUpdate", ZorvikOSInfoFeatureUpdate},
      {"Edition", ZorvikOSInfoEdition},
      {"ReleaseName",
       [](char* b, int n) { return ZorvikOSInfoReleaseName(ZORVIK_RELEASE_WINXP, b, n); }},
      {"ArchitectureName",
       [](char* b, int n) { return ZorvikOSInfoArchitectureName(ZORVIK_ARCH_X64, b, n); }},
      {"Prometheus", ZorvikOSInfoPrometheus},
      {"CompatibilityLayerText",
       [](char* b, int n) {
         return ZorvikOSInfoCompatibilityLayerText(ZORVIK_LAYER_VERSION, b, n);
       }},
  };
  struct Edge {
    const char* what;
    bool buffer;
    int extra;  // size, relative to the length
    bool written;
  };
  // The length leaves out the NUL, so a size equal to it is one byte short and nothing is written,
  // not even a cut text. For "24H2", size 4 writes nothing and size 5 writes it all.
  const Edge edges[] = {
      {"no buffer, no size", false, 0, false},
      {"no buffer, a size that would fit", false, 1, false},
      {"size 0", true, -1, false},  // taken as 0 below
      {"a negative size", true, -2, false},
      {"exactly the length", true, 0, false},
      {"one byte more", true, 1, true},
      {"many bytes more", true, 100, true},
  };
  Machine m = Machine::Windows11();
  m.wow64 = Wow64::Failing;            // so that Errors has text
  m.WithTrueVersion(6, 1, 7601);       // and the layer's text
  m.fileTime = 116444736000000000ull;  // one time for every call
  Boot boot(m);
  for (const Function& f : functions) {
    const std::string text = Ask(f.function);
    const int length = static_cast<int>(text.size());
    EXPECT_GT(length, 0) << f.name;
    for (const Edge& edge : edges) {
      int size = length + edge.extra;
      // In this table -1 and -2 are markers, not offsets: they become the sizes 0 and -1.
      if (edge.extra == -1) size = 0;
      if (edge.extra == -2) size = -1;
      // The 200 spare bytes exceed the largest size passed, length + 100, and their "#" filling
      // shows a write past the end.
      std::string buffer(static_cast<std::size_t>(length) + 200, '#');
      const int told = f.function(edge.buffer ? &buffer[0] : nullptr, size);
      EXPECT_EQ(told, length) << f.name << ", " << edge.what;
      // Text, one NUL and 199 "#" make up length + 200. So the bytes after the NUL must stay
      // untouched even where the size allowed writing them.
      const std::string expected =
          edge.written ? text + '\0' + std::string(199, '#') : std::string(buffer.size(), '#');
      EXPECT_EQ(buffer, expected) << f.name << ", " << edge.what;
    }
  }
}

TEST(CInterface, FailingQuestionsLeaveTheirKeysOutAndTellWhy) {
  struct Row {
    const char* what;
    Machine machine;
    std::string errors;
    int wow64;
    int server;
  };
  Machine badHandle = WindowsXP();
  badHandle.wow64 = Wow64::Failing;
  const std::string typeError =
      "Type de donn\xC3\xA9"
      "es incorrect pour 'ProductType'\n";
  const Row rows[] = {
      {"nothing fails", WindowsXP(), "", 1, 0},
      {"the WOW64 query", badHandle, "Bad process handle\n", -1, 0},
      {"ProductType of another type",
       Machine::Nt(4, 0, 1381, "").WithProductType(fake::kRegDword, std::string(4, '\1')),
       typeError + typeError + typeError, 0, -1},  // the product type, the server, the edition
  };
  for (const Row& row : rows) {
    Machine m = row.machine;
    Boot boot(m);
    std::vector<std::string> errors;
    EXPECT_EQ(Ask(ZorvikOSInfoJson), zorvik::OSInfoJson(errors)) << row.what;
    EXPECT_EQ(Ask(ZorvikOSInfoErrors), row.errors) << row.what;
    EXPECT_EQ(ZorvikOSInfoWow64(), row.wow64) << row.what;
    EXPECT_EQ(ZorvikOSInfoServer(), row.server) << row.what;
  }
}

TEST(CInterface, TypedAnswersAreTheLibrarys) {
  Machine m = Machine::Windows11();
  Boot boot(m);
  // Starting from -1 makes a number that the function leaves unset show up in the comparison.
  int major = -1, minor = -1, build = -1, ubr = -1;
  ZorvikOSInfoVersion(&major, &minor, &build, &ubr);
  EXPECT_EQ(std::vector<int>({major, minor, build, ubr}), std::vector<int>({10, 0, 26100, 2605}));
  ZorvikOSInfoVersion(nullptr, nullptr, nullptr, nullptr);  // each pointer may be NULL
  EXPECT_EQ(ZorvikOSInfoRelease(), ZORVIK_RELEASE_WIN11);
  EXPECT_EQ(ZorvikOSInfoProcessArchitecture(), ZORVIK_ARCH_X86);
  EXPECT_EQ(ZorvikOSInfoNativeArchitecture(), ZORVIK_ARCH_X64);
  EXPECT_EQ(Ask(ZorvikOSInfoName),
            "Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on x64 Windows");
  EXPECT_EQ(Ask(ZorvikOSInfoFeatureUpdate), "24H2");
  EXPECT_EQ(Ask(ZorvikOSInfoEdition), "Pro");
  EXPECT_EQ(ZorvikOSInfoDllVersion(), ZORVIK_OSINFO_VERSION);
}

TEST(CInterface, TextIsUtf8) {
  Machine m = WindowsXP();
  Boot boot(m);
  const std::string name = Ask(ZorvikOSInfoName);
  const std::string start = "Windows XP Professional, Service Pack 3 \xC3\xA9 (build 2600), ";
  // Compares the beginning alone; the architectures follow after the build.
  EXPECT_EQ(name.substr(0, start.size()), start);
}

TEST(CInterface, EveryPublishedNumberIsNamedAndNoOther) {
  // The C numbers index the C++ name table directly, so both lists must keep the same order. A
  // release added after the last one needs this bound and the one in the unknown numbers below
  // moved.
  for (int release = ZORVIK_RELEASE_UNKNOWN; release <= ZORVIK_RELEASE_WINSERVER_SEMIANNUAL;
       ++release) {
    EXPECT_EQ(Ask([release](char* b, int n) { return ZorvikOSInfoReleaseName(release, b, n); }),
              zorvik::WinReleaseNames[release]);
  }
  for (int architecture = ZORVIK_ARCH_UNKNOWN; architecture <= ZORVIK_ARCH_ARM; ++architecture) {
    EXPECT_EQ(Ask([architecture](char* b, int n) {
                return ZorvikOSInfoArchitectureName(architecture, b, n);
              }),
              zorvik::ArchitectureNames[architecture]);
  }
  char buffer[64] = "#";
  // The numbers just outside both ends of the range, and one far beyond it.
  for (int unknown : {-1, ZORVIK_RELEASE_WINSERVER_SEMIANNUAL + 1, 1000}) {
    EXPECT_EQ(ZorvikOSInfoReleaseName(unknown, buffer, sizeof buffer), -1) << unknown;
  }
  for (int unknown : {-1, ZORVIK_ARCH_ARM + 1}) {
    EXPECT_EQ(ZorvikOSInfoArchitectureName(unknown, buffer, sizeof buffer), -1) << unknown;
  }
  // The refused calls had room to write, so the unchanged "#" shows that a failure leaves the
  // buffer alone.
  EXPECT_STREQ(buffer, "#");
}

}  // namespace
