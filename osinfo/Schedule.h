// osinfo --schedule and --unschedule: the Task Scheduler's task that runs osinfo --textfile DIR,
// or osinfo --push URL, as SYSTEM every so many minutes, so that a collector always finds the
// machine's metrics fresh.
#pragma once

#include <string>

#include "FileApi.h"
#include "TaskApi.h"

// The task's name, in the Task Scheduler's root folder.
constexpr const char* kTaskName = "Zorvik osinfo";

// How often the task runs when no MINUTES is given: every hour.
constexpr unsigned kDefaultMinutes = 60;

// argument as a Windows command line writes it, so that the C run-time's parsing of the line
// gives it back as it stands: quoted, with the backslashes before a quote doubled.
std::string QuoteArgument(const std::string& argument);

// Which Task Scheduler the task is in: 2.0 from Windows Vista on; 1.0 on Windows 2000, XP and
// Server 2003, and on 98 and Me where it is installed.
enum TScheduler : unsigned char { tsVersion2, tsVersion1 };

// The task in the Task Scheduler's XML (its 1.2 schema, Windows Vista on): program run as
// "program" arguments as SYSTEM, every minutes from start (a local time) on, one run at a time, on
// battery too, and stopped after 10 minutes.
std::string TaskXml(const std::string& program, const std::string& arguments, unsigned minutes,
                    const std::string& start);

// osinfo --schedule folder [minutes]: registers the task that runs --textfile folder, replacing
// one of that name. folder must be a full path (C:\... or \\server\share\...) and minutes, when
// given, a whole number from 1 to 1440. Returns 0, or 1 with complaint set and the Task Scheduler
// as it was.
int Schedule(taskapi::Api& tasks, fileapi::Api& files, const char* folder, const char* minutes,
             std::string& complaint, TScheduler scheduler = tsVersion2);

// osinfo --schedule --push url [minutes] [--credentials file]: the same for the task that runs
// --push url, which must be an address that --push takes, with --credentials file, a full path
// that ReadCredentials takes now: the task holds the file's path, never what it holds.
int SchedulePush(taskapi::Api& tasks, fileapi::Api& files, const char* url, const char* minutes,
                 std::string& complaint, TScheduler scheduler = tsVersion2,
                 const char* credentials = nullptr);

// osinfo --unschedule [folder]: deletes the task, and folder\zorvik_osinfo.prom when a folder is
// given; either may be missing already. Returns 0, or 1 with complaint set.
int Unschedule(taskapi::Api& tasks, fileapi::Api& files, const char* folder, std::string& complaint,
               TScheduler scheduler = tsVersion2);
