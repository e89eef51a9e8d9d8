// A strict reader of Prometheus's text exposition format 0.0.4, as its own
// parser takes it, for the tests and the fuzzer: it says what is wrong, or
// gives the samples with their label values unescaped.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace exposition {

// The value stays as the text that was read, so a test can compare its exact spelling, and NaN as
// well. A timestamp is not kept.
struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;  // unescaped
  std::string value;
};

// Look at error first: after a failure the other fields still hold whatever was read before the
// bad line.
struct Parsed {
  std::string error;  // "" when the text is well-formed
  std::vector<Sample> samples;
  std::map<std::string, std::string> help;  // by metric, unescaped
  std::map<std::string, std::string> type;  // by metric
};

inline bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence's length: 0xE9 >> 4 is 14, so three bytes. A
    // continuation byte such as 0x80 matches no row, gets 0 and is refused as a start.
    const std::size_t length = byte < 0x80         ? 1
                               : (byte >> 5) == 6  ? 2
                               : (byte >> 4) == 14 ? 3
                               : (byte >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Indexed by length, the smallest code that needs that many bytes. It refuses overlong forms:
    // C0 80 decodes to 0, below 0x80. The test below also refuses surrogates and codes past
    // 0x10FFFF.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A digit may stand anywhere but first. Metric names may hold colons, label names may not, hence
// the flag.
inline bool IsName(const std::string& name, bool colons) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colons && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The text up to the next character of stops, with the escapes of allowed undone.
inline bool Unescape(const std::string& line, std::size_t& at, const std::string& stops,
                     const std::string& allowed, std::string& out) {
  // On success at rests on the stop character or at the line's end. Both return true, so a caller
  // that needs the stop character must check at itself.
  out.clear();
  while (at < line.size() && stops.find(line[at]) == std::string::npos) {
    if (line[at] == '\\') {
      if (at + 1 >= line.size() || allowed.find(line[at + 1]) == std::string::npos) return false;
      // Both characters of an escape are consumed together, so two backslashes followed by n give
      // one backslash and a plain n, not a newline.
      out += line[at + 1] == 'n' ? '\n' : line[at + 1];
      at += 2;
    } else {
      out += line[at++];
    }
  }
  return true;
}

inline bool IsNumber(const std::string& text) {
  if (text == "NaN" || text == "+Inf" || text == "-Inf") return true;
  // strtod on an empty text would leave end at the start, which is also the text's end, and so
  // would pass without this test.
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  // The whole text must be consumed: for "12x" strtod stops at the x, and the result is false.
  return end == text.c_str() + text.size();
}

inline Parsed Parse(const std::string& text) {
  Parsed p;
  // Returns a copy of p with the reason set, so each check in the loop can end the parse in one
  // statement.
  const auto fail = [&p](const std::string& why) {
    p.error = why;
    return p;
  };
  if (!ValidUtf8(text)) return fail("not UTF-8");
  if (text.empty() || text.back() != '\n') return fail("no newline at the end");
  // A metric enters this set as soon as a line for another one arrives, and no later line may name
  // it again. Lines for a, b, a therefore fail at the third.
  std::set<std::string> finished;  // metrics whose samples are over
  std::set<std::string> series;
  std::string current;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') return fail("a line that ends CR LF: " + line);
    if (line.empty()) continue;
    if (line[0] == '#') {
      const bool help = line.compare(0, 7, "# HELP ") == 0;
      const bool type = line.compare(0, 7, "# TYPE ") == 0;
      if (!help && !type) continue;  // a comment
      const std::size_t space = line.find(' ', 7);
      // The name starts after the seven characters of "# HELP ". In "# HELP up Is it up" the space
      // is at 9, so two characters are taken; without a space, npos takes the rest of the line.
      const std::string name = line.substr(7, space == std::string::npos ? space : space - 7);
      if (!IsName(name, true)) return fail("a bad metric name: " + line);
      if (space == std::string::npos) return fail("nothing after the name: " + line);
      // The set catches metrics already left behind; the second condition catches the current one
      // once it has a sample.
      if (finished.count(name) != 0 ||
          (current == name && !p.samples.empty() && p.samples.back().name == name)) {
        return fail("HELP or TYPE after the samples: " + line);
      }
      if (!current.empty() && current != name) finished.insert(current);
      current = name;
      std::size_t at = space + 1;
      std::string value;
      if (help) {
        if (p.help.count(name) != 0) return fail("a second HELP: " + line);
        // With no stop characters this runs to the line's end. Only an escaped backslash or n is
        // allowed here; an escaped quote, valid in a label, is refused.
        if (!Unescape(line, at, "", "\\n", value)) return fail("a bad escape in HELP: " + line);
        p.help[name] = value;
      } else {
        if (p.type.count(name) != 0) return fail("a second TYPE: " + line);
        value = line.substr(at);
        if (value != "counter" && value != "gauge" && value != "histogram" && value != "summary" &&
            value != "untyped") {
          return fail("a bad type: " + line);
        }
        p.type[name] = value;
      }
      continue;
    }
    Sample sample;
    // With neither a brace nor a space, at is npos and the whole line is taken as the name; the
    // check for a value further down then refuses it.
    std::size_t at = line.find_first_of("{ ");
    sample.name = line.substr(0, at);
    if (!IsName(sample.name, true)) return fail("a bad metric name: " + line);
    if (finished.count(sample.name) != 0) return fail("a metric's samples apart: " + line);
    if (current != sample.name) {
      if (!current.empty()) finished.insert(current);
      current = sample.name;
    }
    if (at != std::string::npos && line[at] == '{') {
      ++at;
      while (at < line.size() && line[at] != '}') {
        const std::size_t equals = line.find('=', at);
        if (equals == std::string::npos) return fail("a label without a value: " + line);
        const std::string label = line.substr(at, equals - at);
        if (!IsName(label, false)) return fail("a bad label name: " + line);
        if (equals + 1 >= line.size() || line[equals + 1] != '"') return fail("unquoted: " + line);
        at = equals + 2;
        std::string value;
        // Unescape also succeeds when it runs off the line, so the second condition is what
        // catches a missing closing quote.
        if (!Unescape(line, at, "\"", "\\\"n", value) || at >= line.size()) {
          return fail("a bad label value: " + line);
        }
        if (!sample.labels.emplace(label, value).second) return fail("a label twice: " + line);
        ++at;  // the closing quote
        // A comma just before the closing brace is accepted, as in {a="1",}.
        if (at < line.size() && line[at] == ',') ++at;
      }
      if (at >= line.size()) return fail("no closing brace: " + line);
      ++at;
    }
    if (at == std::string::npos || at >= line.size() || line[at] != ' ') {
      return fail("no value: " + line);
    }
    std::string rest = line.substr(at + 1);
    // Without a second space npos keeps all of rest; "1 1700" gives the value 1. Two spaces before
    // the value leave it empty, and IsNumber refuses that.
    const std::size_t timestamp = rest.find(' ');
    sample.value = rest.substr(0, timestamp);
    if (!IsNumber(sample.value)) return fail("a bad value: " + line);
    std::string key = sample.name;
    // The map is sorted by label name, so the same labels written in another order give the same
    // key and count as a duplicate. The control characters mark where names and values begin.
    for (const auto& label : sample.labels) key += "\x01" + label.first + "\x02" + label.second;
    if (!series.insert(key).second) return fail("a series twice: " + line);
    p.samples.push_back(std::move(sample));
  }
  // Done after the loop, when the HELP and TYPE lines have all been gathered; both are required
  // under the sample's exact name.
  for (const Sample& sample : p.samples) {
    if (p.help.count(sample.name) == 0 || p.type.count(sample.name) == 0) {
      return fail("a metric without HELP or TYPE: " + sample.name);
    }
  }
  return p;
}

// The samples of one metric.
inline std::vector<Sample> Of(const Parsed& parsed, const std::string& name) {
  // Copies the matches in the order of the text; an unknown name gives an empty list.
  std::vector<Sample> samples;
  for (const Sample& sample : parsed.samples) {
    if (sample.name == name) samples.push_back(sample);
  }
  return samples;
}

}  // namespace exposition
