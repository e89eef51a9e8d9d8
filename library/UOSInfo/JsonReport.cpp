#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>
#include <zorvik/winapi/WinApi.h>

#include <exception>
#include <vector>

#include "UOSInfo/WinInfoDetail.h"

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
  for (const char c : detail::AnsiToUtf8(ansi)) {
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

class JsonObject {
 public:
  explicit JsonObject(std::vector<std::string>& errors) : errors_(errors) {}

  // Adds "key": value, value being JSON already; a question that raises adds nothing.
  template <typename Question>
  void Add(const char* key, Question question) {
    std::string value;
    try {
      value = question();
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

  std::string Close() const { return (text_.empty() ? "{" : text_ + "\n") + "}\n"; }

 private:
  std::vector<std::string>& errors_;
  std::string text_;
};

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// Text in the ANSI code page as UTF-8. The code page goes through UTF-16,
// since Windows 95 cannot convert to UTF-8 itself; a text it cannot convert
// is read as Latin-1, so nothing is lost.
std::string detail::AnsiToUtf8(const std::string& ansi) {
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

std::string OSInfoJson(std::vector<std::string>& errors) {
  JsonObject json(errors);
  json.Add("name", [] { return Quoted(TWinInfo::DisplayName()); });
  json.Add("release", [] { return Quoted(WinReleaseNames[TWinInfo::Release()]); });
  json.Add("version", [] { return Quoted(detail::Dotted(TWinInfo::Version())); });
  json.Add("build", [] { return rtl::IntToStr(TWinInfo::Version().Build); });
  json.Add("ubr", [] { return rtl::IntToStr(TWinInfo::UpdateBuildRevision()); });
  json.Add("featureUpdate", [] { return Quoted(TWinInfo::FeatureUpdate()); });
  json.Add("edition", [] { return Quoted(TWinInfo::Edition()); });
  json.Add("productType", [] { return Quoted(ProductTypeNames[TOSInfo::ProductType()]); });
  json.Add("server", [] { return std::string(Bool(TOSInfo::IsServer())); });
  json.Add("wow64", [] { return std::string(Bool(TOSInfo::IsWOW64())); });
  json.Add("processArchitecture",
           [] { return Quoted(ArchitectureNames[TWinInfo::ProcessArchitecture()]); });
  json.Add("nativeArchitecture",
           [] { return Quoted(ArchitectureNames[TWinInfo::NativeArchitecture()]); });
  json.Add("wine", [] {
    const TWineInfo wine = TWinInfo::Wine();
    if (wine.Version.empty()) return std::string("null");
    return "{\n    \"version\": " + Quoted(wine.Version) +
           ",\n    \"buildId\": " + Quoted(wine.BuildId) +
           ",\n    \"hostSystem\": " + Quoted(wine.HostSystem) +
           ",\n    \"hostRelease\": " + Quoted(wine.HostRelease) + "\n  }";
  });
  json.Add("compatibilityLayer", [] {
    const TCompatibilityLayer layer = TWinInfo::CompatibilityLayer();
    if (!layer.Present) return std::string("null");
    return "{\n    \"version\": " + Quoted(detail::Dotted(layer.Version)) +
           ",\n    \"release\": " + Quoted(WinReleaseNames[layer.Release]) +
           ",\n    \"servicePack\": " + Quoted(layer.ServicePack) +
           ",\n    \"layers\": " + Quoted(layer.Layers) + "\n  }";
  });
  json.Add("report", [] {
    rtl::TStringList lines;
    WriteOSReport(lines);
    std::string array = "[";
    for (const std::string& line : lines.Lines()) {
      array += array.size() == 1 ? "\n    " : ",\n    ";
      array += Quoted(line);
    }
    return array + "\n  ]";
  });
  return json.Close();
}

}  // namespace zorvik
