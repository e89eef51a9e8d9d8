// Reads the raw values the report rests on, straight from Windows and with no
// code of the program's: the version records, the two metrics, the WOW64
// query, and the registry places the report may consult. One "name=value"
// line each.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

void PrintText(const char* name, const char* text, std::size_t length) {
  std::printf("%s=", name);
  std::fwrite(text, 1, length, stdout);
  std::printf("\n");
}

void ProbeRegistry() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    BYTE data[256] = {};
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(key, "ProductType", nullptr, &type, data, &size) == ERROR_SUCCESS) {
      std::printf("reg.ProductType.type=%lu\n", type);
      std::printf("reg.ProductType.size=%lu\n", size);
      PrintText("reg.ProductType.data", reinterpret_cast<const char*>(data), size);
    }
    RegCloseKey(key);
  }
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    std::printf("reg.Q246009=1\n");
    RegCloseKey(key);
  }
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // the texts pass byte for byte
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  OSVERSIONINFOA basic = {};
  basic.dwOSVersionInfoSize = sizeof basic;
  if (GetVersionExA(&basic)) {
    std::printf("platform=%lu\nmajor=%lu\nminor=%lu\nbuild=%lu\n", basic.dwPlatformId,
                basic.dwMajorVersion, basic.dwMinorVersion, basic.dwBuildNumber);
    std::size_t length = 0;
    while (length < sizeof basic.szCSDVersion && basic.szCSDVersion[length] != '\0') ++length;
    PrintText("csd", basic.szCSDVersion, length);
  }
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof ex;
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
    std::printf("ex.spMajor=%u\nex.spMinor=%u\nex.suite=%u\nex.productType=%u\n",
                ex.wServicePackMajor, ex.wServicePackMinor, ex.wSuiteMask, ex.wProductType);
  }
#pragma GCC diagnostic pop
  std::printf("tablet=%d\nmediaCenter=%d\n", GetSystemMetrics(SM_TABLETPC),
              GetSystemMetrics(SM_MEDIACENTER));
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process")));
  if (isWow64Process) {
    BOOL wow64 = FALSE;
    // Called before the answer is read: arguments have no order of evaluation.
    const int called = isWow64Process(GetCurrentProcess(), &wow64) ? 1 : 0;
    std::printf("wow64.call=%d\nwow64=%d\n", called, wow64 ? 1 : 0);
  }
  ProbeRegistry();
  return 0;
}
