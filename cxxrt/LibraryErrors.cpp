// The C++ library reports misuse of its containers through these functions.
// Its own versions throw std::logic_error and kin, whose message is a
// reference-counted string of the old ABI: that links a second string
// implementation, with its error classes, into the program. These raise the
// library's general exception with the same message instead; the main block
// and the window procedure catch std::exception, so they are still reported.
// Should the program come to need another of these functions, the link fails
// with a duplicate definition: give that one a version here too.
#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>

#include <zorvik/rtl/SysUtils.h>

namespace {

[[noreturn]] void Raise(const char* message) { throw rtl::Exception(message); }

}  // namespace

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_logic_error(const char* message) { Raise(message); }
void __throw_length_error(const char* message) { Raise(message); }

// The library's patterns hold only "%s", "%zu" and "%%".
void __throw_out_of_range_fmt(const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::string message;
  for (const char* at = pattern; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      message += va_arg(arguments, const char*);
      at += 1;
    } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
      message += std::to_string(va_arg(arguments, std::size_t));
      at += 2;
    } else if (at[0] == '%' && at[1] == '%') {
      message += '%';
      at += 1;
    } else {
      message += *at;
    }
  }
  va_end(arguments);
  throw rtl::Exception(message);
}

}  // namespace std
