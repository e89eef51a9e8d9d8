/* dllcheck: asks zorvik-osinfo.dll every question, as a C program of any
   compiler does, and prints the answers for the version matrix to hold
   against osinfo --json. Built three ways from this one source: linked with
   the MinGW import library; loading the DLL with LoadLibrary (DLLCHECK_LATE);
   and for Microsoft's ABI, by clang and lld-link without Microsoft's headers
   or C run-time (DLLCHECK_NO_CRT). So it declares the few kernel32 functions
   it calls itself, and needs no C library.

   Output: the DLL's JSON, a line "--", then one line per answer (of the
   failing questions, their number). It checks itself that eight threads
   asking at once are told the same JSON, that the buffer rule holds as a
   caller meets it, and that the DLL's version is the header's and the one in
   its version resource; it exits with 1 when one does not hold. Built against
   the 1.2.0 header too (include-1.2.0/, DLLCHECK_OLD_HEADER), it asks only what
   that header names, as a program of that version does, and the DLL must be
   no older than that header. */
#include <zorvik/osinfo.h>

#if defined(_WIN64)
#define KERNEL32
#else
#define KERNEL32 __stdcall
#endif

typedef void* Handle;
__extension__ typedef __SIZE_TYPE__ Size; /* unsigned long long on 64-bit Windows: not C89 */
typedef void(KERNEL32* AnyFunction)(void);
typedef unsigned long(KERNEL32* ThreadStart)(void*);

__declspec(dllimport) Handle KERNEL32 GetStdHandle(unsigned long which);
__declspec(dllimport) int KERNEL32 WriteFile(Handle file, const void* data, unsigned long size,
                                             unsigned long* written, void* overlapped);
__declspec(dllimport) void KERNEL32 ExitProcess(unsigned int status);
__declspec(dllimport) Handle KERNEL32
    CreateThread(void* security, Size stackSize, ThreadStart start, void* argument,
                 unsigned long flags, unsigned long* id);
__declspec(dllimport) unsigned long KERNEL32
    WaitForSingleObject(Handle object, unsigned long milliseconds);
__declspec(dllimport) int KERNEL32 CloseHandle(Handle object);
__declspec(dllimport) Handle KERNEL32 GetModuleHandleA(const char* name);
__declspec(dllimport) Handle KERNEL32
    FindResourceA(Handle module, const char* name, const char* type);
__declspec(dllimport) Handle KERNEL32 LoadResource(Handle module, Handle resource);
__declspec(dllimport) void* KERNEL32 LockResource(Handle data);
__declspec(dllimport) unsigned long KERNEL32 SizeofResource(Handle module, Handle resource);
#ifdef DLLCHECK_LATE
__declspec(dllimport) Handle KERNEL32 LoadLibraryA(const char* name);
__declspec(dllimport) AnyFunction KERNEL32 GetProcAddress(Handle module, const char* name);
#endif

/* The last support text that the header names. */
#if defined ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES
#define LAST_SUPPORT_TEXT ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES
#elif defined ZORVIK_SUPPORT_REASON
#define LAST_SUPPORT_TEXT ZORVIK_SUPPORT_REASON
#else
#define LAST_SUPPORT_TEXT ZORVIK_SUPPORT_TABLE_DATE
#endif

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define INFINITE_WAIT 0xFFFFFFFFul
#define THREADS 8
#define JSON_SIZE 32768

/* The DLL's functions, bound at link time or found by name. */
static struct {
  int(ZORVIK_WINAPI* DllVersion)(void);
  int(ZORVIK_WINAPI* Json)(char*, int);
  int(ZORVIK_WINAPI* Name)(char*, int);
  int(ZORVIK_WINAPI* Errors)(char*, int);
  void(ZORVIK_WINAPI* Version)(int*, int*, int*, int*);
  int(ZORVIK_WINAPI* Release)(void);
  int(ZORVIK_WINAPI* ReleaseName)(int, char*, int);
  int(ZORVIK_WINAPI* FeatureUpdate)(char*, int);
  int(ZORVIK_WINAPI* Edition)(char*, int);
  int(ZORVIK_WINAPI* ProcessArchitecture)(void);
  int(ZORVIK_WINAPI* NativeArchitecture)(void);
  int(ZORVIK_WINAPI* ArchitectureName)(int, char*, int);
  int(ZORVIK_WINAPI* Wow64)(void);
  int(ZORVIK_WINAPI* Server)(void);
  int(ZORVIK_WINAPI* Wine)(int, char*, int);
  int(ZORVIK_WINAPI* CompatibilityLayer)(int*, int*, int*, int*);
  int(ZORVIK_WINAPI* CompatibilityLayerText)(int, char*, int);
  int(ZORVIK_WINAPI* Prometheus)(char*, int);
  int(ZORVIK_WINAPI* Support)(int*, int*);
  int(ZORVIK_WINAPI* SupportText)(int, char*, int);
#ifdef ZORVIK_RESTART_FILE_RENAMES
  int(ZORVIK_WINAPI* RestartPending)(int*);
#endif
#ifdef ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES
  int(ZORVIK_WINAPI* SecureBoot)(int, unsigned int*);
  int(ZORVIK_WINAPI* SecureBootStatus)(char*, int);
#endif
} dll;

static int failures = 0;

static int Length(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

static void Print(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (unsigned long)Length(text), &written, 0);
}

static void PrintDigits(unsigned long magnitude, int negative) {
  char digits[24];
  int at = 23;
  digits[at] = '\0';
  do {
    digits[--at] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  Print(digits + at);
}

static void PrintNumber(long value) {
  PrintDigits(value < 0 ? 0ul - (unsigned long)value : (unsigned long)value, value < 0);
}

static void Fail(const char* what) {
  Print("FAILED: ");
  Print(what);
  Print("\n");
  ++failures;
}

static int Same(const char* a, const char* b) {
  int i = 0;
  while (a[i] != '\0' && a[i] == b[i]) ++i;
  return a[i] == b[i];
}

/* Prints "label text\n" for a text answer of the buffer rule. */
static char text[4096];
static void PrintText(const char* label, int length) {
  Print(label);
  Print(" ");
  if (length < 0 || length >= (int)sizeof text) {
    Fail(label);
    return;
  }
  Print(text);
  Print("\n");
}

/* Prints "errors N\n", the number of messages (each ends with a newline). */
static void PrintErrorCount(int length) {
  int i, count = 0;
  if (length < 0 || length >= (int)sizeof text) {
    Fail("errors");
    return;
  }
  for (i = 0; i < length; ++i) count += text[i] == '\n';
  Print("errors ");
  PrintNumber(count);
  Print("\n");
}

static int Bind(void) {
#ifdef DLLCHECK_LATE
#define FIND(member, name)                                           \
  dll.member = (__typeof__(dll.member))GetProcAddress(module, name); \
  if (dll.member == 0) {                                             \
    Fail("GetProcAddress " name);                                    \
    return 0;                                                        \
  }
  Handle module = LoadLibraryA("zorvik-osinfo.dll");
  if (module == 0) {
    Fail("LoadLibrary zorvik-osinfo.dll");
    return 0;
  }
  FIND(DllVersion, "ZorvikOSInfoDllVersion")
  FIND(Json, "ZorvikOSInfoJson")
  FIND(Name, "ZorvikOSInfoName")
  FIND(Errors, "ZorvikOSInfoErrors")
  FIND(Version, "ZorvikOSInfoVersion")
  FIND(Release, "ZorvikOSInfoRelease")
  FIND(ReleaseName, "ZorvikOSInfoReleaseName")
  FIND(FeatureUpdate, "ZorvikOSInfoFeatureUpdate")
  FIND(Edition, "ZorvikOSInfoEdition")
  FIND(ProcessArchitecture, "ZorvikOSInfoProcessArchitecture")
  FIND(NativeArchitecture, "ZorvikOSInfoNativeArchitecture")
  FIND(ArchitectureName, "ZorvikOSInfoArchitectureName")
  FIND(Wow64, "ZorvikOSInfoWow64")
  FIND(Server, "ZorvikOSInfoServer")
  FIND(Wine, "ZorvikOSInfoWine")
  FIND(CompatibilityLayer, "ZorvikOSInfoCompatibilityLayer")
  FIND(CompatibilityLayerText, "ZorvikOSInfoCompatibilityLayerText")
  FIND(Prometheus, "ZorvikOSInfoPrometheus")
  FIND(Support, "ZorvikOSInfoSupport")
  FIND(SupportText, "ZorvikOSInfoSupportText")
#ifdef ZORVIK_RESTART_FILE_RENAMES
  FIND(RestartPending, "ZorvikOSInfoRestartPending")
#endif
#ifdef ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES
  FIND(SecureBoot, "ZorvikOSInfoSecureBoot")
  FIND(SecureBootStatus, "ZorvikOSInfoSecureBootStatus")
#endif
#else
  dll.DllVersion = ZorvikOSInfoDllVersion;
  dll.Json = ZorvikOSInfoJson;
  dll.Name = ZorvikOSInfoName;
  dll.Errors = ZorvikOSInfoErrors;
  dll.Version = ZorvikOSInfoVersion;
  dll.Release = ZorvikOSInfoRelease;
  dll.ReleaseName = ZorvikOSInfoReleaseName;
  dll.FeatureUpdate = ZorvikOSInfoFeatureUpdate;
  dll.Edition = ZorvikOSInfoEdition;
  dll.ProcessArchitecture = ZorvikOSInfoProcessArchitecture;
  dll.NativeArchitecture = ZorvikOSInfoNativeArchitecture;
  dll.ArchitectureName = ZorvikOSInfoArchitectureName;
  dll.Wow64 = ZorvikOSInfoWow64;
  dll.Server = ZorvikOSInfoServer;
  dll.Wine = ZorvikOSInfoWine;
  dll.CompatibilityLayer = ZorvikOSInfoCompatibilityLayer;
  dll.CompatibilityLayerText = ZorvikOSInfoCompatibilityLayerText;
  dll.Prometheus = ZorvikOSInfoPrometheus;
  dll.Support = ZorvikOSInfoSupport;
  dll.SupportText = ZorvikOSInfoSupportText;
#ifdef ZORVIK_RESTART_FILE_RENAMES
  dll.RestartPending = ZorvikOSInfoRestartPending;
#endif
#ifdef ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES
  dll.SecureBoot = ZorvikOSInfoSecureBoot;
  dll.SecureBootStatus = ZorvikOSInfoSecureBootStatus;
#endif
#endif
  return 1;
}

/* Prints "prometheus.windowsInfo " and the zorvik_windows_info line of the Prometheus text. */
static char metrics[JSON_SIZE];
static void PrintWindowsInfo(void) {
  const char* line = metrics;
  const char* name = "zorvik_windows_info{";
  int i, length = dll.Prometheus(metrics, JSON_SIZE);
  if (length < 0 || length >= JSON_SIZE) {
    Fail("the Prometheus text");
    return;
  }
  for (i = 0; i < length; ++i) {
    int k = 0;
    while (name[k] != '\0' && line[k] == name[k]) ++k;
    if (name[k] == '\0') {
      for (k = 0; line[k] != '\n'; ++k) {
      }
      Print("prometheus.windowsInfo ");
      metrics[line - metrics + k + 1] = '\0';
      Print(line);
      return;
    }
    while (metrics[i] != '\n') ++i;
    line = metrics + i + 1;
  }
  Fail("no zorvik_windows_info in the Prometheus text");
}

/* What each thread was told. */
static char told[THREADS][JSON_SIZE];
static int toldLength[THREADS];

static unsigned long KERNEL32 AskJson(void* argument) {
  int i = *(int*)argument;
  toldLength[i] = dll.Json(told[i], JSON_SIZE);
  return 0;
}

static void CheckThreads(const char* json, int length) {
  Handle threads[THREADS];
  int numbers[THREADS];
  int i;
  for (i = 0; i < THREADS; ++i) {
    numbers[i] = i;
    threads[i] = CreateThread(0, 0, AskJson, &numbers[i], 0, 0);
    if (threads[i] == 0) Fail("CreateThread");
  }
  for (i = 0; i < THREADS; ++i) {
    if (threads[i] == 0) continue;
    WaitForSingleObject(threads[i], INFINITE_WAIT);
    CloseHandle(threads[i]);
    if (toldLength[i] != length || !Same(told[i], json)) Fail("a thread was told other JSON");
  }
  Print("threads ");
  PrintNumber(THREADS);
  Print(" same\n");
}

/* The buffer rule as a caller meets it: asked with the length, nothing is written; with one
   byte more, the text and its NUL, and nothing beyond. */
static char guarded[JSON_SIZE + 2];
static void CheckBufferRule(const char* json, int length) {
  int i;
  for (i = 0; i < length + 2; ++i) guarded[i] = '#';
  if (dll.Json(0, 0) != length || dll.Json(guarded, 0) != length ||
      dll.Json(guarded, length) != length)
    Fail("the length asked three ways");
  for (i = 0; i < length + 2; ++i)
    if (guarded[i] != '#') {
      Fail("written into a buffer too small");
      break;
    }
  if (dll.Json(guarded, length + 1) != length || !Same(guarded, json) || guarded[length + 1] != '#')
    Fail("not the text, its NUL and nothing more in a buffer one byte larger");
}

/* The version resource's FILEVERSION (VS_FIXEDFILEINFO), as (major << 16) | (minor << 8) |
   patch. */
static long ResourceVersion(void) {
  Handle module = GetModuleHandleA("zorvik-osinfo.dll");
  Handle found = module ? FindResourceA(module, (const char*)1, (const char*)16) : 0;
  const unsigned char* data =
      found ? (const unsigned char*)LockResource(LoadResource(module, found)) : 0;
  unsigned long size = found ? SizeofResource(module, found) : 0;
  unsigned long at;
  for (at = 0; data != 0 && at + 16 <= size; at += 4) {
    /* The signature 0xFEEF04BD, then the structure version, then FILEVERSION. */
    if (data[at] == 0xBD && data[at + 1] == 0x04 && data[at + 2] == 0xEF && data[at + 3] == 0xFE) {
      long major = data[at + 10] | data[at + 11] << 8, minor = data[at + 8] | data[at + 9] << 8;
      long patch = data[at + 14] | data[at + 15] << 8;
      return major << 16 | minor << 8 | patch;
    }
  }
  return -1;
}

static char json[JSON_SIZE];

static int Run(void) {
  int length, major = -1, minor = -1, build = -1, ubr = -1, release, architecture;
  if (!Bind()) return 1;
  length = dll.Json(json, JSON_SIZE);
  if (length < 0 || length >= JSON_SIZE) {
    Fail("the JSON");
    return 1;
  }
  Print(json);
  Print("--\n");
  PrintText("name", dll.Name(text, sizeof text));
  PrintErrorCount(dll.Errors(text, sizeof text));
  dll.Version(&major, &minor, &build, &ubr);
  Print("version ");
  PrintNumber(major);
  Print(".");
  PrintNumber(minor);
  Print(".");
  PrintNumber(build);
  Print("\nubr ");
  PrintNumber(ubr);
  Print("\n");
  release = dll.Release();
  PrintText("release", dll.ReleaseName(release, text, sizeof text));
  PrintText("featureUpdate", dll.FeatureUpdate(text, sizeof text));
  PrintText("edition", dll.Edition(text, sizeof text));
  architecture = dll.ProcessArchitecture();
  PrintText("processArchitecture", dll.ArchitectureName(architecture, text, sizeof text));
  architecture = dll.NativeArchitecture();
  PrintText("nativeArchitecture", dll.ArchitectureName(architecture, text, sizeof text));
  Print("wow64 ");
  PrintNumber(dll.Wow64());
  Print("\nserver ");
  PrintNumber(dll.Server());
  Print("\n");
  PrintText("wine.version", dll.Wine(ZORVIK_WINE_VERSION, text, sizeof text));
  PrintText("wine.buildId", dll.Wine(ZORVIK_WINE_BUILD_ID, text, sizeof text));
  PrintText("wine.hostSystem", dll.Wine(ZORVIK_WINE_HOST_SYSTEM, text, sizeof text));
  PrintText("wine.hostRelease", dll.Wine(ZORVIK_WINE_HOST_RELEASE, text, sizeof text));
  /* "compatibilityLayer 1 5.1.2600": the answer and the told version; then the told release. */
  Print("compatibilityLayer ");
  PrintNumber(dll.CompatibilityLayer(&major, &minor, &build, &release));
  Print(" ");
  PrintNumber(major);
  Print(".");
  PrintNumber(minor);
  Print(".");
  PrintNumber(build);
  Print("\n");
  PrintText("compatibilityLayer.release", dll.ReleaseName(release, text, sizeof text));
  PrintText("layer.version", dll.CompatibilityLayerText(ZORVIK_LAYER_VERSION, text, sizeof text));
  PrintText("layer.release", dll.CompatibilityLayerText(ZORVIK_LAYER_RELEASE, text, sizeof text));
  PrintText("layer.servicePack",
            dll.CompatibilityLayerText(ZORVIK_LAYER_SERVICE_PACK, text, sizeof text));
  PrintText("layer.layers", dll.CompatibilityLayerText(ZORVIK_LAYER_NAMES, text, sizeof text));
  /* "support 2 20251014 20281010": the state and the two dates as numbers; then the texts. */
  Print("support ");
  PrintNumber(dll.Support(&major, &minor));
  Print(" ");
  PrintNumber(major);
  Print(" ");
  PrintNumber(minor);
  Print("\n");
  PrintText("support.state", dll.SupportText(ZORVIK_SUPPORT_STATE, text, sizeof text));
  PrintText("support.channel", dll.SupportText(ZORVIK_SUPPORT_CHANNEL, text, sizeof text));
  PrintText("support.securityUpdatesEnd",
            dll.SupportText(ZORVIK_SUPPORT_SECURITY_UPDATES_END, text, sizeof text));
  PrintText("support.extendedSecurityUpdatesEnd",
            dll.SupportText(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES_END, text, sizeof text));
  PrintText("support.tableDate", dll.SupportText(ZORVIK_SUPPORT_TABLE_DATE, text, sizeof text));
#ifdef ZORVIK_SUPPORT_REASON
  PrintText("support.reason", dll.SupportText(ZORVIK_SUPPORT_REASON, text, sizeof text));
#endif
#ifdef ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES
  PrintText("support.extendedSecurityUpdates",
            dll.SupportText(ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES, text, sizeof text));
#endif
#ifdef ZORVIK_RESTART_FILE_RENAMES
  /* "restart 1 7": the bits pending, then the bits this Windows keeps. */
  Print("restart ");
  PrintNumber(dll.RestartPending(&major));
  Print(" ");
  PrintNumber(major);
  Print("\n");
#endif
#ifdef ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES
  /* "secureBoot 1 2 1 1 0 0 1 0 1 22852": for each value, whether it is kept, then the value. */
  Print("secureBoot");
  for (major = ZORVIK_SECURE_BOOT_FIRMWARE_TYPE; major <= ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES;
       ++major) {
    unsigned int value = 7;
    Print(" ");
    PrintNumber(dll.SecureBoot(major, &value));
    Print(" ");
    PrintDigits(value, 0);
  }
  Print("\n");
  if (dll.SecureBoot(ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES + 1, 0) != -1)
    Fail("a Secure Boot value it does not know is told");
  PrintText("secureBoot.status", dll.SecureBootStatus(text, sizeof text));
#endif
  PrintWindowsInfo();
  Print("dllVersion ");
  PrintNumber(dll.DllVersion());
  Print("\n");
#ifdef DLLCHECK_OLD_HEADER
  if (dll.DllVersion() < ZORVIK_OSINFO_VERSION) Fail("the DLL is older than the header");
#else
  if (dll.DllVersion() != ZORVIK_OSINFO_VERSION) Fail("the DLL's version is not the header's");
#endif
  if (ResourceVersion() != dll.DllVersion()) Fail("the version resource is not the DLL's version");
  if (dll.ReleaseName(ZORVIK_RELEASE_WINSERVER_SEMIANNUAL + 1, 0, 0) != -1 ||
      dll.ArchitectureName(-1, 0, 0) != -1)
    Fail("a number it does not know is named");
  /* A newer DLL may know more of them than this header names. */
  if (dll.DllVersion() == ZORVIK_OSINFO_VERSION &&
      dll.SupportText(LAST_SUPPORT_TEXT + 1, 0, 0) != -1)
    Fail("a support text it does not know is named");
  CheckBufferRule(json, length);
  CheckThreads(json, length);
  return failures == 0 ? 0 : 1;
}

#ifdef DLLCHECK_NO_CRT
void Start(void) { ExitProcess((unsigned int)Run()); }
#else
int main(void) { return Run(); }
#endif
