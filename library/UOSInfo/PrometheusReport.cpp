// The answers as Prometheus's text exposition format (version 0.0.4), which
// the textfile collectors of windows_exporter and node_exporter read and a
// Pushgateway takes.
#include <zorvik/Report.h>
#include <zorvik/WinInfo.h>
#include <zorvik/osinfo.h>
#include <zorvik/winapi/WinApi.h>

#include <exception>
#include <utility>
#include <vector>

#include "UOSInfo/WinInfoDetail.h"

namespace zorvik {
namespace {

using Labels = std::vector<std::pair<const char*, std::string>>;

// A label value of ANSI text: UTF-8, with the three escapes the format knows.
std::string LabelValue(const std::string& ansi) {
  // The quote and the backslash would end or alter the quoted value, and a raw line feed would end
  // the sample's line. Other characters pass unchanged.
  std::string out;
  for (const char c : detail::AnsiToUtf8(ansi)) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Accumulates the text in call order. The format wants a metric's HELP and TYPE lines ahead of its
// samples and its samples together, so call Gauge first, then Sample for the same name. Names and
// help texts go in unescaped and must not hold a line break.
class Exposition {
 public:
  // The HELP and TYPE lines of a gauge.
  void Gauge(const char* name, const char* help) {
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    text_ += help;
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += " gauge\n";
  }

  // Writes one line, such as zorvik_windows_build 19045. Without labels the braces are left out;
  // value must already be a number in text form.
  void Sample(const char* name, const Labels& labels, const std::string& value) {
    text_ += name;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      text_ += i == 0 ? "{" : ",";
      text_ += labels[i].first;
      text_ += "=\"";
      text_ += LabelValue(labels[i].second);
      text_ += '"';
    }
    if (!labels.empty()) text_ += '}';
    text_ += ' ';
    text_ += value;
    text_ += '\n';
  }

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The answers to the questions that may raise; a failing one is "" and noted.
class Answers {
 public:
  // Keeps references only, so both lists must outlive this object.
  Answers(std::vector<std::string>& errors, Labels& failures)
      : errors_(errors), failures_(failures) {}

  // Runs question and turns its result into a string inside the try block. A failure is recorded
  // twice: in errors for the caller, and in failures under its label for the metrics. The label's
  // pointer is stored as it is, so pass a literal.
  template <typename Question>
  std::string Ask(const char* label, Question question) {
    try {
      return question();
    } catch (const std::exception& error) {
      errors_.push_back(error.what());
      failures_.emplace_back(label, error.what());
      return std::string();
    }
  }

 private:
  std::vector<std::string>& errors_;
  Labels& failures_;
};

const char* Bool(bool value) { return value ? "true" : "false"; }

// Seconds since 1970 with milliseconds, always three decimals: the text's length stays the same
// from one second to the next.
std::string UnixSeconds(std::uint64_t fileTime) {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;  // 1970 in 100 ns since 1601
  // A time at or before 1970 gives 0, as the unsigned subtraction would otherwise wrap to a huge
  // number.
  const std::uint64_t ms = fileTime > kUnixEpoch ? (fileTime - kUnixEpoch) / 10000 : 0;
  std::string fraction = rtl::IntToStr(static_cast<int>(ms % 1000));
  // The remainder is at most 999, so its text has one to three digits and the padding count cannot
  // go below 0. For 1007 ms, "7" becomes "007" and the result is "1.007".
  fraction.insert(0, 3 - fraction.size(), '0');
  std::string seconds;
  // The digits are made by hand because IntToStr takes an int, which seconds since 1970 outgrow in
  // 2038. The empty() test makes 0 come out as "0" rather than as nothing.
  for (std::uint64_t s = ms / 1000; seconds.empty() || s != 0; s /= 10) {
    seconds.insert(seconds.begin(), static_cast<char>('0' + s % 10));
  }
  return seconds + "." + fraction;
}

}  // namespace

// Writes the metrics one after another and returns the whole text. Failures reach the caller
// through errors and readers of the metrics through the two error gauges.
std::string OSInfoPrometheus(std::vector<std::string>& errors) {
  Labels failures;
  Answers answers(errors, failures);
  const TWinVersion v = TWinInfo::Version();
  const std::string build = rtl::IntToStr(v.Build);
  const std::string ubr = rtl::IntToStr(TWinInfo::UpdateBuildRevision());
  // Building this list asks the questions, in the order written, so failures is complete before
  // the error gauges further down read it.
  const Labels windows = {
      {"release", WinReleaseNames[TWinInfo::Release()]},
      {"feature_update", TWinInfo::FeatureUpdate()},
      {"edition", TWinInfo::Edition()},
      {"version", detail::Dotted(v)},
      {"build", build},
      {"ubr", ubr},
      {"product_type",
       answers.Ask("product_type", [] { return ProductTypeNames[TOSInfo::ProductType()]; })},
      {"server", answers.Ask("server", [] { return Bool(TOSInfo::IsServer()); })},
      {"wow64", answers.Ask("wow64", [] { return Bool(TOSInfo::IsWOW64()); })},
      {"process_architecture", ArchitectureNames[TWinInfo::ProcessArchitecture()]},
      {"native_architecture", ArchitectureNames[TWinInfo::NativeArchitecture()]},
      {"name", TWinInfo::DisplayName()},
  };
  Exposition out;
  // A sample's value can only be a number, so the texts travel as labels on a constant 1. Build
  // and revision follow as gauges of their own, which can be compared and graphed.
  out.Gauge("zorvik_windows_info",
            "Which Windows this machine runs, as osinfo names it; always 1. A label whose "
            "question failed is empty.");
  out.Sample("zorvik_windows_info", windows, "1");
  out.Gauge("zorvik_windows_build", "The Windows build number, 19045 of 10.0.19045.");
  out.Sample("zorvik_windows_build", {}, build);
  out.Gauge("zorvik_windows_ubr",
            "The update build revision, the patch level: 5247 of 19045.5247; 0 where Windows "
            "keeps none.");
  out.Sample("zorvik_windows_ubr", {}, ubr);
  const TWineInfo wine = TWinInfo::Wine();
  out.Gauge("zorvik_wine_info",
            "Wine and its host, when this is Wine rather than Windows; always 1, and no series "
            "off Wine.");
  // Off Wine only the HELP and TYPE lines appear, with no sample beneath them.
  if (!wine.Version.empty()) {
    out.Sample("zorvik_wine_info",
               {{"version", wine.Version},
                {"build_id", wine.BuildId},
                {"host_system", wine.HostSystem},
                {"host_release", wine.HostRelease}},
               "1");
  }
  out.Gauge("zorvik_osinfo_build_info", "The version of osinfo that made this text; always 1.");
  // Unpacks the three version fields: 0x010300 gives 1, 3 and 0, hence "1.3.0".
  out.Sample("zorvik_osinfo_build_info",
             {{"version", rtl::IntToStr(ZORVIK_OSINFO_VERSION >> 16) + "." +
                              rtl::IntToStr(ZORVIK_OSINFO_VERSION >> 8 & 0xFF) + "." +
                              rtl::IntToStr(ZORVIK_OSINFO_VERSION & 0xFF)}},
             "1");
  out.Gauge("zorvik_osinfo_errors",
            "The number of questions that failed when this text was made; 0 when none did.");
  // Counts failures rather than errors, since errors may hold messages from before this call.
  out.Sample("zorvik_osinfo_errors", {}, rtl::IntToStr(static_cast<int>(failures.size())));
  out.Gauge("zorvik_osinfo_error_info",
            "A question that failed when this text was made: its label of zorvik_windows_info "
            "and its message; always 1.");
  // Each failure has its own question label, so two with the same message still make separate
  // series.
  for (const auto& failure : failures) {
    out.Sample("zorvik_osinfo_error_info",
               {{"question", failure.first}, {"message", failure.second}}, "1");
  }
  // Starting from 0 means that a clock call which fails and leaves now alone yields "0.000".
  std::uint64_t now = 0;
  winapi::Current().GetSystemTimeAsFileTime(&now);
  out.Gauge("zorvik_osinfo_last_run_timestamp_seconds",
            "When osinfo made this text, in seconds since 1970 (UTC).");
  out.Sample("zorvik_osinfo_last_run_timestamp_seconds", {}, UnixSeconds(now));
  return out.Text();
}

}  // namespace zorvik
