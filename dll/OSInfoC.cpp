// The C face of the library: plain C types in and out, nothing to free, no
// state kept between calls (so any number of threads may ask at once), and
// every C++ exception caught here.
#include <zorvik/osinfo.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <cstring>
#include <string>
#include <vector>

#include <zorvik/Machine.h>

#include "version.h"

// Callers compile in the header's number, while ZorvikOSInfoDllVersion returns the other one; the
// build stops if the two drift apart.
static_assert(ZORVIK_OSINFO_VERSION == ZORVIK_VERSION_NUMBER, "the header's version is the DLL's");

// The published numbers are the enumerations' values.
static_assert(
    ZORVIK_RELEASE_UNKNOWN == zorvik::wrUnknown && ZORVIK_RELEASE_WINDOWS == zorvik::wrWindows &&
        ZORVIK_RELEASE_WINDOWS_SERVER == zorvik::wrWindowsServer &&
        ZORVIK_RELEASE_WIN95 == zorvik::wrWin95 &&
        ZORVIK_RELEASE_WIN95_OSR2 == zorvik::wrWin95OSR2 &&
        ZORVIK_RELEASE_WIN98 == zorvik::wrWin98 && ZORVIK_RELEASE_WIN98_SE == zorvik::wrWin98SE &&
        ZORVIK_RELEASE_WINME == zorvik::wrWinMe &&
        ZORVIK_RELEASE_WINNT4_WORKSTATION == zorvik::wrWinNT4Workstation &&
        ZORVIK_RELEASE_WINNT4_SERVER == zorvik::wrWinNT4Server &&
        ZORVIK_RELEASE_WIN2000_PROFESSIONAL == zorvik::wrWin2000Professional &&
        ZORVIK_RELEASE_WIN2000_SERVER == zorvik::wrWin2000Server &&
        ZORVIK_RELEASE_WINXP == zorvik::wrWinXP && ZORVIK_RELEASE_WINXP_X64 == zorvik::wrWinXPx64 &&
        ZORVIK_RELEASE_WINSERVER2003 == zorvik::wrWinServer2003 &&
        ZORVIK_RELEASE_WINSERVER2003_R2 == zorvik::wrWinServer2003R2 &&
        ZORVIK_RELEASE_WINHOMESERVER == zorvik::wrWinHomeServer &&
        ZORVIK_RELEASE_WINVISTA == zorvik::wrWinVista &&
        ZORVIK_RELEASE_WINSERVER2008 == zorvik::wrWinServer2008 &&
        ZORVIK_RELEASE_WIN7 == zorvik::wrWin7 &&
        ZORVIK_RELEASE_WINSERVER2008_R2 == zorvik::wrWinServer2008R2 &&
        ZORVIK_RELEASE_WIN8 == zorvik::wrWin8 &&
        ZORVIK_RELEASE_WINSERVER2012 == zorvik::wrWinServer2012 &&
        ZORVIK_RELEASE_WIN81 == zorvik::wrWin81 &&
        ZORVIK_RELEASE_WINSERVER2012_R2 == zorvik::wrWinServer2012R2 &&
        ZORVIK_RELEASE_WIN10 == zorvik::wrWin10 && ZORVIK_RELEASE_WIN11 == zorvik::wrWin11 &&
        ZORVIK_RELEASE_WINSERVER2016 == zorvik::wrWinServer2016 &&
        ZORVIK_RELEASE_WINSERVER2019 == zorvik::wrWinServer2019 &&
        ZORVIK_RELEASE_WINSERVER2022 == zorvik::wrWinServer2022 &&
        ZORVIK_RELEASE_WINSERVER2025 == zorvik::wrWinServer2025 &&
        ZORVIK_RELEASE_WINSERVER_SEMIANNUAL == zorvik::wrWinServerSemiAnnual,
    "release numbers");
// These numbers leave through Number unconverted and come back as indexes into ArchitectureNames,
// so renumbering one side alone must stop the build.
static_assert(ZORVIK_ARCH_UNKNOWN == zorvik::arUnknown && ZORVIK_ARCH_X86 == zorvik::arX86 &&
                  ZORVIK_ARCH_X64 == zorvik::arX64 && ZORVIK_ARCH_ARM64 == zorvik::arARM64 &&
                  ZORVIK_ARCH_ARM == zorvik::arARM,
              "architecture numbers");

static_assert(ZORVIK_RESTART_WINDOWS_UPDATE == zorvik::rrWindowsUpdate &&
                  ZORVIK_RESTART_SERVICING == zorvik::rrServicing &&
                  ZORVIK_RESTART_FILE_RENAMES == zorvik::rrFileRenames,
              "restart reasons");

// ZorvikOSInfoSupport returns the state without converting it, so it relies on this match.
static_assert(ZORVIK_SUPPORT_UNKNOWN == zorvik::ssUnknown &&
                  ZORVIK_SUPPORT_SUPPORTED == zorvik::ssSupported &&
                  ZORVIK_SUPPORT_ENDED == zorvik::ssEnded,
              "support states");

namespace {

// 2027-10-12 as 20271012; none as 0.
int DateNumber(const zorvik::TDate& date) {
  // Month and day stay below 100, so the fields never overlap: 20270000 + 1000 + 12 is 20271012.
  // The numbers also sort in date order.
  return date.Year * 10000 + date.Month * 100 + date.Day;
}

// The buffer rule: the length without the NUL, the text written only when it fits whole.
int Give(const std::string& text, char* buffer, int size) {
  // Checked before the cast to int. A text of exactly INT_MAX characters is refused too, because
  // no int size could cover it and its NUL.
  if (text.size() >= static_cast<std::size_t>(INT_MAX)) return -1;
  const int length = static_cast<int>(text.size());
  // Strictly greater, to leave room for the NUL: "abc" needs a size of 4, and a size of 3 writes
  // nothing but still returns 3. A null buffer or a size of 0 asks for the length alone. A second
  // call with a larger buffer reads the machine again, so its result has to be compared with the
  // size once more.
  if (buffer != nullptr && size > length) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[length] = '\0';
  }
  return length;
}

// The questions whose answers are texts.
enum Question {
  kJson,
  kName,
  kErrors,
  kReleaseName,
  kFeatureUpdate,
  kEdition,
  kArchitectureName,
  kWine,
  kLayerText,
  kPrometheus,
  kSupportText,
  kSecureBootStatus,
};

// The text that answers question (argument: the number it names, where it takes one), from one
// record of the machine. One switch for them all rather than a function each: the DLL stays
// small.
std::string Answer(Question question, int argument) {
  if (question == kReleaseName) return zorvik::WinReleaseNames[argument];
  if (question == kArchitectureName) return zorvik::ArchitectureNames[argument];
  const zorvik::TMachine m = zorvik::ReadMachine();
  std::vector<std::string> errors;
  switch (question) {
    case kJson:
      return zorvik::OSInfoJson(m, errors);
    case kName:
      return zorvik::AnsiToUtf8(zorvik::DisplayNameOf(m));
    case kErrors: {
      zorvik::OSInfoJson(m, errors);
      std::string text;
      for (const std::string& error : errors) {
        text += zorvik::AnsiToUtf8(error);
        text += '\n';
      }
      return text;
    }
    case kFeatureUpdate:
      return zorvik::AnsiToUtf8(m.FeatureUpdate);
    case kEdition:
      return zorvik::AnsiToUtf8(m.Edition.Name);
    case kWine: {
      const std::string* const answers[] = {&m.Wine.Version, &m.Wine.BuildId, &m.Wine.HostSystem,
                                            &m.Wine.HostRelease};
      return zorvik::AnsiToUtf8(*answers[argument]);
    }
    case kLayerText: {
      const zorvik::TCompatibilityLayer& layer = m.CompatibilityLayer;
      if (!layer.Present) return std::string();
      switch (argument) {
        case ZORVIK_LAYER_VERSION:
          return zorvik::VersionText(layer.Version);
        case ZORVIK_LAYER_RELEASE:
          return zorvik::WinReleaseNames[layer.Release];
        case ZORVIK_LAYER_SERVICE_PACK:
          return zorvik::AnsiToUtf8(layer.ServicePack);
        default:
          return zorvik::AnsiToUtf8(layer.Layers);
      }
    }
    case kPrometheus:
      return zorvik::OSInfoPrometheus(m, errors);
    case kSupportText: {
      const zorvik::TSupport& support = m.Support;
      if (argument == ZORVIK_SUPPORT_STATE) return zorvik::SupportStateNames[support.State];
      if (argument == ZORVIK_SUPPORT_REASON) return zorvik::SupportReasonNames[support.Reason];
      if (argument == ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES) {
        return zorvik::ExtendedSecurityUpdatesNames[support.ExtendedSecurityUpdates];
      }
      const std::string* const answers[] = {&support.Channel, &support.SecurityUpdatesEnd,
                                            &support.ExtendedSecurityUpdatesEnd, &support.Scope,
                                            &support.TableDate};
      return zorvik::AnsiToUtf8(*answers[argument - 1]);
    }
    case kSecureBootStatus:
      // No answer where the question failed: Text gives -1.
      if (m.Failed(zorvik::qSecureBoot) != nullptr) throw std::exception();
      return zorvik::AnsiToUtf8(m.SecureBoot.Status);
    default:
      return std::string();
  }
}

// A text answer by the buffer rule, or -1 when it cannot be made.
int Text(Question question, int argument, char* buffer, int size) noexcept {
  // An exception must not cross into a C caller. Lengths are never negative, so -1 cannot be
  // mistaken for an answer, and an empty text gives 0.
  try {
    return Give(Answer(question, argument), buffer, size);
  } catch (...) {
    return -1;
  }
}

// The questions whose answers are numbers.
enum NumberQuestion {
  kRelease,
  kProcessArchitecture,
  kNativeArchitecture,
  // Truths start here. Number tells them from plain numbers by this order when it fails, so a new
  // truth belongs after this one and a new number before it.
  kWow64,
  kServer,
};

// A number answer from one record of the machine: 1 or 0 for a truth, -1 where its question
// failed; where no record can be made (out of memory), 0 (unknown) for the release and the
// architectures, -1 for a truth. One function for them all: the DLL stays small.
int Number(NumberQuestion question) noexcept {
  try {
    const zorvik::TMachine m = zorvik::ReadMachine();
    switch (question) {
      case kRelease:
        return m.Release;
      case kProcessArchitecture:
        return m.ProcessArchitecture;
      case kNativeArchitecture:
        return m.NativeArchitecture;
      case kWow64:
        // The failure is looked at before the value, so a question that could not be answered
        // never passes for a "no".
        return m.Failed(zorvik::qWow64) != nullptr ? -1 : m.Wow64 ? 1 : 0;
      default:
        return m.Failed(zorvik::qServer) != nullptr ? -1 : m.Server ? 1 : 0;
    }
  } catch (...) {
    // A failed kRelease, below kWow64, gives 0; a failed kServer, above it, gives -1.
    return question >= kWow64 ? -1 : 0;
  }
}

}  // namespace

extern "C" {

// Reads no machine and cannot fail, so a caller can check the version before any other question.
int ZORVIK_WINAPI ZorvikOSInfoDllVersion(void) { return ZORVIK_VERSION_NUMBER; }

// The 0 is a filler: this question takes no argument. The same holds for the other text functions
// that pass 0.
int ZORVIK_WINAPI ZorvikOSInfoJson(char* buffer, int size) { return Text(kJson, 0, buffer, size); }

int ZORVIK_WINAPI ZorvikOSInfoName(char* buffer, int size) { return Text(kName, 0, buffer, size); }

int ZORVIK_WINAPI ZorvikOSInfoErrors(char* buffer, int size) {
  return Text(kErrors, 0, buffer, size);
}

void ZORVIK_WINAPI ZorvikOSInfoVersion(int* major, int* minor, int* build, int* ubr) {
  // Filled inside the try and handed out after it, so the caller's variables are written even when
  // the reading fails. Each pointer may be null to skip that part.
  zorvik::TWinVersion version = {0, 0, 0};
  int revision = 0;
  try {
    const zorvik::TMachine m = zorvik::ReadMachine();
    version = m.Version;
    revision = m.UpdateBuildRevision;
  } catch (...) {
    // Only out of memory: the zeros of what cannot be read.
  }
  if (major != nullptr) *major = version.Major;
  if (minor != nullptr) *minor = version.Minor;
  if (build != nullptr) *build = version.Build;
  if (ubr != nullptr) *ubr = revision;
}

int ZORVIK_WINAPI ZorvikOSInfoRelease(void) { return Number(kRelease); }

int ZORVIK_WINAPI ZorvikOSInfoReleaseName(int release, char* buffer, int size) {
  // Guards the table lookup in Answer. The count is one past the last release, hence >=.
  if (release < 0 || release >= zorvik::wrReleaseCount) return -1;
  return Text(kReleaseName, release, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoFeatureUpdate(char* buffer, int size) {
  return Text(kFeatureUpdate, 0, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoEdition(char* buffer, int size) {
  return Text(kEdition, 0, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoProcessArchitecture(void) { return Number(kProcessArchitecture); }

int ZORVIK_WINAPI ZorvikOSInfoNativeArchitecture(void) { return Number(kNativeArchitecture); }

int ZORVIK_WINAPI ZorvikOSInfoArchitectureName(int architecture, char* buffer, int size) {
  // Here the bound is the last architecture itself, hence >. One added after arARM would be
  // refused until this line names it.
  if (architecture < 0 || architecture > zorvik::arARM) return -1;
  return Text(kArchitectureName, architecture, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoWine(int what, char* buffer, int size) {
  // Keeps the index within the four answers of kWine.
  if (what < ZORVIK_WINE_VERSION || what > ZORVIK_WINE_HOST_RELEASE) return -1;
  return Text(kWine, what, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoWow64(void) { return Number(kWow64); }

int ZORVIK_WINAPI ZorvikOSInfoServer(void) { return Number(kServer); }

int ZORVIK_WINAPI ZorvikOSInfoCompatibilityLayer(int* major, int* minor, int* build, int* release) {
  try {
    const zorvik::TMachine m = zorvik::ReadMachine();
    const zorvik::TCompatibilityLayer& layer = m.CompatibilityLayer;
    // Without a layer the version and release given are the machine's own, so the numbers have
    // meaning whether the result is 1 or 0.
    const zorvik::TWinVersion told = layer.Present ? layer.Version : m.Version;
    if (major != nullptr) *major = told.Major;
    if (minor != nullptr) *minor = told.Minor;
    if (build != nullptr) *build = told.Build;
    if (release != nullptr) *release = layer.Present ? layer.Release : m.Release;
    return layer.Present ? 1 : 0;
  } catch (...) {
    // The outputs are assigned only after the record is read, so a failed reading leaves them as
    // the caller set them, unlike ZorvikOSInfoVersion, which writes zeros.
    return -1;
  }
}

int ZORVIK_WINAPI ZorvikOSInfoCompatibilityLayerText(int what, char* buffer, int size) {
  // Answer sends anything it does not recognise to the layer names, so numbers outside the range
  // are turned away here.
  if (what < ZORVIK_LAYER_VERSION || what > ZORVIK_LAYER_NAMES) return -1;
  return Text(kLayerText, what, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoPrometheus(char* buffer, int size) {
  return Text(kPrometheus, 0, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoSupport(int* securityUpdatesEnd, int* extendedSecurityUpdatesEnd) {
  try {
    const zorvik::TMachine m = zorvik::ReadMachine();
    const zorvik::TSupport& support = m.Support;
    // A missing date is written as 0, which the caller must test for before comparing, since it
    // sorts before every real date.
    if (securityUpdatesEnd != nullptr)
      *securityUpdatesEnd = DateNumber(support.SecurityUpdatesEndDate);
    if (extendedSecurityUpdatesEnd != nullptr) {
      *extendedSecurityUpdatesEnd = DateNumber(support.ExtendedSecurityUpdatesEndDate);
    }
    // The state itself is the result; -1 is kept for a record that could not be made, and then
    // neither date is written.
    return support.State;
  } catch (...) {
    return -1;
  }
}

int ZORVIK_WINAPI ZorvikOSInfoSupportText(int what, char* buffer, int size) {
  if (what < ZORVIK_SUPPORT_STATE || what > ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES) return -1;
  return Text(kSupportText, what, buffer, size);
}

int ZORVIK_WINAPI ZorvikOSInfoRestartPending(int* kept) {
  // Starts as "no answer" and stays so both when the restart question failed and when no record
  // could be made.
  int pending = -1;
  int signs = 0;
  try {
    const zorvik::TMachine m = zorvik::ReadMachine();
    // Result and signs are taken together or not at all, so a result of -1 comes with 0 in kept.
    if (m.Failed(zorvik::qRestart) == nullptr) {
      pending = m.Restart.Pending;
      signs = m.Restart.Kept;
    }
  } catch (...) {
    // Only out of memory: no answer.
  }
  // Written after the try, so a caller that passes a pointer gets a value in every case.
  if (kept != nullptr) *kept = signs;
  return pending;
}

int ZORVIK_WINAPI ZorvikOSInfoSecureBoot(int what, unsigned int* value) {
  // The record's bit of each ZORVIK_SECURE_BOOT_ number, in their order.
  static const std::uint8_t kBits[] = {zorvik::sbFirmwareType, zorvik::sbEnabled, zorvik::sbError,
                                       zorvik::sbCapable, zorvik::sbAvailableUpdates};
  unsigned int found = 0;
  int kept = -1;
  if (what >= ZORVIK_SECURE_BOOT_FIRMWARE_TYPE && what <= ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES) {
    try {
      const zorvik::TMachine m = zorvik::ReadMachine();
      const zorvik::TSecureBoot& sb = m.SecureBoot;
      if (m.Failed(zorvik::qSecureBoot) == nullptr) {
        const std::uint32_t values[] = {sb.FirmwareType, sb.Enabled, sb.Error, sb.Capable,
                                        sb.AvailableUpdates};
        kept = (sb.Kept & kBits[what]) != 0 ? 1 : 0;
        if (kept == 1) found = values[what];
      }
    } catch (...) {
      // Only out of memory: no answer.
    }
  }
  if (value != nullptr) *value = found;
  return kept;
}

int ZORVIK_WINAPI ZorvikOSInfoSecureBootStatus(char* buffer, int size) {
  return Text(kSecureBootStatus, 0, buffer, size);
}

}  // extern "C"
