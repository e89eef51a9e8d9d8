// The real side of osinfo's task seam. ole32 and oleaut32 are loaded only when a task is
// registered or deleted, so that osinfo's imports stay those of Windows 95.
#include <windows.h>

#include <mstask.h>
#include <taskschd.h>

#include <string>

#include "Found.h"
#include "TaskApi.h"

namespace taskapi {
namespace {

// The TaskScheduler class of taskschd.h, here so that no GUID library is linked.
constexpr CLSID kTaskScheduler = {
    0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};
constexpr IID kTaskService = {
    0x2faba4c7, 0x4da9, 0x4013, {0x96, 0x97, 0x20, 0xcc, 0x3f, 0xd4, 0x0f, 0x85}};
// Task Scheduler 1.0's classes and interfaces, of mstask.h, and IPersistFile.
constexpr CLSID kCTaskScheduler = {
    0x148bd52a, 0xa2ab, 0x11ce, {0xb1, 0x1f, 0x00, 0xaa, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kITaskScheduler = {
    0x148bd527, 0xa2ab, 0x11ce, {0xb1, 0x1f, 0x00, 0xaa, 0x00, 0x53, 0x05, 0x03}};
constexpr CLSID kCTask = {
    0x148bd520, 0xa2ab, 0x11ce, {0xb1, 0x1f, 0x00, 0xaa, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kITask = {
    0x148bd524, 0xa2ab, 0x11ce, {0xb1, 0x1f, 0x00, 0xaa, 0x00, 0x53, 0x05, 0x03}};
constexpr IID kIPersistFile = {
    0x0000010b, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using CoInitializeFn = HRESULT(WINAPI*)(LPVOID);
using CoUninitializeFn = void(WINAPI*)();
using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
using SysAllocStringLenFn = BSTR(WINAPI*)(const OLECHAR*, UINT);
using SysFreeStringFn = void(WINAPI*)(BSTR);

template <typename Interface>
void Release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// One session with the root folder of this machine's Task Scheduler.
class Session {
 public:
  Session()
      : ole32_(LoadLibraryA("ole32.dll")),
        oleaut32_(LoadLibraryA("oleaut32.dll")),
        initialize_(Found<CoInitializeFn>(ole32_, "CoInitialize")),
        uninitialize_(Found<CoUninitializeFn>(ole32_, "CoUninitialize")),
        create_(Found<CoCreateInstanceFn>(ole32_, "CoCreateInstance")),
        alloc_(Found<SysAllocStringLenFn>(oleaut32_, "SysAllocStringLen")),
        free_(Found<SysFreeStringFn>(oleaut32_, "SysFreeString")) {}
  ~Session() {
    Release(folder_);
    Release(service_);
    if (initialized_) uninitialize_();
    if (oleaut32_ != nullptr) FreeLibrary(oleaut32_);
    if (ole32_ != nullptr) FreeLibrary(ole32_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The root folder, or the HRESULT of the call that failed.
  HRESULT Open() {
    if (!initialize_ || !uninitialize_ || !create_ || !alloc_ || !free_) return kNoTaskScheduler2;
    HRESULT result = initialize_(nullptr);
    if (FAILED(result)) return result;
    initialized_ = true;
    result = create_(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kTaskService,
                     reinterpret_cast<void**>(&service_));
    if (FAILED(result)) return result;
    VARIANT none;
    none.vt = VT_EMPTY;
    result = service_->Connect(none, none, none, none);
    if (FAILED(result)) return result;
    BSTR root = String("\\");
    result = service_->GetFolder(root, &folder_);
    free_(root);
    return result;
  }

  HRESULT Register(const char* name, const char* xml) {
    BSTR path = String(name);
    BSTR definition = String(xml);
    BSTR system = String("SYSTEM");
    VARIANT user;
    user.vt = VT_BSTR;
    user.bstrVal = system;
    VARIANT none;
    none.vt = VT_EMPTY;
    IRegisteredTask* task = nullptr;
    const HRESULT result = folder_->RegisterTask(path, definition, TASK_CREATE_OR_UPDATE, user,
                                                 none, TASK_LOGON_SERVICE_ACCOUNT, none, &task);
    Release(task);
    free_(system);
    free_(definition);
    free_(path);
    return result;
  }

  HRESULT Delete(const char* name) {
    BSTR path = String(name);
    const HRESULT result = folder_->DeleteTask(path, 0);
    free_(path);
    return result;
  }

 private:
  // text, of the ANSI code page, as a BSTR; null when it cannot be made, which the Task
  // Scheduler refuses as E_INVALIDARG or E_POINTER.
  BSTR String(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 0) return nullptr;
    BSTR wide = alloc_(nullptr, static_cast<UINT>(size - 1));
    if (wide != nullptr) MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size);
    return wide;
  }

  HMODULE ole32_;
  HMODULE oleaut32_;
  CoInitializeFn initialize_;
  CoUninitializeFn uninitialize_;
  CoCreateInstanceFn create_;
  SysAllocStringLenFn alloc_;
  SysFreeStringFn free_;
  bool initialized_ = false;
  ITaskService* service_ = nullptr;
  ITaskFolder* folder_ = nullptr;
};

// Text of the ANSI code page as UTF-16, for Task Scheduler 1.0's calls.
std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

// One session with this machine's Task Scheduler 1.0.
class JobSession {
 public:
  JobSession()
      : ole32_(LoadLibraryA("ole32.dll")),
        initialize_(Found<CoInitializeFn>(ole32_, "CoInitialize")),
        uninitialize_(Found<CoUninitializeFn>(ole32_, "CoUninitialize")),
        create_(Found<CoCreateInstanceFn>(ole32_, "CoCreateInstance")) {}
  ~JobSession() {
    Release(scheduler_);
    if (initialized_) uninitialize_();
    if (ole32_ != nullptr) FreeLibrary(ole32_);
  }
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  // The scheduler, or the HRESULT of the call that failed.
  HRESULT Open() {
    if (!initialize_ || !uninitialize_ || !create_) return kNoTaskScheduler2;
    HRESULT result = initialize_(nullptr);
    if (FAILED(result)) return result;
    initialized_ = true;
    return create_(kCTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kITaskScheduler,
                   reinterpret_cast<void**>(&scheduler_));
  }

  HRESULT Delete(const char* name) { return scheduler_->Delete(Wide(name).c_str()); }

  HRESULT Register(const char* name, const char* program, const char* parameters,
                   const char* comment, WORD minutes, const Start& start) {
    scheduler_->Delete(Wide(name).c_str());  // replaced, as Task Scheduler 2.0 replaces it
    ITask* task = nullptr;
    HRESULT result = scheduler_->NewWorkItem(Wide(name).c_str(), kCTask, kITask,
                                             reinterpret_cast<IUnknown**>(&task));
    if (SUCCEEDED(result)) result = task->SetApplicationName(Wide(program).c_str());
    if (SUCCEEDED(result)) result = task->SetParameters(Wide(parameters).c_str());
    if (SUCCEEDED(result)) result = task->SetComment(Wide(comment).c_str());
    if (SUCCEEDED(result)) {
      result = task->SetAccountInformation(L"", nullptr);
      // 95, 98 and Me have no accounts: their tasks run as whoever is logged on.
      if (result == E_NOTIMPL) result = S_OK;
    }
    if (SUCCEEDED(result)) result = task->SetFlags(0);
    if (SUCCEEDED(result)) result = task->SetMaxRunTime(10 * 60 * 1000);
    ITaskTrigger* trigger = nullptr;
    WORD index = 0;
    if (SUCCEEDED(result)) result = task->CreateTrigger(&index, &trigger);
    if (SUCCEEDED(result)) {
      TASK_TRIGGER when = {};
      when.cbTriggerSize = sizeof when;
      when.wBeginYear = start.year;
      when.wBeginMonth = start.month;
      when.wBeginDay = start.day;
      when.wStartHour = start.hour;
      when.wStartMinute = start.minute;
      when.TriggerType = TASK_TIME_TRIGGER_DAILY;
      when.Type.Daily.DaysInterval = 1;
      if (minutes < 1440) {
        when.MinutesDuration = 1440;
        when.MinutesInterval = minutes;
      }
      result = trigger->SetTrigger(&when);
    }
    Release(trigger);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(result)) {
      result = task->QueryInterface(kIPersistFile, reinterpret_cast<void**>(&file));
    }
    if (SUCCEEDED(result)) result = file->Save(nullptr, TRUE);
    Release(file);
    Release(task);
    return result;
  }

 private:
  HMODULE ole32_;
  CoInitializeFn initialize_;
  CoUninitializeFn uninitialize_;
  CoCreateInstanceFn create_;
  bool initialized_ = false;
  ITaskScheduler* scheduler_ = nullptr;
};

class RealApi final : public Api {
 public:
  std::int32_t RegisterTask(const char* name, const char* xml) override {
    Session session;
    const HRESULT opened = session.Open();
    return FAILED(opened) ? opened : session.Register(name, xml);
  }
  std::int32_t DeleteTask(const char* name) override {
    Session session;
    const HRESULT opened = session.Open();
    return FAILED(opened) ? opened : session.Delete(name);
  }
  std::int32_t RegisterJob(const char* name, const char* program, const char* parameters,
                           const char* comment, std::uint16_t minutes,
                           const Start& start) override {
    JobSession session;
    const HRESULT opened = session.Open();
    return FAILED(opened) ? opened
                          : session.Register(name, program, parameters, comment, minutes, start);
  }
  std::int32_t DeleteJob(const char* name) override {
    JobSession session;
    const HRESULT opened = session.Open();
    return FAILED(opened) ? opened : session.Delete(name);
  }
  std::string ProgramPath() override {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
  }
  std::string LocalTime() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[20];
    const unsigned fields[] = {now.wYear, now.wMonth,  now.wDay,
                               now.wHour, now.wMinute, now.wSecond};
    const char* separators = "--T::";
    char* at = text;
    for (int i = 0; i < 6; ++i) {
      const int width = i == 0 ? 4 : 2;
      for (int digit = width - 1; digit >= 0; --digit) {
        unsigned value = fields[i];
        for (int k = 0; k < digit; ++k) value /= 10;
        *at++ = static_cast<char>('0' + value % 10);
      }
      if (i < 5) *at++ = separators[i];
    }
    return std::string(text, static_cast<std::size_t>(at - text));
  }
};

RealApi real;

}  // namespace

Api& System() { return real; }

}  // namespace taskapi
