/* The package's Node-API addon: hands JavaScript the JSON and the messages of
   zorvik-osinfo.dll, which it loads from its own folder by full path (never
   through the search path). The Node-API functions are found in the process
   that loads it (node.exe, or an Electron app's own executable, which exports
   them too) rather than imported from "node.exe" by name, so that it works
   under any executable's name. */
#define NAPI_VERSION 8
#include <node_api.h>
#include <windows.h>

#include <zorvik/osinfo.h>

static __typeof__(napi_create_function)* create_function;
static __typeof__(napi_create_string_utf8)* create_string;
static __typeof__(napi_set_named_property)* set_property;
static __typeof__(napi_throw_error)* throw_error;
static __typeof__(ZorvikOSInfoJson)* dll_json;
static __typeof__(ZorvikOSInfoErrors)* dll_errors;

typedef int(ZORVIK_WINAPI* TextFunction)(char*, int);

/* A Node-API function of the running process, or NULL. */
static FARPROC NodeFunction(const char* name) {
  static const char* const hosts[] = {NULL, "node.dll", "libnode.dll"};
  unsigned i;
  for (i = 0; i < sizeof hosts / sizeof hosts[0]; ++i) {
    HMODULE host = GetModuleHandleA(hosts[i]);
    FARPROC found = host != NULL ? GetProcAddress(host, name) : NULL;
    if (found != NULL) return found;
  }
  return NULL;
}

/* A JavaScript string of a text of the DLL's, asked by its buffer rule; NULL with an Error
   thrown when there is none. */
static napi_value Text(napi_env env, TextFunction function) {
  napi_value result = NULL;
  int length = function(NULL, 0);
  char* buffer = length >= 0 ? HeapAlloc(GetProcessHeap(), 0, (SIZE_T)length + 1) : NULL;
  if (buffer != NULL && function(buffer, length + 1) == length) {
    create_string(env, buffer, (size_t)length, &result);
  } else {
    throw_error(env, "ZORVIK_OSINFO_FAILED", "zorvik-osinfo: no answer (out of memory)");
  }
  if (buffer != NULL) HeapFree(GetProcessHeap(), 0, buffer);
  return result;
}

static napi_value Json(napi_env env, napi_callback_info info) {
  (void)info;
  return Text(env, dll_json);
}

static napi_value Errors(napi_env env, napi_callback_info info) {
  (void)info;
  return Text(env, dll_errors);
}

/* Loads zorvik-osinfo.dll from this addon's folder; 0 when it cannot. */
static int LoadDll(void) {
  WCHAR path[MAX_PATH + 32];
  HMODULE self = NULL, dll;
  DWORD length;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          (LPCWSTR)(void*)LoadDll, &self))
    return 0;
  length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') --length;
  lstrcpyW(path + length, L"zorvik-osinfo.dll");
  dll = LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll == NULL) return 0;
  dll_json = (__typeof__(dll_json))(void (*)(void))GetProcAddress(dll, "ZorvikOSInfoJson");
  dll_errors = (__typeof__(dll_errors))(void (*)(void))GetProcAddress(dll, "ZorvikOSInfoErrors");
  return dll_json != NULL && dll_errors != NULL;
}

NAPI_MODULE_INIT() {
  napi_value function;
  create_function =
      (__typeof__(create_function))(void (*)(void))NodeFunction("napi_create_function");
  create_string =
      (__typeof__(create_string))(void (*)(void))NodeFunction("napi_create_string_utf8");
  set_property = (__typeof__(set_property))(void (*)(void))NodeFunction("napi_set_named_property");
  throw_error = (__typeof__(throw_error))(void (*)(void))NodeFunction("napi_throw_error");
  if (create_function == NULL || create_string == NULL || set_property == NULL ||
      throw_error == NULL)
    return NULL; /* not a Node-API host: Node reports the module as failing */
  if (!LoadDll()) {
    throw_error(env, "ZORVIK_OSINFO_NO_DLL",
                "zorvik-osinfo: zorvik-osinfo.dll beside the addon cannot be loaded");
    return NULL;
  }
  if (create_function(env, "json", NAPI_AUTO_LENGTH, Json, NULL, &function) != napi_ok ||
      set_property(env, exports, "json", function) != napi_ok ||
      create_function(env, "errors", NAPI_AUTO_LENGTH, Errors, NULL, &function) != napi_ok ||
      set_property(env, exports, "errors", function) != napi_ok)
    return NULL;
  return exports;
}
