// The machine's record as one JSON object.
#include <zorvik/Machine.h>
#include <zorvik/Report.h>

#include <vector>

#include "formats/Text.h"

namespace zorvik {
namespace {

// A JSON string of ANSI text.
std::string Quoted(const std::string& ansi) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : AnsiToUtf8(ansi)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A nested object whose members are all ANSI text, as the top-level object indents it.
std::string Nested(const char* const* keys, const std::string* const* values, std::size_t count) {
  std::string out = "{";
  for (std::size_t i = 0; i < count; ++i) {
    out += i == 0 ? "\n    \"" : ",\n    \"";
    out += keys[i];
    out += "\": ";
    out += Quoted(*values[i]);
  }
  return out + "\n  }";
}

}  // namespace

namespace {

// The keys, in their order.
enum Key {
  kName,
  kRelease,
  kVersion,
  kBuild,
  kUbr,
  kFeatureUpdate,
  kEdition,
  kProductType,
  kServer,
  kWow64,
  kProcessArchitecture,
  kNativeArchitecture,
  kWine,
  kCompatibilityLayer,
  kSupport,
  kRestart,
  kSecureBoot,
  kReport,
  kKeyCount,
};

const char* const kKeys[] = {
    "name",
    "release",
    "version",
    "build",
    "ubr",
    "featureUpdate",
    "edition",
    "productType",
    "server",
    "wow64",
    "processArchitecture",
    "nativeArchitecture",
    "wine",
    "compatibilityLayer",
    "support",
    "restart",
    "secureBoot",
    "report",
};
static_assert(sizeof kKeys / sizeof kKeys[0] == kKeyCount, "a name for each key");

// The question whose failure leaves a key out, or -1 for a key that is always there.
int QuestionOf(Key key) {
  switch (key) {
    case kProductType:
      return qProductType;
    case kServer:
      return qServer;
    case kWow64:
      return qWow64;
    case kRestart:
      return qRestart;
    case kSecureBoot:
      return qSecureBoot;
    default:
      return -1;
  }
}

// The value of a key as JSON. One switch for them all rather than a function each: the DLL
// stays small.
std::string Value(const TMachine& m, Key key) {
  switch (key) {
    case kName:
      return Quoted(DisplayNameOf(m));
    case kRelease:
      return Quoted(WinReleaseNames[m.Release]);
    case kVersion:
      return Quoted(VersionText(m.Version));
    case kBuild:
      return rtl::IntToStr(m.Version.Build);
    case kUbr:
      return rtl::IntToStr(m.UpdateBuildRevision);
    case kFeatureUpdate:
      return Quoted(m.FeatureUpdate);
    case kEdition:
      return Quoted(m.Edition.Name);
    case kProductType:
      return Quoted(ProductTypeNames[m.ProductType]);
    case kServer:
      return detail::TrueFalse(m.Server);
    case kWow64:
      return detail::TrueFalse(m.Wow64);
    case kProcessArchitecture:
      return Quoted(ArchitectureNames[m.ProcessArchitecture]);
    case kNativeArchitecture:
      return Quoted(ArchitectureNames[m.NativeArchitecture]);
    case kWine: {
      const TWineInfo& wine = m.Wine;
      if (wine.Version.empty()) return "null";
      static const char* const keys[] = {"version", "buildId", "hostSystem", "hostRelease"};
      const std::string* const values[] = {&wine.Version, &wine.BuildId, &wine.HostSystem,
                                           &wine.HostRelease};
      return Nested(keys, values, 4);
    }
    case kCompatibilityLayer: {
      const TCompatibilityLayer& layer = m.CompatibilityLayer;
      if (!layer.Present) return "null";
      static const char* const keys[] = {"version", "release", "servicePack", "layers"};
      const std::string version = VersionText(layer.Version);
      const std::string release = WinReleaseNames[layer.Release];
      const std::string* const values[] = {&version, &release, &layer.ServicePack, &layer.Layers};
      return Nested(keys, values, 4);
    }
    case kSupport: {
      const TSupport& support = m.Support;
      static const char* const keys[] = {
          "state",     "channel", "securityUpdatesEnd",     "extendedSecurityUpdatesEnd", "scope",
          "tableDate", "reason",  "extendedSecurityUpdates"};
      const std::string state = SupportStateNames[support.State];
      const std::string reason = SupportReasonNames[support.Reason];
      const std::string esu = ExtendedSecurityUpdatesNames[support.ExtendedSecurityUpdates];
      const std::string* const values[] = {&state,
                                           &support.Channel,
                                           &support.SecurityUpdatesEnd,
                                           &support.ExtendedSecurityUpdatesEnd,
                                           &support.Scope,
                                           &support.TableDate,
                                           &reason,
                                           &esu};
      return Nested(keys, values, 8);
    }
    case kRestart: {
      // Each sign's truth, null where this Windows keeps no such sign.
      static const char* const keys[kRestartReasonCount] = {"windowsUpdate", "servicing",
                                                            "fileRenames"};
      const TRestart& restart = m.Restart;
      std::string out = "{\n    \"pending\": ";
      out += detail::TrueFalse(restart.Pending != 0);
      for (int i = 0; i < kRestartReasonCount; ++i) {
        out += ",\n    \"";
        out += keys[i];
        out += "\": ";
        out += (restart.Kept >> i & 1) == 0 ? "null"
                                            : detail::TrueFalse((restart.Pending >> i & 1) != 0);
      }
      return out + "\n  }";
    }
    case kSecureBoot: {
      // Each value's meaning beside the value as Windows keeps it, null where it keeps none.
      static const struct {
        char key[22];
        std::uint8_t bit;
      } members[] = {{"firmware", sbFirmwareType}, {"firmwareType", sbFirmwareType},
                     {"state", sbEnabled},         {"uefiSecureBootEnabled", sbEnabled},
                     {"status", sbStatus},         {"error", sbError},
                     {"capable", sbCapable},       {"availableUpdates", sbAvailableUpdates}};
      const TSecureBoot& sb = m.SecureBoot;
      const char* const texts[] = {FirmwareTypeName(sb), nullptr, SecureBootStateName(sb), nullptr,
                                   sb.Status.c_str()};
      const std::uint32_t numbers[] = {0, sb.FirmwareType, 0,          sb.Enabled,
                                       0, sb.Error,        sb.Capable, sb.AvailableUpdates};
      std::string out = "{";
      for (std::size_t i = 0; i < sizeof members / sizeof members[0]; ++i) {
        out += i == 0 ? "\n    \"" : ",\n    \"";
        out += members[i].key;
        out += "\": ";
        if ((sb.Kept & members[i].bit) == 0) {
          out += "null";
        } else if (i < 5 && texts[i] != nullptr) {
          out += Quoted(texts[i]);
        } else {
          out += detail::Decimal(numbers[i]);
        }
      }
      return out + "\n  }";
    }
    default:
      return std::string();
  }
}

// The report as a JSON array of its lines.
std::string Lines(const std::vector<std::string>& lines) {
  std::string array = "[";
  for (const std::string& line : lines) {
    array += array.size() == 1 ? "\n    " : ",\n    ";
    array += Quoted(line);
  }
  return array + "\n  ]";
}

}  // namespace

std::string OSInfoJson(const TMachine& m, std::vector<std::string>& errors) {
  std::string text;
  for (int i = 0; i < kKeyCount; ++i) {
    const Key key = static_cast<Key>(i);
    const int question = QuestionOf(key);
    if (question >= 0) {
      if (const std::string* failure = m.Failed(static_cast<TQuestion>(question))) {
        errors.push_back(*failure);
        continue;
      }
    }
    if (key == kReport) {
      // Its own questions, which no other key answers, fail here; any failed question leaves
      // it out, its message given once, at its own key.
      for (const TQuestion own : {qOSEdition, qOSServicePack}) {
        if (const std::string* failure = m.Failed(own)) errors.push_back(*failure);
      }
    }
    std::string value;
    if (key == kReport) {
      TQuestion stoppedBy = qQuestionCount;
      const std::vector<std::string> lines = ReportOf(m, &stoppedBy);
      if (stoppedBy != qQuestionCount) continue;
      value = Lines(lines);
    } else {
      value = Value(m, key);
    }
    text += text.empty() ? "{\n" : ",\n";
    text += "  \"";
    text += kKeys[key];
    text += "\": ";
    text += value;
  }
  return (text.empty() ? "{" : text + "\n") + "}\n";
}

std::string OSInfoJson(std::vector<std::string>& errors) {
  return OSInfoJson(ReadMachine(), errors);
}

}  // namespace zorvik
