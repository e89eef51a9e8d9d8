// Reads the raw values the report and osinfo rest on, straight from Windows
// and with no code of the program's: the version records, the metrics, the
// WOW64 and architecture queries, the product info, and the registry places
// they may consult. One "name=value" line each.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace {

// Writes exactly the number of bytes given, not up to a NUL, so NUL bytes inside a registry value
// reach the output as stored. The caller must keep length within its buffer.
void PrintText(const char* name, const char* text, std::size_t length) {
  std::printf("%s=", name);
  std::fwrite(text, 1, length, stdout);
  std::printf("\n");
}

void ProbeRegistry() {
  HKEY key = nullptr;
  // A key or value that cannot be read prints no line, so an absent name in the output means the
  // query failed, not that the value was empty.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    BYTE data[256] = {};
    DWORD size = sizeof data - 1;
    // The size goes in as the room in data and comes back as the bytes stored. A value longer than
    // 255 bytes makes the call fail, and then none of the three lines is printed.
    if (RegQueryValueExA(key, "ProductType", nullptr, &type, data, &size) == ERROR_SUCCESS) {
      std::printf("reg.ProductType.type=%lu\n", type);
      std::printf("reg.ProductType.size=%lu\n", size);
      // For a string the stored size normally counts the closing NUL: "WinNT" gives size 6, and
      // the sixth byte printed is that NUL.
      PrintText("reg.ProductType.data", reinterpret_cast<const char*>(data), size);
    }
    RegCloseKey(key);
  }
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    // Here the key's existence is itself the answer, so no value is read from it.
    std::printf("reg.Q246009=1\n");
    RegCloseKey(key);
  }
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD ubr = 0;
    DWORD size = sizeof ubr;
    // The type is checked as well as the result, because a value of another type that fits in four
    // bytes would also be copied into ubr.
    if (RegQueryValueExA(key, "UBR", nullptr, &type, reinterpret_cast<BYTE*>(&ubr), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD) {
      std::printf("reg.UBR=%lu\n", ubr);
    }
    for (const char* name : {"DisplayVersion", "ReleaseId"}) {
      char data[256] = {};
      // The previous query overwrote size with its own value's length, so it is set anew for each
      // name. Holding back one byte of the zeroed buffer keeps data terminated for %s even when
      // the stored string has no NUL.
      size = sizeof data - 1;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        std::printf("reg.%s=%s\n", name, data);
      }
    }
    RegCloseKey(key);
  }
}

// Gives null when the module does not export the name, so callers test the result before calling.
// GetModuleHandleA finds only modules already loaded, as ntdll and kernel32 are in a Win32
// process.
template <typename Fn>
Fn Find(const char* module, const char* name) {
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(module), name)));
}

// These functions are looked up at run time rather than imported, so the program still starts on a
// Windows without them; the lines of a missing one are left out.
void ProbeLaterCalls() {
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  if (const auto rtlGetVersion = Find<RtlGetVersionFn>("ntdll", "RtlGetVersion")) {
    RTL_OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // This returns an NTSTATUS, where 0 means success, unlike the BOOL calls around it.
    if (rtlGetVersion(&info) == 0) {
      std::printf("rtl.platform=%lu\nrtl.major=%lu\nrtl.minor=%lu\nrtl.build=%lu\n",
                  info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    }
  }
  using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
  if (const auto getProductInfo = Find<GetProductInfoFn>("kernel32", "GetProductInfo")) {
    // Asked as the library asks: the true version, the record's service pack.
    OSVERSIONINFOEXA ex = {};
    // Windows tells the extended record from the basic one by this size, so it must be set before
    // the call.
    ex.dwOSVersionInfoSize = sizeof ex;
    RTL_OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    const auto rtlGetVersion = Find<RtlGetVersionFn>("ntdll", "RtlGetVersion");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Both records must be filled before the product is asked for. GetVersionExA can report an
    // older version to a program whose manifest does not name the running Windows, so only the
    // service pack is taken from it.
    if (rtlGetVersion && rtlGetVersion(&info) == 0 &&
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
#pragma GCC diagnostic pop
      DWORD product = 0;
      if (getProductInfo(info.dwMajorVersion, info.dwMinorVersion, ex.wServicePackMajor,
                         ex.wServicePackMinor, &product)) {
        std::printf("productInfo=%lu\n", product);
      }
    }
  }
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  if (const auto isWow64Process2 = Find<IsWow64Process2Fn>("kernel32", "IsWow64Process2")) {
    USHORT process = 0;
    USHORT native = 0;
    // A process machine of 0 means that the process does not run under WOW64.
    if (isWow64Process2(GetCurrentProcess(), &process, &native)) {
      std::printf("wow64.processMachine=%u\nwow64.nativeMachine=%u\n", process, native);
    }
  }
  using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
  if (const auto getNativeSystemInfo =
          Find<GetNativeSystemInfoFn>("kernel32", "GetNativeSystemInfo")) {
    SYSTEM_INFO info = {};
    // Returns nothing, so there is no failure to test. Under WOW64 it describes the real
    // processor, where GetSystemInfo would describe the emulated one.
    getNativeSystemInfo(&info);
    std::printf("nativeArchitecture=%u\n", info.wProcessorArchitecture);
  }
  std::printf("serverR2=%d\n", GetSystemMetrics(SM_SERVERR2));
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
    // Stops at the first NUL or at the array's end, so a text that fills the whole array is not
    // read past.
    std::size_t length = 0;
    while (length < sizeof basic.szCSDVersion && basic.szCSDVersion[length] != '\0') ++length;
    PrintText("csd", basic.szCSDVersion, length);
  }
  // Asked apart from the basic record, so a system that rejects the larger size still prints the
  // basic lines.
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
    // Two lines, because a failed query and a true answer of "no" would both leave wow64 at 0;
    // wow64.call tells them apart.
    std::printf("wow64.call=%d\nwow64=%d\n", called, wow64 ? 1 : 0);
  }
  ProbeRegistry();
  ProbeLaterCalls();
  return 0;
}
