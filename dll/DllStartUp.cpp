// The DLL's own start-up, beside MinGW's. Windows XP and earlier give a DLL
// that LoadLibrary loads late no thread-local storage of its own, so this DLL
// must have no TLS directory. MinGW's start-up calls the TLS initialiser
// through __dyn_tls_init_callback when it is set; defining it here, unset,
// keeps the run-time's TLS support, and with it the directory, out. The
// thread-exit work that its TLS callback did (the destructors of the keys of
// TlsAlloc, which the C++ run-time frees per-thread memory with) is then
// done here, in DllMain.
#include <windows.h>

extern "C" {

extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback;
const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;

// MinGW's run-time: runs the key destructors of the exiting thread, and at the process's
// detach frees its own list.
WINBOOL __mingw_TLScallback(HANDLE module, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_THREAD_DETACH || reason == DLL_PROCESS_DETACH) {
    __mingw_TLScallback(module, reason, reserved);
  }
  return TRUE;
}

}  // extern "C"
