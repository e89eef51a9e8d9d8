// A function of a DLL that osinfo loads only when it makes the call: Windows 95 lacks some, and
// importing them would stop osinfo from starting there.
#pragma once

#include <windows.h>

// The function of that name, or null where the module or the function is missing.
template <typename Function>
Function Found(HMODULE module, const char* name) {
  // The cast from FARPROC is the one way to a function's own type.
  return module == nullptr ? nullptr
                           : reinterpret_cast<Function>(
                                 reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
