// The line list: what a memo's lines and an in-memory list have in common.
#pragma once

#include <string>
#include <vector>

namespace rtl {

class TStrings {
 public:
  virtual ~TStrings() = default;
  // Appends one line; "" gives an empty line.
  virtual void Add(const std::string& line) = 0;
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
};

class TStringList final : public TStrings {
 public:
  void Add(const std::string& line) override { lines_.push_back(line); }
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Get(int index) const override { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace rtl
