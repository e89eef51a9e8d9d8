/*
 * Builds one JSON object from the answers about the running system, in a fixed key order.
 * OSInfoJson walks kKeys and hands each key with its index to JsonObject, which gets the finished
 * JSON from Value and appends it. A question that raises costs only its own key: its message goes
 * to errors and the walk goes on. Text from the answers passes through Quoted, which has
 * AnsiToUtf8 convert it and then escapes it. The positions in kKeys and the case numbers in Value
 * must change together, or keys get each other's answers.
 */
#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>
#include <zorvik/winapi/WinApi.h>

#include <exception>
#include <vector>

#include "UOSInfo/WinInfoDetail.h"

namespace zorvik {
namespace {

// Writes one code point in the shortest UTF-8 form, one to four bytes: 0xE9 gives 0xC3 0xA9. It
// does not check for surrogates, so callers must replace them first.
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
    // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
    // pass the test below 0x20 and index kHex out of range.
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
  // Keys are written unescaped, so they must be plain literals; count must match the length of
  // both arrays.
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
  // ASCII bytes are the same in UTF-8. Returning here also covers the empty string, since
  // MultiByteToWideChar fails on a length of 0.
  if (ascii) return ansi;
  winapi::Api& api = winapi::Current();
  const int length = static_cast<int>(ansi.size());
  std::vector<char16_t> wide(ansi.size());  // never more units than bytes
  // The explicit length, rather than -1, means that no terminating NUL is converted or counted in
  // units.
  const int units = api.MultiByteToWideChar(winapi::kCpAcp, 0, ansi.data(), length, wide.data(),
                                            static_cast<int>(wide.size()));
  if (units <= 0) {
    // Latin-1 bytes equal their code points, so each byte is encoded directly.
    for (const char c : ansi) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  const auto isLow = [](std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; };
  const auto count = static_cast<std::size_t>(units);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t code = wide[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && isLow(wide[i + 1])) {
      // A surrogate pair carries 10 bits in each half: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600. The ++i consumes the low half, which would otherwise be read again as a
      // lone surrogate.
      code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    AppendUtf8(out, code);
  }
  return out;
}

namespace {

// The keys, in order; Value gives each one's JSON.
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
    "report",
};

// The value of kKeys[key] as JSON. One switch for them all rather than a function each: the
// DLL stays small.
std::string Value(int key) {
  switch (key) {
    case 0:
      return Quoted(TWinInfo::DisplayName());
    case 1:
      return Quoted(WinReleaseNames[TWinInfo::Release()]);
    case 2:
      return Quoted(VersionText(TWinInfo::Version()));
    case 3:
      return rtl::IntToStr(TWinInfo::Version().Build);
    case 4:
      return rtl::IntToStr(TWinInfo::UpdateBuildRevision());
    case 5:
      return Quoted(TWinInfo::FeatureUpdate());
    case 6:
      return Quoted(TWinInfo::Edition());
    case 7:
      return Quoted(ProductTypeNames[TOSInfo::ProductType()]);
    case 8:
      return Bool(TOSInfo::IsServer());
    case 9:
      return Bool(TOSInfo::IsWOW64());
    case 10:
      return Quoted(ArchitectureNames[TWinInfo::ProcessArchitecture()]);
    case 11:
      return Quoted(ArchitectureNames[TWinInfo::NativeArchitecture()]);
    case 12: {
      const TWineInfo wine = TWinInfo::Wine();
      // An empty version means there is no Wine to describe. The key then stays with null, which
      // keeps it distinct from a question that raised, whose key is missing.
      if (wine.Version.empty()) return "null";
      static const char* const keys[] = {"version", "buildId", "hostSystem", "hostRelease"};
      const std::string* const values[] = {&wine.Version, &wine.BuildId, &wine.HostSystem,
                                           &wine.HostRelease};
      return Nested(keys, values, 4);
    }
    case 13: {
      const TCompatibilityLayer layer = TWinInfo::CompatibilityLayer();
      if (!layer.Present) return "null";
      static const char* const keys[] = {"version", "release", "servicePack", "layers"};
      // Nested takes pointers to strings, so the computed texts need named locals that live until
      // it returns.
      const std::string version = VersionText(layer.Version);
      const std::string release = WinReleaseNames[layer.Release];
      const std::string* const values[] = {&version, &release, &layer.ServicePack, &layer.Layers};
      return Nested(keys, values, 4);
    }
    case 14: {
      const TSupport support = TWinInfo::Support();
      static const char* const keys[] = {
          "state", "channel",  "securityUpdatesEnd", "extendedSecurityUpdatesEnd",
          "scope", "tableDate"};
      const std::string state = SupportStateNames[support.State];
      const std::string* const values[] = {&state,
                                           &support.Channel,
                                           &support.SecurityUpdatesEnd,
                                           &support.ExtendedSecurityUpdatesEnd,
                                           &support.Scope,
                                           &support.TableDate};
      return Nested(keys, values, 6);
    }
    // Reached for "report", the last key. A key added to kKeys without its own case would land
    // here too and repeat the whole report.
    default: {
      rtl::TStringList lines;
      WriteOSReport(lines);
      std::string array = "[";
      for (const std::string& line : lines.Lines()) {
        // A size of 1 means only the bracket is there, so this is the first line and takes no
        // comma.
        array += array.size() == 1 ? "\n    " : ",\n    ";
        array += Quoted(line);
      }
      array += "\n  ]";
      return array;
    }
  }
}

// Collects the members of the top-level object. An empty text_ means that no member has been added
// yet, which decides between the opening brace and a comma.
class JsonObject {
 public:
  explicit JsonObject(std::vector<std::string>& errors) : errors_(errors) {}

  // Adds "key": Value(index), a JSON value already; a question that raises adds nothing.
  void Add(const char* key, int index) {
    std::string value;
    try {
      // The value is complete before text_ is touched, so an exception cannot leave a key without
      // its value.
      value = Value(index);
    } catch (const std::exception& error) {
      errors_.push_back(error.what());
      return;
    }
    text_ += text_.empty() ? "{\n" : ",\n";
    text_ += "  \"";
    text_ += key;
    text_ += "\": ";
    text_ += value;
  }

  // With no members the result is "{}" and a newline, still valid JSON.
  std::string Close() const { return (text_.empty() ? "{" : text_ + "\n") + "}\n"; }

 private:
  std::vector<std::string>& errors_;
  std::string text_;
};

}  // namespace

// Appends to errors without clearing it, so messages the caller already holds stay in front.
std::string OSInfoJson(std::vector<std::string>& errors) {
  JsonObject json(errors);
  for (int key = 0; key < static_cast<int>(sizeof kKeys / sizeof kKeys[0]); ++key) {
    json.Add(kKeys[key], key);
  }
  return json.Close();
}

}  // namespace zorvik
