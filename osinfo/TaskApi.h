// osinfo's seam to the Task Scheduler: the task it registers and deletes in the root folder of
// this machine's Task Scheduler 2.0 (Windows Vista on) or, on Windows 2000, XP and Server 2003,
// in Task Scheduler 1.0 (a .job in the Tasks folder), and the two facts the task is made from.
// The real side makes the COM calls each names; tests bind a scheduler in memory.
#pragma once

#include <cstdint>
#include <string>

namespace taskapi {

// S_OK.
constexpr std::int32_t kOk = 0;
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): there is no such task.
constexpr std::int32_t kNoSuchTask = static_cast<std::int32_t>(0x80070002u);
// REGDB_E_CLASSNOTREG: this Windows has no Task Scheduler 2.0, as before Windows Vista.
constexpr std::int32_t kNoTaskScheduler2 = static_cast<std::int32_t>(0x80040154u);

// A local time, as a Task Scheduler 1.0 trigger takes its start.
struct Start {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
};

class Api {
 public:
  virtual ~Api() = default;

  // ITaskFolder::RegisterTask in the root folder with TASK_CREATE_OR_UPDATE and
  // TASK_LOGON_SERVICE_ACCOUNT as SYSTEM, after CoInitialize, CoCreateInstance of the
  // TaskScheduler class, ITaskService::Connect to this machine and GetFolder("\"): the HRESULT
  // of the first of them that fails, else kOk.
  virtual std::int32_t RegisterTask(const char* name, const char* xml) = 0;
  // ITaskFolder::DeleteTask in the root folder, after the same: the HRESULT as above.
  virtual std::int32_t DeleteTask(const char* name) = 0;
  // Task Scheduler 1.0, after CoInitialize and CoCreateInstance of the CTaskScheduler class:
  // ITaskScheduler::Delete of a work item of that name, then NewWorkItem of a CTask; on it
  // SetApplicationName, SetParameters, SetComment, SetAccountInformation("", null: SYSTEM),
  // SetFlags(0), SetMaxRunTime of 10 minutes, and one trigger of CreateTrigger, daily from
  // start, every minutes for 24 hours (none for 1440); then IPersistFile::Save: the HRESULT of
  // the first of them that fails, else kOk.
  virtual std::int32_t RegisterJob(const char* name, const char* program, const char* parameters,
                                   const char* comment, std::uint16_t minutes,
                                   const Start& start) = 0;
  // ITaskScheduler::Delete, after the same: the HRESULT as above.
  virtual std::int32_t DeleteJob(const char* name) = 0;
  // GetModuleFileNameA of the program itself: its full path, "" when that fails.
  virtual std::string ProgramPath() = 0;
  // GetLocalTime, as the Task Scheduler writes a local time: "2026-12-17T20:38:05".
  virtual std::string LocalTime() = 0;
};

// The real calls; only in the Windows build.
Api& System();

}  // namespace taskapi
