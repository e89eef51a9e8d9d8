// The task of osinfo --schedule, made and registered through the task seam.
#include "Schedule.h"

#include <cstdint>

#include <zorvik/rtl/SysUtils.h>

#include "Push.h"
#include "TextFile.h"

namespace {

// The HRESULT as Windows shows one: 0x80070005.
std::string Hex(std::int32_t code) {
  const char* digits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += digits[(static_cast<std::uint32_t>(code) >> shift) & 0xF];
  }
  return text;
}

std::string Why(fileapi::Api& files, std::int32_t code) {
  return SystemWords(files, static_cast<std::uint32_t>(code)) + " (" + Hex(code) + ")";
}

std::string Escaped(const std::string& text) {
  std::string xml;
  for (const char c : text) {
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else {
      xml += c;
    }
  }
  return xml;
}

constexpr const char* kNotFullPath =
    "the folder must be a full path, as C:\\folder or \\\\server\\share\\folder: ";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// C:\... or \\server\share...: a path that names the same folder whatever the task's current
// folder is. A quote cannot be in a Windows path, nor quoted on a command line.
bool IsFullPath(const std::string& path) {
  if (path.find('"') != std::string::npos) return false;
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

// The folder without the "\." or "\" that Windows Installer's folder properties end with, but
// for a drive's own root ("C:\").
std::string Plain(std::string folder) {
  for (;;) {
    if (folder.size() > 2 && folder.compare(folder.size() - 2, 2, "\\.") == 0) {
      folder.pop_back();
    } else if (folder.size() > 3 && folder.back() == '\\') {
      folder.pop_back();
    } else {
      return folder;
    }
  }
}

// What the task is for, as the Task Scheduler shows it.
const char* Description(bool push) {
  return push ? "Sends which Windows this is to a Pushgateway: osinfo --push."
              : "Writes which Windows this is, for a textfile collector: osinfo --textfile.";
}

// 1 to 1440, as digits only; 0 when it is not.
unsigned Minutes(const char* text) {
  unsigned minutes = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    minutes = minutes * 10 + static_cast<unsigned>(*c - '0');
    if (minutes > 1440) return 0;
  }
  return minutes;
}

}  // namespace

std::string QuoteArgument(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal but before a quote, where each pair stands for one.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string TaskXml(const std::string& program, const std::string& arguments, unsigned minutes,
                    const std::string& start) {
  const bool push = arguments.compare(0, 7, "--push ") == 0;
  // One text with its five blanks, each written in once: far less code than a sum of pieces.
  std::string xml =
      "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
      "  <RegistrationInfo>\n"
      "    <Description>\5</Description>\n"
      "  </RegistrationInfo>\n"
      "  <Triggers>\n"
      "    <TimeTrigger>\n"
      "      <Repetition>\n"
      "        <Interval>PT\1M</Interval>\n"
      "      </Repetition>\n"
      "      <StartBoundary>\2</StartBoundary>\n"
      "      <Enabled>true</Enabled>\n"
      "    </TimeTrigger>\n"
      "  </Triggers>\n"
      "  <Principals>\n"
      "    <Principal id=\"System\">\n"
      "      <UserId>S-1-5-18</UserId>\n"
      "      <RunLevel>HighestAvailable</RunLevel>\n"
      "    </Principal>\n"
      "  </Principals>\n"
      "  <Settings>\n"
      "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
      "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
      "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
      "    <StartWhenAvailable>true</StartWhenAvailable>\n"
      "    <ExecutionTimeLimit>PT10M</ExecutionTimeLimit>\n"
      "    <Enabled>true</Enabled>\n"
      "  </Settings>\n"
      "  <Actions Context=\"System\">\n"
      "    <Exec>\n"
      "      <Command>\3</Command>\n"
      "      <Arguments>\4</Arguments>\n"
      "    </Exec>\n"
      "  </Actions>\n"
      "</Task>\n";
  const std::string blanks[] = {rtl::IntToStr(static_cast<int>(minutes)), start,
                                Escaped(QuoteArgument(program)), Escaped(arguments),
                                Description(push)};
  for (std::size_t at = 0; (at = xml.find_first_of("\1\2\3\4\5", at)) != std::string::npos;) {
    const std::string& blank = blanks[xml[at] - 1];
    xml.replace(at, 1, blank);
    at += blank.size();
  }
  return xml;
}

namespace {

// "2026-12-17T20:38:05" as a Task Scheduler 1.0 trigger's start.
taskapi::Start StartOf(const std::string& time) {
  const auto number = [&](std::size_t at, std::size_t digits) {
    std::uint16_t value = 0;
    for (std::size_t i = at; i < at + digits && i < time.size(); ++i) {
      value = static_cast<std::uint16_t>(value * 10 + (time[i] - '0'));
    }
    return value;
  };
  return {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2)};
}

// Registers the task that runs osinfo with arguments every minutes (as given), in scheduler.
int Register(taskapi::Api& tasks, fileapi::Api& files, const std::string& arguments,
             const char* minutes, std::string& complaint, TScheduler scheduler) {
  const unsigned every = minutes == nullptr ? kDefaultMinutes : Minutes(minutes);
  if (every == 0) {
    complaint = std::string("MINUTES must be a whole number from 1 to 1440: ") + minutes;
    return 1;
  }
  const std::string program = tasks.ProgramPath();
  if (program.empty()) {
    complaint = "cannot find this program's own path: " + SystemWords(files, files.GetLastError());
    return 1;
  }
  const std::int32_t result =
      scheduler == tsVersion2
          ? tasks.RegisterTask(kTaskName,
                               TaskXml(program, arguments, every, tasks.LocalTime()).c_str())
          : tasks.RegisterJob(kTaskName, program.c_str(), arguments.c_str(),
                              Description(arguments.compare(0, 7, "--push ") == 0),
                              static_cast<std::uint16_t>(every), StartOf(tasks.LocalTime()));
  if (result == taskapi::kOk) return 0;
  std::string why = Why(files, result);
  if (result == taskapi::kNoTaskScheduler2) {
    why = scheduler == tsVersion2
              ? "this Windows has no Task Scheduler 2.0, which came with Windows Vista (" +
                    Hex(result) + ")"
              : "this Windows has no Task Scheduler, which came with Windows 2000, and with "
                "Internet Explorer 4 to 98, Me and NT 4.0 (" +
                    Hex(result) + ")";
  }
  complaint = std::string("cannot register the task \"") + kTaskName + "\": " + why;
  return 1;
}

}  // namespace

int Schedule(taskapi::Api& tasks, fileapi::Api& files, const char* folder, const char* minutes,
             std::string& complaint, TScheduler scheduler) {
  const std::string given = folder;
  if (!IsFullPath(given)) {
    complaint = kNotFullPath + given;
    return 1;
  }
  return Register(tasks, files, "--textfile " + QuoteArgument(Plain(given)), minutes, complaint,
                  scheduler);
}

int SchedulePush(taskapi::Api& tasks, fileapi::Api& files, const char* url, const char* minutes,
                 std::string& complaint, TScheduler scheduler, const char* credentials) {
  if (!IsPushAddress(url, complaint)) return 1;
  std::string arguments = "--push " + QuoteArgument(url);
  if (credentials != nullptr) {
    if (!IsFullPath(credentials)) {
      complaint = "the credentials file must be a full path, as C:\\folder\\file: " +
                  std::string(credentials);
      return 1;
    }
    // Refused now, as the task would refuse it at each run.
    std::string held;
    complaint = ReadCredentials(files, credentials, held);
    if (!complaint.empty()) return 1;
    arguments += " --credentials " + QuoteArgument(Plain(credentials));
  }
  return Register(tasks, files, arguments, minutes, complaint, scheduler);
}

int Unschedule(taskapi::Api& tasks, fileapi::Api& files, const char* folder, std::string& complaint,
               TScheduler scheduler) {
  if (folder != nullptr && !IsFullPath(folder)) {
    complaint = kNotFullPath + std::string(folder);
    return 1;
  }
  const std::int32_t result =
      scheduler == tsVersion2 ? tasks.DeleteTask(kTaskName) : tasks.DeleteJob(kTaskName);
  if (result != taskapi::kOk && result != taskapi::kNoSuchTask) {
    complaint = std::string("cannot delete the task \"") + kTaskName + "\": " + Why(files, result);
    return 1;
  }
  if (folder == nullptr) return 0;
  const std::string plain = Plain(folder);
  const std::string file = plain + (plain.back() == '\\' ? "" : "\\") + "zorvik_osinfo.prom";
  if (files.DeleteFileA(file.c_str()) == 0) {
    const std::uint32_t error = files.GetLastError();
    if (error != fileapi::kErrorFileNotFound && error != fileapi::kErrorPathNotFound) {
      complaint = "cannot delete " + file + ": " + SystemWords(files, error);
      return 1;
    }
  }
  return 0;
}
