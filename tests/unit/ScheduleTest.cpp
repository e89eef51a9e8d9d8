// osinfo --schedule and --unschedule against a Task Scheduler and a drive in memory: the task's
// command line as the program's run-time will read it back, the values refused, and what each
// failure says.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "osinfo/Schedule.h"

namespace {

constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005u);

// A Task Scheduler 1.0 work item, as RegisterJob is given it.
struct Job {
  std::string program;
  std::string parameters;
  unsigned minutes;
  taskapi::Start start;
};

// The Task Scheduler's root folder and Task Scheduler 1.0's work items, and the one program and
// clock they see.
class FakeScheduler final : public taskapi::Api {
 public:
  std::map<std::string, std::string> tasks;  // name: XML
  std::map<std::string, Job> jobs;
  std::int32_t fails = taskapi::kOk;  // every call's result, when not kOk
  std::string program = "C:\\Program Files\\Zorvik\\osinfo.exe";

  std::int32_t RegisterTask(const char* name, const char* xml) override {
    if (fails != taskapi::kOk) return fails;
    tasks[name] = xml;
    return taskapi::kOk;
  }
  std::int32_t DeleteTask(const char* name) override {
    if (fails != taskapi::kOk) return fails;
    return tasks.erase(name) != 0 ? taskapi::kOk : taskapi::kNoSuchTask;
  }
  std::int32_t RegisterJob(const char* name, const char* path, const char* parameters, const char*,
                           std::uint16_t minutes, const taskapi::Start& start) override {
    if (fails != taskapi::kOk) return fails;
    jobs[name] = {path, parameters, minutes, start};
    return taskapi::kOk;
  }
  std::int32_t DeleteJob(const char* name) override {
    if (fails != taskapi::kOk) return fails;
    return jobs.erase(name) != 0 ? taskapi::kOk : taskapi::kNoSuchTask;
  }
  std::string ProgramPath() override { return program; }
  std::string LocalTime() override { return "2026-12-17T20:38:05"; }
};

// A drive of files, whose deletes fail with refuse for the paths in refused.
class FakeFiles final : public fileapi::Api {
 public:
  std::set<std::string> files;
  std::set<std::string> refused;
  std::map<std::string, std::string> contents;  // the files that may be read

  std::uint32_t GetFileAttributesA(const char* path) override {
    error_ = fileapi::kErrorFileNotFound;
    return contents.count(path) != 0 ? fileapi::kFileAttributeNormal
                                     : fileapi::kInvalidFileAttributes;
  }
  fileapi::Handle CreateFileA(const char* path, std::uint32_t, std::uint32_t, std::uint32_t,
                              std::uint32_t) override {
    reading_ = contents.count(path) != 0 ? contents[path] : std::string();
    return contents.count(path) != 0 ? reinterpret_cast<fileapi::Handle>(std::uintptr_t{8})
                                     : fileapi::InvalidHandle();
  }
  int ReadFile(fileapi::Handle, void* data, std::uint32_t size, std::uint32_t* read) override {
    *read = static_cast<std::uint32_t>(reading_.copy(static_cast<char*>(data), size));
    return 1;
  }
  int WriteFile(fileapi::Handle, const void*, std::uint32_t, std::uint32_t*) override { return 0; }
  int FlushFileBuffers(fileapi::Handle) override { return 0; }
  int CloseHandle(fileapi::Handle) override { return 1; }
  int MoveFileExA(const char*, const char*, std::uint32_t) override { return 0; }
  int MoveFileA(const char*, const char*) override { return 0; }
  int DeleteFileA(const char* path) override {
    if (refused.count(path) != 0) {
      error_ = 5;
      return 0;
    }
    error_ = fileapi::kErrorFileNotFound;
    return files.erase(path) != 0 ? 1 : 0;
  }
  std::uint32_t GetLastError() override { return error_; }
  std::uint32_t GetCurrentProcessId() override { return 1; }
  fileapi::Handle GetStdHandle(std::uint32_t) override { return nullptr; }
  std::uint32_t FormatMessageA(std::uint32_t, std::uint32_t error, char* text,
                               std::uint32_t size) override {
    const std::map<std::uint32_t, std::string> words = {{5, "Access is denied.\r\n"},
                                                        {0x80070005u, "Access is denied.\r\n"}};
    const auto found = words.find(error);
    if (found == words.end() || found->second.size() >= size) return 0;
    found->second.copy(text, found->second.size());
    return static_cast<std::uint32_t>(found->second.size());
  }

 private:
  std::uint32_t error_ = 0;
  std::string reading_;
};

// A command line split as the C run-time of a Windows program splits it.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) break;
    std::string argument;
    bool quoted = false;
    for (; at < line.size() && (quoted || line[at] != ' '); ++at) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else {
          quoted = !quoted;
        }
      } else {
        argument.append(backslashes, '\\');
        if (at == line.size()) break;
        if (!quoted && line[at] == ' ') break;
        argument += line[at];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The text of the one element named tag in xml, its entities read back.
std::string Element(const std::string& xml, const std::string& tag) {
  const std::size_t start = xml.find("<" + tag + ">");
  const std::size_t end = xml.find("</" + tag + ">");
  if (start == std::string::npos || end == std::string::npos) return "(no " + tag + ")";
  std::string text = xml.substr(start + tag.size() + 2, end - start - tag.size() - 2);
  for (const auto& [entity, c] :
       std::map<std::string, std::string>{{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
      text.replace(at, entity.size(), c);
      at += c.size();
    }
  }
  return text;
}

TEST(ScheduleTest, QuotedArgumentsReadBackAsTheyStand) {
  for (const std::string argument :
       {"C:\\dir", "C:\\Program Files\\x", "C:\\", "\\\\server\\share\\", "a\\\\b\\", "say \"hi\"",
        "\\\"", "", "tab\there"}) {
    const std::vector<std::string> read = Split("osinfo.exe " + QuoteArgument(argument));
    ASSERT_EQ(read.size(), 2u) << argument;
    EXPECT_EQ(read[1], argument);
  }
}

TEST(ScheduleTest, RegistersTheTaskThatWritesTheFolderGiven) {
  struct Case {
    const char* folder;
    const char* minutes;
    std::string textfile;  // the folder that the task's --textfile names
    std::string interval;
  };
  const Case cases[] = {
      {"C:\\Program Files\\windows_exporter\\textfile_inputs", nullptr,
       "C:\\Program Files\\windows_exporter\\textfile_inputs", "PT60M"},
      // Windows Installer gives its folders with a backslash, and osinfo "...\." to get past
      // the C run-time's reading of \" as a quote.
      {"C:\\metrics\\.", "15", "C:\\metrics", "PT15M"},
      {"C:\\metrics\\\\", "1", "C:\\metrics", "PT1M"},
      {"C:\\", "1440", "C:\\", "PT1440M"},
      {"C:\\.", "0060", "C:\\", "PT60M"},
      {"\\\\server\\share\\m\\", nullptr, "\\\\server\\share\\m", "PT60M"},
      {"C:\\R&D <new>", nullptr, "C:\\R&D <new>", "PT60M"},
  };
  for (const Case& c : cases) {
    FakeScheduler scheduler;
    FakeFiles files;
    scheduler.program = "C:\\Program Files\\R&D\\osinfo.exe";
    std::string complaint;
    EXPECT_EQ(Schedule(scheduler, files, c.folder, c.minutes, complaint), 0) << c.folder;
    EXPECT_EQ(complaint, "");
    ASSERT_EQ(scheduler.tasks.count("Zorvik osinfo"), 1u) << c.folder;
    const std::string& xml = scheduler.tasks["Zorvik osinfo"];
    EXPECT_EQ(Split(Element(xml, "Command")),
              std::vector<std::string>{"C:\\Program Files\\R&D\\osinfo.exe"});
    EXPECT_EQ(Split(Element(xml, "Arguments")),
              (std::vector<std::string>{"--textfile", c.textfile}))
        << c.folder;
    EXPECT_EQ(Element(xml, "Interval"), c.interval);
    EXPECT_EQ(Element(xml, "StartBoundary"), "2026-12-17T20:38:05");
    EXPECT_EQ(Element(xml, "UserId"), "S-1-5-18");  // SYSTEM
  }
}

TEST(ScheduleTest, RefusesWhatTheTaskCouldNotRunWithAndRegistersNothing) {
  struct Case {
    const char* folder;
    const char* minutes;
    std::int32_t fails;
    std::string complaint;
  };
  const std::string relative =
      "the folder must be a full path, as C:\\folder or \\\\server\\share\\folder: ";
  const Case cases[] = {
      {"metrics", nullptr, taskapi::kOk, relative + "metrics"},
      {"C:metrics", nullptr, taskapi::kOk, relative + "C:metrics"},
      {"\\metrics", nullptr, taskapi::kOk, relative + "\\metrics"},
      {"", nullptr, taskapi::kOk, relative},
      {"C:\\a\"b", nullptr, taskapi::kOk, relative + "C:\\a\"b"},
      {"C:\\m", "0", taskapi::kOk, "MINUTES must be a whole number from 1 to 1440: 0"},
      {"C:\\m", "1441", taskapi::kOk, "MINUTES must be a whole number from 1 to 1440: 1441"},
      {"C:\\m", "99999999999", taskapi::kOk,
       "MINUTES must be a whole number from 1 to 1440: 99999999999"},
      {"C:\\m", "", taskapi::kOk, "MINUTES must be a whole number from 1 to 1440: "},
      {"C:\\m", "-5", taskapi::kOk, "MINUTES must be a whole number from 1 to 1440: -5"},
      {"C:\\m", "1h", taskapi::kOk, "MINUTES must be a whole number from 1 to 1440: 1h"},
      {"C:\\m", nullptr, kAccessDenied,
       "cannot register the task \"Zorvik osinfo\": Access is denied (0x80070005)"},
      {"C:\\m", nullptr, taskapi::kNoTaskScheduler2,
       "cannot register the task \"Zorvik osinfo\": this Windows has no Task Scheduler 2.0, "
       "which came with Windows Vista (0x80040154)"},
      {"C:\\m", nullptr, static_cast<std::int32_t>(0x8004130Fu),
       "cannot register the task \"Zorvik osinfo\": error 2147750671 (0x8004130F)"},
  };
  for (const Case& c : cases) {
    FakeScheduler scheduler;
    FakeFiles files;
    scheduler.fails = c.fails;
    std::string complaint;
    EXPECT_EQ(Schedule(scheduler, files, c.folder, c.minutes, complaint), 1) << c.folder;
    EXPECT_EQ(complaint, c.complaint);
    EXPECT_TRUE(scheduler.tasks.empty()) << c.folder;
  }
}

TEST(ScheduleTest, UnscheduleDeletesTheTaskAndTheFileEachWhereThere) {
  struct Case {
    bool task;           // the task is there
    const char* folder;  // as given
    const char* file;    // the metrics file there, or null
    bool refused;        // its delete is refused
    std::int32_t fails;  // the Task Scheduler's result
    int status;
    std::string complaint;
    bool taskLeft;
    bool fileLeft;
  };
  const char* file = "C:\\m\\zorvik_osinfo.prom";
  const Case cases[] = {
      {true, "C:\\m", file, false, taskapi::kOk, 0, "", false, false},
      {true, "C:\\m\\.", file, false, taskapi::kOk, 0, "", false, false},
      {true, "C:\\", "C:\\zorvik_osinfo.prom", false, taskapi::kOk, 0, "", false, false},
      // Removed once already, or never written: nothing to do is done.
      {false, "C:\\m", nullptr, false, taskapi::kOk, 0, "", false, false},
      {true, nullptr, nullptr, false, taskapi::kOk, 0, "", false, false},
      // The task goes first, so that no run writes the file again after its delete.
      {true, "C:\\m", file, true, taskapi::kOk, 1,
       "cannot delete C:\\m\\zorvik_osinfo.prom: Access is denied", false, true},
      {true, "C:\\m", file, false, kAccessDenied, 1,
       "cannot delete the task \"Zorvik osinfo\": Access is denied (0x80070005)", true, true},
      {true, "m", file, false, taskapi::kOk, 1,
       "the folder must be a full path, as C:\\folder or \\\\server\\share\\folder: m", true, true},
  };
  for (const Case& c : cases) {
    FakeScheduler scheduler;
    FakeFiles files;
    if (c.task) scheduler.tasks["Zorvik osinfo"] = "<Task/>";
    scheduler.tasks["Another"] = "<Task/>";
    files.files = {"C:\\m\\other.prom"};
    if (c.file != nullptr) files.files.insert(c.file);
    if (c.refused) files.refused = {c.file};
    scheduler.fails = c.fails;
    std::string complaint;
    EXPECT_EQ(Unschedule(scheduler, files, c.folder, complaint), c.status);
    EXPECT_EQ(complaint, c.complaint);
    EXPECT_EQ(scheduler.tasks.count("Zorvik osinfo") != 0, c.taskLeft) << complaint;
    EXPECT_EQ(scheduler.tasks.count("Another"), 1u);
    EXPECT_EQ(c.file != nullptr && files.files.count(c.file) != 0, c.fileLeft) << complaint;
    EXPECT_EQ(files.files.count("C:\\m\\other.prom"), 1u);
  }
}

TEST(ScheduleTest, ThePushTaskAndTaskScheduler10) {
  // Task Scheduler 2.0: the same task, running --push.
  FakeScheduler scheduler;
  FakeFiles files;
  std::string complaint;
  ASSERT_EQ(SchedulePush(scheduler, files, "http://gw:9091", "15", complaint), 0) << complaint;
  EXPECT_EQ(Split(Element(scheduler.tasks["Zorvik osinfo"], "Arguments")),
            (std::vector<std::string>{"--push", "http://gw:9091"}));
  EXPECT_EQ(Element(scheduler.tasks["Zorvik osinfo"], "Interval"), "PT15M");
  // Over https://, with credentials: the task holds the file's path, never what it holds, and
  // only a file that osinfo would read now.
  files.contents["C:\\Zorvik\\gateway.txt"] = "site-lyon:s3cret\n";
  ASSERT_EQ(SchedulePush(scheduler, files, "https://gw:9443", "15", complaint, tsVersion2,
                         "C:\\Zorvik\\gateway.txt"),
            0)
      << complaint;
  EXPECT_EQ(Split(Element(scheduler.tasks["Zorvik osinfo"], "Arguments")),
            (std::vector<std::string>{"--push", "https://gw:9443", "--credentials",
                                      "C:\\Zorvik\\gateway.txt"}));
  EXPECT_EQ(scheduler.tasks["Zorvik osinfo"].find("s3cret"), std::string::npos);
  const struct {
    const char* file;
    const char* complaint;
  } refusedFiles[] = {
      {"C:\\Zorvik\\none.txt", "the credentials file C:\\Zorvik\\none.txt: no such file"},
      {"gateway.txt", "the credentials file must be a full path, as C:\\folder\\file: gateway.txt"},
  };
  for (const auto& row : refusedFiles) {
    FakeScheduler fresh;
    EXPECT_EQ(SchedulePush(fresh, files, "https://gw", nullptr, complaint, tsVersion2, row.file),
              1);
    EXPECT_EQ(complaint.substr(0, std::string(row.complaint).size()), row.complaint) << complaint;
    EXPECT_TRUE(fresh.tasks.empty());
  }
  // Task Scheduler 1.0, on 2000, XP and 2003: a work item with the same command line, started
  // at the local time.
  struct Case {
    const char* what;
    bool push;
    const char* target;
    const char* minutes;
    std::vector<std::string> parameters;
    unsigned every;
  };
  const Case cases[] = {
      {"the file",
       false,
       "C:\\Program Files\\m\\",
       nullptr,
       {"--textfile", "C:\\Program Files\\m"},
       60},
      {"the push", true, "http://gw:9091/", "1440", {"--push", "http://gw:9091/"}, 1440},
  };
  for (const Case& c : cases) {
    FakeScheduler old;
    const int status = c.push ? SchedulePush(old, files, c.target, c.minutes, complaint, tsVersion1)
                              : Schedule(old, files, c.target, c.minutes, complaint, tsVersion1);
    ASSERT_EQ(status, 0) << c.what << ": " << complaint;
    EXPECT_TRUE(old.tasks.empty()) << c.what;
    const Job& job = old.jobs["Zorvik osinfo"];
    EXPECT_EQ(job.program, "C:\\Program Files\\Zorvik\\osinfo.exe") << c.what;
    EXPECT_EQ(Split(job.parameters), c.parameters) << c.what;
    EXPECT_EQ(job.minutes, c.every) << c.what;
    EXPECT_EQ(job.start.year * 100000000ull + job.start.month * 1000000ull +
                  job.start.day * 10000ull + job.start.hour * 100ull + job.start.minute,
              202612172038ull)
        << c.what;
    EXPECT_EQ(Unschedule(old, files, nullptr, complaint, tsVersion1), 0) << complaint;
    EXPECT_TRUE(old.jobs.empty()) << c.what;
  }
  // Refused before anything is registered: an address --push does not take, and a Windows with
  // no Task Scheduler at all.
  FakeScheduler none;
  EXPECT_EQ(SchedulePush(none, files, "ftp://gw/", nullptr, complaint), 1);
  EXPECT_EQ(complaint, "only an http:// or https:// address is taken, not ftp://gw/");
  EXPECT_TRUE(none.tasks.empty() && none.jobs.empty());
  none.fails = taskapi::kNoTaskScheduler2;
  EXPECT_EQ(SchedulePush(none, files, "http://gw", nullptr, complaint, tsVersion1), 1);
  EXPECT_EQ(complaint,
            "cannot register the task \"Zorvik osinfo\": this Windows has no Task Scheduler, "
            "which came with Windows 2000, and with Internet Explorer 4 to 98, Me and NT 4.0 "
            "(0x80040154)");
}

}  // namespace
