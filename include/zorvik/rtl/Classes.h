// The line list: what a memo's lines and an in-memory list have in common.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rtl {

// A list of lines of text that can be appended to and read.
class TStrings {
 public:
  virtual ~TStrings() = default;
  // Appends one line; "" gives an empty line.
  virtual void Add(const std::string& line) = 0;
  // The number of lines.
  virtual int Count() const = 0;
  // The line at index, from 0; an index out of range raises rtl::Exception.
  virtual std::string Get(int index) const = 0;
};

// Lines kept in memory.
class TStringList final : public TStrings {
 public:
  // Appends one line; "" gives an empty line.
  void Add(const std::string& line) override { lines_.push_back(line); }
  // The number of lines.
  int Count() const override { return static_cast<int>(lines_.size()); }
  // The line at index, from 0; an index out of range raises rtl::Exception.
  std::string Get(int index) const override { return lines_.at(static_cast<std::size_t>(index)); }
  // All the lines, in order.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace rtl
