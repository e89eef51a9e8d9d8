// The program's replacements for the C++ library's error reporting: misuse of
// a string still raises an exception that the main block can show, with the
// library's message and its numbers filled in. A plain program: GoogleTest
// needs the library's own versions, which these replace.
#include <cstdio>
#include <string>

#include <zorvik/rtl/SysUtils.h>

namespace {

const std::string kShort = "abc";

struct Misuse {
  const char* name;
  void (*act)();
  const char* message;
};

const Misuse kMisuses[] = {
    {"substr past the end", [] { (void)kShort.substr(5); },
     "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
    {"at past the end", [] { (void)kShort.at(3); },
     "basic_string::at: __n (which is 3) >= this->size() (which is 3)"},
    {"too long", [] { std::string().reserve(std::string().max_size() + 1); },
     "basic_string::_M_create"},
    {"from null", [] { std::string text(static_cast<const char*>(nullptr)); },
     "basic_string: construction from null is not valid"},
};

}  // namespace

int main() {
  int failures = 0;
  for (const Misuse& misuse : kMisuses) {
    std::string got = "(no exception)";
    try {
      misuse.act();
    } catch (const rtl::Exception& error) {
      got = error.Message();
    } catch (...) {
      got = "(another exception)";
    }
    const bool ok = got == misuse.message;
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", misuse.name);
    if (!ok) std::printf("  expected: %s\n  got:      %s\n", misuse.message, got.c_str());
    failures += ok ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
