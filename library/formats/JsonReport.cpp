// The machine's record as one JSON object.
#include <zorvik/Machine.h>
#include <zorvik/Report.h>
#include <zorvik/winapi/WinApi.h>

#include <vector>

namespace zorvik {
namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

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

const char* Bool(bool value) { return value ? "true" : "false"; }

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

// Text in the ANSI code page as UTF-8. The code page goes through UTF-16,
// since Windows 95 cannot convert to UTF-8 itself; a text it cannot convert
// is read as Latin-1, so nothing is lost.
std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  bool ascii = true;
  for (const char c : ansi) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ansi;
  winapi::Api& api = winapi::Current();
  const int length = static_cast<int>(ansi.size());
  std::vector<char16_t> wide(ansi.size());  // never more units than bytes
  const int units = api.MultiByteToWideChar(winapi::kCpAcp, 0, ansi.data(), length, wide.data(),
                                            static_cast<int>(wide.size()));
  if (units <= 0) {
    for (const char c : ansi) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  const auto isLow = [](std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; };
  const auto count = static_cast<std::size_t>(units);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t code = wide[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && isLow(wide[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    AppendUtf8(out, code);
  }
  return out;
}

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
    case kReport:
      return qReport;
    default:
      return -1;
  }
}

// The value of a key as JSON. One switch for them all rather than a function each: the DLL
// stays small.
std::string Value(const TMachine& m, Key key) {
  switch (key) {
    case kName:
      return Quoted(m.Name);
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
      return Bool(m.Server);
    case kWow64:
      return Bool(m.Wow64);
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
          "state",     "channel", "securityUpdatesEnd", "extendedSecurityUpdatesEnd", "scope",
          "tableDate", "reason"};
      const std::string state = SupportStateNames[support.State];
      const std::string reason = SupportReasonNames[support.Reason];
      const std::string* const values[] = {&state,
                                           &support.Channel,
                                           &support.SecurityUpdatesEnd,
                                           &support.ExtendedSecurityUpdatesEnd,
                                           &support.Scope,
                                           &support.TableDate,
                                           &reason};
      return Nested(keys, values, 7);
    }
    case kRestart: {
      // Each sign's truth, null where this Windows keeps no such sign.
      static const char* const keys[] = {"windowsUpdate", "servicing", "fileRenames"};
      const TRestart& restart = m.Restart;
      std::string out = "{\n    \"pending\": ";
      out += Bool(restart.Pending != 0);
      for (int i = 0; i < 3; ++i) {
        out += ",\n    \"";
        out += keys[i];
        out += "\": ";
        out += (restart.Kept >> i & 1) == 0 ? "null" : Bool((restart.Pending >> i & 1) != 0);
      }
      return out + "\n  }";
    }
    default: {
      std::string array = "[";
      for (const std::string& line : m.Report) {
        array += array.size() == 1 ? "\n    " : ",\n    ";
        array += Quoted(line);
      }
      array += "\n  ]";
      return array;
    }
  }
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
    text += text.empty() ? "{\n" : ",\n";
    text += "  \"";
    text += kKeys[key];
    text += "\": ";
    text += Value(m, key);
  }
  return (text.empty() ? "{" : text + "\n") + "}\n";
}

std::string OSInfoJson(std::vector<std::string>& errors) {
  return OSInfoJson(ReadMachine(), errors);
}

}  // namespace zorvik
