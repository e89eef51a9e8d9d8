// The library's default terminate handler prints the exception's demangled
// type, which links the whole demangler into the program. An uncaught
// exception cannot happen here (the main block catches them all), so the
// handler just ends the process.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
