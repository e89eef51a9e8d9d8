// osinfo's writer against a folder in memory whose file calls fail as each row says: what is
// left in the folder, the message and the exit status, on NT and on Windows 95, 98 and Me.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "osinfo/TextFile.h"
#include "tests/unit/FakeMachine.h"

namespace {

// Windows error numbers. They are planted through failures or set by the drive's own checks, kept
// in error_ and read back with GetLastError; FormatMessageA below has words for all but
// kInvalidHandle.
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kAlreadyExists = 183;

// A drive of folders and files behind the file seam. The nth call of a function (from 1) fails
// with the error that failures gives for "Function#n"; MoveFileExA is missing on a 9x drive.
class FakeDrive final : public fileapi::Api {
 public:
  std::set<std::string> folders{"C:", "C:\\out"};
  std::map<std::string, std::string> files;  // by whole path
  std::map<std::string, std::uint32_t> failures;
  bool win9x = false;
  std::string written;            // to standard output
  bool nt = false;                // whether the security is asked for
  std::string user = "S-1-5-18";  // SYSTEM
  bool administrator = true;
  std::uint32_t unreadable = 0;
  fileapi::Security security{"S-1-5-32-544", true, {}};
  std::map<std::string, fileapi::Security> securities;  // a path's own, else security

  // The open handles.
  std::size_t Open() const { return open_.size(); }

  std::uint32_t GetFileAttributesA(const char* given) override {
    if (Fails("GetFileAttributesA")) return fileapi::kInvalidFileAttributes;
    std::string path = given;  // a folder may be named with its backslash
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    if (folders.count(path) != 0) return fileapi::kFileAttributeDirectory;
    if (files.count(path) != 0) return fileapi::kFileAttributeNormal;
    error_ = folders.count(Parent(path)) != 0 ? fileapi::kErrorFileNotFound
                                              : fileapi::kErrorPathNotFound;
    return fileapi::kInvalidFileAttributes;
  }
  fileapi::Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t) override {
    if (access == fileapi::kGenericRead) {
      EXPECT_EQ(share, fileapi::kFileShareRead);
      EXPECT_EQ(disposition, fileapi::kOpenExisting);
      if (Fails("CreateFileA")) return fileapi::InvalidHandle();
      if (files.count(path) == 0) {
        Error(fileapi::kErrorFileNotFound);
        return fileapi::InvalidHandle();
      }
      const fileapi::Handle handle = reinterpret_cast<fileapi::Handle>(next_++);
      open_[handle] = path;
      return handle;
    }
    EXPECT_EQ(access, fileapi::kGenericWrite);
    EXPECT_EQ(share, 0u);                         // nobody reads a half-written file
    EXPECT_EQ(disposition, fileapi::kCreateNew);  // never a file or link put there first
    if (Fails("CreateFileA")) return fileapi::InvalidHandle();
    const std::uint32_t refused = folders.count(Parent(path)) == 0 ? fileapi::kErrorPathNotFound
                                  : folders.count(path) != 0       ? kAccessDenied
                                  : IsOpen(path)                   ? kSharingViolation
                                  : files.count(path) != 0         ? fileapi::kErrorFileExists
                                                                   : 0;
    if (refused != 0) {
      Error(refused);
      return fileapi::InvalidHandle();
    }
    files[path].clear();
    const fileapi::Handle handle = reinterpret_cast<fileapi::Handle>(next_++);
    open_[handle] = path;
    return handle;
  }
  int WriteFile(fileapi::Handle file, const void* data, std::uint32_t size,
                std::uint32_t* written_) override {
    *written_ = 0;
    if (Fails("WriteFile")) return 0;
    const char* bytes = static_cast<const char*>(data);
    if (file == kStdout) {
      written.append(bytes, size);
    } else {
      if (open_.count(file) == 0) return Error(kInvalidHandle);
      files[open_[file]].append(bytes, size);
    }
    *written_ = size;
    return 1;
  }
  int ReadFile(fileapi::Handle file, void* data, std::uint32_t size, std::uint32_t* read) override {
    *read = 0;
    if (Fails("ReadFile")) return 0;
    if (open_.count(file) == 0) return Error(kInvalidHandle);
    const std::string& text = files[open_[file]];
    *read = static_cast<std::uint32_t>(text.copy(static_cast<char*>(data), size));
    return 1;
  }
  int FlushFileBuffers(fileapi::Handle file) override {
    if (Fails("FlushFileBuffers")) return 0;
    return open_.count(file) != 0 ? 1 : Error(kInvalidHandle);
  }
  int CloseHandle(fileapi::Handle file) override {
    // A handle that fails to close is gone all the same.
    const bool known = open_.erase(file) != 0;
    if (Fails("CloseHandle")) return 0;
    return known ? 1 : Error(kInvalidHandle);
  }
  int MoveFileExA(const char* from, const char* to, std::uint32_t flags) override {
    EXPECT_EQ(flags, fileapi::kMoveFileReplaceExisting | fileapi::kMoveFileWriteThrough);
    if (win9x) return Error(fileapi::kErrorCallNotImplemented);
    if (Fails("MoveFileExA")) return 0;
    return Move(from, to, true);
  }
  int MoveFileA(const char* from, const char* to) override {
    if (Fails("MoveFileA")) return 0;
    return Move(from, to, false);
  }
  int DeleteFileA(const char* path) override {
    if (Fails("DeleteFileA")) return 0;
    if (folders.count(path) != 0) return Error(kAccessDenied);
    if (files.count(path) == 0) return Error(fileapi::kErrorFileNotFound);
    if (IsOpen(path)) return Error(kSharingViolation);
    files.erase(path);
    return 1;
  }
  std::uint32_t GetLastError() override { return error_; }
  std::uint32_t GetCurrentProcessId() override { return 4242; }
  std::uint32_t Unforeseeable() override { return 77; }
  // The process that asks and the folder's security, on NT: off it, by default, nothing.
  bool ProcessUser(std::string* sid, bool* admin) override {
    *sid = user;
    *admin = administrator;
    return nt;
  }
  std::uint32_t GetSecurity(const char* path, fileapi::Security* out) override {
    const auto own = securities.find(path);
    *out = own != securities.end() ? own->second : security;
    return unreadable;
  }
  fileapi::Handle GetStdHandle(std::uint32_t which) override {
    EXPECT_EQ(which, fileapi::kStdOutputHandle);
    return kStdout;
  }
  std::uint32_t FormatMessageA(std::uint32_t, std::uint32_t error, char* text,
                               std::uint32_t size) override {
    static const std::map<std::uint32_t, std::string> kTexts = {
        {kAccessDenied, "Access is denied.\r\n"},
        {kDiskFull, "There is not enough space on the disk.\r\n"},
        {kSharingViolation,
         "The process cannot access the file because it is being used by another process.\r\n"},
        {kAlreadyExists, "Cannot create a file when that file already exists.\r\n"},
    };
    const auto found = kTexts.find(error);
    if (found == kTexts.end() || found->second.size() >= size) return 0;
    found->second.copy(text, found->second.size());
    text[found->second.size()] = '\0';
    return static_cast<std::uint32_t>(found->second.size());
  }

 private:
  fileapi::Handle const kStdout = reinterpret_cast<fileapi::Handle>(std::uintptr_t{0x10});

  static std::string Parent(const std::string& path) {
    const std::string::size_type slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  // Counts every call that reaches it, failing or not: with "MoveFileA#2" planted, the first
  // rename succeeds and raises the count to 1, the second finds its key and fails, and the third
  // goes through again.
  bool Fails(const std::string& call) {
    const auto failure = failures.find(call + "#" + std::to_string(++calls_[call]));
    if (failure == failures.end()) return false;
    error_ = failure->second;
    return true;
  }
  // Returns 0, the failure value of the int calls, so that they can set the error and return in
  // one statement.
  int Error(std::uint32_t error) {
    error_ = error;
    return 0;
  }
  bool IsOpen(const std::string& path) const {
    for (const auto& handle : open_) {
      if (handle.second == path) return true;
    }
    return false;
  }
  // Checks run from the source to the target. A folder in the target's place is refused even when
  // replacing is allowed, which gives the "Access is denied" of the row where a folder stands in
  // the way.
  int Move(const std::string& from, const std::string& to, bool replace) {
    if (files.count(from) == 0) return Error(fileapi::kErrorFileNotFound);
    if (IsOpen(from) || IsOpen(to)) return Error(kSharingViolation);
    if (folders.count(to) != 0) return Error(kAccessDenied);
    if (files.count(to) != 0 && !replace) return Error(kAlreadyExists);
    files[to] = files[from];
    files.erase(from);
    return 1;
  }

  std::map<fileapi::Handle, std::string> open_;
  std::map<std::string, int> calls_;
  std::uintptr_t next_ = 0x100;
  std::uint32_t error_ = 0;
};

// Names in C:\out and what they hold; kAFolder for a folder of that name.
using Folder = std::map<std::string, std::string>;
constexpr const char* kAFolder = "<folder>";

constexpr const char* kOld = "zorvik_osinfo.prom.4242.old";

// The start, the planted failures and everything that must be left. The after map is compared as a
// whole, so a forgotten .tmp or .old file fails the row without being named in it.
struct ReplaceCase {
  const char* what;
  bool win9x;
  Folder before;
  std::map<std::string, std::uint32_t> failures;
  const char* folder;
  Folder after;
  const char* message;  // "" and status 0, else status 1
};

// These four stand before kCases because its rows copy them, and objects of one source file are
// initialised in the order they are written.
const Folder kNone;
const Folder kOldFile = {{"zorvik_osinfo.prom", "OLD"}};
const Folder kNewFile = {{"zorvik_osinfo.prom", "NEW"}};
const std::map<std::string, std::uint32_t> kNoFailure;

const ReplaceCase kCases[] = {
    // NT: MoveFileExA replaces the file in one step.
    {"NT, first write", false, kNone, kNoFailure, "C:\\out", kNewFile, ""},
    {"NT, replacement", false, kOldFile, kNoFailure, "C:\\out", kNewFile, ""},
    {"NT, replacement in a folder given with its backslash", false, kOldFile, kNoFailure,
     "C:\\out\\", kNewFile, ""},
    {"NT, the temporary file cannot be made",
     false,
     kOldFile,
     {{"CreateFileA#1", kAccessDenied}},
     "C:\\out",
     kOldFile,
     "cannot write in C:\\out: Access is denied"},
    {"NT, the write fails",
     false,
     kOldFile,
     {{"WriteFile#1", kDiskFull}},
     "C:\\out",
     kOldFile,
     "cannot write C:\\out\\zorvik_osinfo.prom.4242.77.tmp: There is not enough space on the disk"},
    {"NT, the flush fails",
     false,
     kOldFile,
     {{"FlushFileBuffers#1", kDiskFull}},
     "C:\\out",
     kOldFile,
     "cannot write C:\\out\\zorvik_osinfo.prom.4242.77.tmp: There is not enough space on the disk"},
    {"NT, the close fails",
     false,
     kOldFile,
     {{"CloseHandle#1", kDiskFull}},
     "C:\\out",
     kOldFile,
     "cannot write C:\\out\\zorvik_osinfo.prom.4242.77.tmp: There is not enough space on the disk"},
    {"NT, MoveFileExA fails for another reason",
     false,
     kOldFile,
     {{"MoveFileExA#1", kAccessDenied}},
     "C:\\out",
     kOldFile,
     "cannot replace C:\\out\\zorvik_osinfo.prom: Access is denied"},
    {"NT, a folder stands where the file goes",
     false,
     {{"zorvik_osinfo.prom", kAFolder}},
     kNoFailure,
     "C:\\out",
     {{"zorvik_osinfo.prom", kAFolder}},
     "cannot replace C:\\out\\zorvik_osinfo.prom: Access is denied"},
    // 95, 98 and Me: the old file renamed away, the new one in, the old one deleted.
    {"9x, no old file", true, kNone, kNoFailure, "C:\\out", kNewFile, ""},
    {"9x, the old file replaced and its copy deleted", true, kOldFile, kNoFailure, "C:\\out",
     kNewFile, ""},
    {"9x, the second rename fails: the old file is back under its name",
     true,
     kOldFile,
     {{"MoveFileA#2", kAccessDenied}},
     "C:\\out",
     kOldFile,
     "cannot replace C:\\out\\zorvik_osinfo.prom: Access is denied"},
    {"9x, the second rename and the way back fail: where the old file is is said",
     true,
     kOldFile,
     {{"MoveFileA#2", kAccessDenied}, {"MoveFileA#3", kAccessDenied}},
     "C:\\out",
     {{kOld, "OLD"}},
     "cannot replace C:\\out\\zorvik_osinfo.prom: Access is denied; the old file is left as "
     "C:\\out\\zorvik_osinfo.prom.4242.old"},
    {"9x, the first rename fails: a reader holds the old file",
     true,
     kOldFile,
     {{"MoveFileA#1", kSharingViolation}},
     "C:\\out",
     kOldFile,
     "cannot replace C:\\out\\zorvik_osinfo.prom: The process cannot access the file because it "
     "is being used by another process"},
    {"9x, the write fails",
     true,
     kOldFile,
     {{"WriteFile#1", kDiskFull}},
     "C:\\out",
     kOldFile,
     "cannot write C:\\out\\zorvik_osinfo.prom.4242.77.tmp: There is not enough space on the disk"},
    // The folder.
    {"the folder is missing", false, kOldFile, kNoFailure, "C:\\gone", kOldFile,
     "C:\\gone: no such folder"},
    {"the folder's parent is missing", false, kOldFile, kNoFailure, "C:\\gone\\out", kOldFile,
     "C:\\gone\\out: no such folder"},
    {"the folder is a file",
     false,
     {{"notes.txt", "x"}},
     kNoFailure,
     "C:\\out\\notes.txt",
     {{"notes.txt", "x"}},
     "C:\\out\\notes.txt is not a folder"},
    {"the folder is empty", false, kOldFile, kNoFailure, "", kOldFile, "no folder given"},
    {"the folder cannot be looked at",
     false,
     kOldFile,
     {{"GetFileAttributesA#1", kAccessDenied}},
     "C:\\out",
     kOldFile,
     "C:\\out: Access is denied"},
    {"an error the system has no words for",
     false,
     kOldFile,
     {{"WriteFile#1", 1784}},
     "C:\\out",
     kOldFile,
     "cannot write C:\\out\\zorvik_osinfo.prom.4242.77.tmp: error 1784"},
};

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, WhatIsLeftTheMessageAndTheStatus) {
  const ReplaceCase& c = GetParam();
  FakeDrive drive;
  drive.win9x = c.win9x;
  drive.failures = c.failures;
  // Put straight into the maps and not through the API, so the set-up does not move the call
  // counts on which the planted failures depend.
  for (const auto& file : c.before) {
    const std::string path = "C:\\out\\" + file.first;
    if (file.second == kAFolder) {
      drive.folders.insert(path);
    } else {
      drive.files[path] = file.second;
    }
  }
  std::string complaint;
  const int status = PutMetrics(drive, c.folder, "NEW", complaint);
  EXPECT_EQ(complaint, c.message);
  EXPECT_EQ(status, std::string(c.message).empty() ? 0 : 1);
  Folder after;
  for (const auto& file : drive.files) {
    // The prefix is seven characters long, and what follows it is the name as the rows write it.
    // The folder C:\out itself has only six and drops out in the same comparison below.
    if (file.first.compare(0, 7, "C:\\out\\") == 0) after[file.first.substr(7)] = file.second;
  }
  for (const std::string& folder : drive.folders) {
    if (folder.compare(0, 7, "C:\\out\\") == 0) after[folder.substr(7)] = kAFolder;
  }
  EXPECT_EQ(after, c.after);
  // Holds on the failing paths as well: whatever went wrong, the writer must have closed what it
  // opened.
  EXPECT_EQ(drive.Open(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, Replace, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& param) {
                           return fake::TestName(param.param.what);
                         });

TEST(StandardOutput, TheTextAsItStandsOrWhyNot) {
  FakeDrive drive;
  const std::string text(0x10000 * 2 + 5, 'x');  // more than one write's worth
  std::string complaint;
  // A null folder means standard output, whereas an empty one is refused with "no folder given".
  EXPECT_EQ(PutMetrics(drive, nullptr, text, complaint), 0);
  EXPECT_EQ(complaint, "");
  EXPECT_EQ(drive.written, text);

  FakeDrive full;
  // Proves that the text of 131077 characters goes out in pieces: if one call took it all, the
  // second would never come and the status would be 0. It also shows that a failure after a
  // successful write is still reported.
  full.failures = {{"WriteFile#2", kDiskFull}};
  EXPECT_EQ(PutMetrics(full, nullptr, text, complaint), 1);
  EXPECT_EQ(complaint, "cannot write to standard output: There is not enough space on the disk");
}

TEST(UntrustedFolder, WhoMayChangeTheFolderThatSystemWritesIn) {
  constexpr std::uint32_t kModify = 0x1301BF;  // FILE_GENERIC_READ | WRITE | EXECUTE | DELETE
  constexpr std::uint32_t kReadExecute = 0x1200A9;
  constexpr std::uint32_t kFullControl = 0x1F01FF;
  constexpr std::uint8_t kInherited = 0x10;
  constexpr std::uint8_t kInheritOnly = 0x08;
  const fileapi::Ace system{0, 0, kFullControl, "S-1-5-18"};
  const fileapi::Ace admins{0, 0, kFullControl, "S-1-5-32-544"};
  const fileapi::Ace usersRead{0, 0, kReadExecute, "S-1-5-32-545"};
  struct Row {
    const char* what;
    void (*make)(FakeDrive&);
    const char* refusal;  // "" when osinfo writes there
  };
  const Row rows[] = {
      {"SYSTEM and the Administrators, Users read", [](FakeDrive&) {}, ""},
      {"the user that osinfo runs as, an administrator",
       [](FakeDrive& f) {
         f.user = "S-1-5-21-1-2-3-1000";
         f.security = {"S-1-5-21-1-2-3-1000", true, {{0, 0, 0x1F01FF, "S-1-5-21-1-2-3-1000"}}};
       },
       ""},
      {"TrustedInstaller, as under Program Files",
       [](FakeDrive& f) {
         f.security.owner = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
       },
       ""},
      {"Everyone may write",
       [](FakeDrive& f) {
         f.security.aces.push_back({0, 0, 0x1F01FF, "S-1-1-0"});
       },
       "Everyone (S-1-1-0) may write, add or delete in it"},
      {"Users may add a file",
       [](FakeDrive& f) {
         f.security.aces.push_back({0, 0, 0x2, "S-1-5-32-545"});
       },
       "Users (S-1-5-32-545) may write, add or delete in it"},
      {"Authenticated Users' Modify, inherited from a drive's root",
       [](FakeDrive& f) {
         f.security.aces.push_back({0, kInherited, kModify, "S-1-5-11"});
       },
       "Authenticated Users (S-1-5-11) may write, add or delete in it"},
      {"a service's own SID",
       [](FakeDrive& f) {
         f.security.aces.push_back({0, 0, kModify, "S-1-5-80-1111111111-2-3-4-5"});
       },
       "S-1-5-80-1111111111-2-3-4-5 may write, add or delete in it"},
      {"an entry only for what is made inside",
       [](FakeDrive& f) {
         f.security.aces.push_back({0, kInheritOnly, kModify, "S-1-3-0"});
       },
       ""},
      {"a deny entry, which takes away only",
       [](FakeDrive& f) {
         f.security.aces.push_back({1, 0, kModify, "S-1-1-0"});
       },
       ""},
      {"owned by another", [](FakeDrive& f) { f.security.owner = "S-1-5-21-1-2-3-1001"; },
       "it is owned by S-1-5-21-1-2-3-1001, who may change it"},
      {"a NULL DACL", [](FakeDrive& f) { f.security.dacl = false; },
       "it has no access list, so that anyone may change it"},
      {"its security unreadable", [](FakeDrive& f) { f.unreadable = 5; },
       "its permissions cannot be read: Access is denied"},
      // Who it does not look at for.
      {"an ordinary user, Everyone may write",
       [](FakeDrive& f) {
         f.user = "S-1-5-21-1-2-3-1000";
         f.administrator = false;
         f.security.aces.push_back({0, 0, 0x1F01FF, "S-1-1-0"});
       },
       ""},
      {"95, 98 and Me", [](FakeDrive& f) { f.nt = false; }, ""},
  };
  for (const Row& row : rows) {
    FakeDrive folder;
    folder.nt = true;
    folder.security.aces = {system, admins, usersRead};
    row.make(folder);
    const std::string got =
        UntrustedFolder(folder, "D:\\metrics", fileapi::kFileAttributeDirectory);
    const std::string as = folder.user == "S-1-5-18" ? "SYSTEM" : "an administrator";
    EXPECT_EQ(got, *row.refusal == '\0'
                       ? std::string()
                       : "will not write in D:\\metrics as " + as + ": " + row.refusal)
        << row.what;
  }
  FakeDrive link;
  link.nt = true;
  link.security.aces = {system, admins};
  EXPECT_EQ(
      UntrustedFolder(link, "D:\\metrics",
                      fileapi::kFileAttributeDirectory | fileapi::kFileAttributeReparsePoint),
      "will not write in D:\\metrics as SYSTEM: it is a reparse point (a link or a junction), "
      "which may lead anywhere");
  // Refused, the writer leaves the folder as it was.
  FakeDrive shared;
  shared.nt = true;
  shared.security.aces = {system, admins, {0, 0, kFullControl, "S-1-1-0"}};
  EXPECT_EQ(
      ReplaceTextFile(shared, "C:\\out", "zorvik_osinfo.prom", "a 1\n"),
      "will not write in C:\\out as SYSTEM: Everyone (S-1-1-0) may write, add or delete in it");
  EXPECT_TRUE(shared.files.empty());
}

// --credentials FILE: its one line, refused where others may read or change it or its folder,
// and each way reading it fails.
TEST(Credentials, OneLineThatOnlyTheTrustedMayRead) {
  const fileapi::Ace system{0, 0, 0x1F01FF, "S-1-5-18"};
  const fileapi::Ace admins{0, 0, 0x1F01FF, "S-1-5-32-544"};
  const std::string file = "C:\\out\\gateway.txt";
  struct Row {
    const char* what;
    void (*make)(FakeDrive&);
    const char* failure;  // "" when read
    const char* credentials;
  };
  const Row rows[] = {
      {"SYSTEM and the Administrators only", [](FakeDrive&) {}, "", "site-lyon:s3cret:x"},
      {"with its line end", [](FakeDrive& f) { f.files["C:\\out\\gateway.txt"] = "u:p\r\n"; }, "",
       "u:p"},
      {"Users may read it",
       [](FakeDrive& f) {
         f.securities["C:\\out\\gateway.txt"].aces.push_back({0, 0, 0x120089, "S-1-5-32-545"});
       },
       "will not read the credentials file C:\\out\\gateway.txt as SYSTEM: Users (S-1-5-32-545) "
       "may read or change it",
       ""},
      {"Everyone's GENERIC_READ",
       [](FakeDrive& f) {
         f.securities["C:\\out\\gateway.txt"].aces.push_back({0, 0, 0x80000000, "S-1-1-0"});
       },
       "will not read the credentials file C:\\out\\gateway.txt as SYSTEM: Everyone (S-1-1-0) may "
       "read or change it",
       ""},
      {"Users may add files in its folder",
       [](FakeDrive& f) {
         f.securities["C:\\out"].aces.push_back({0, 0, 0x2, "S-1-5-32-545"});
       },
       "will not read the credentials file C:\\out\\gateway.txt in C:\\out as SYSTEM: Users "
       "(S-1-5-32-545) may write, add or delete in it",
       ""},
      {"owned by another",
       [](FakeDrive& f) { f.securities["C:\\out\\gateway.txt"].owner = "S-1-5-21-1-2-3-1001"; },
       "will not read the credentials file C:\\out\\gateway.txt as SYSTEM: it is owned by "
       "S-1-5-21-1-2-3-1001, who may change it",
       ""},
      {"an ordinary user's own file, that others may read",
       [](FakeDrive& f) {
         f.user = "S-1-5-21-1-2-3-1000";
         f.administrator = false;
         f.securities["C:\\out\\gateway.txt"].aces.push_back({0, 0, 0x120089, "S-1-1-0"});
       },
       "", "site-lyon:s3cret:x"},
      {"no file", [](FakeDrive& f) { f.files.clear(); },
       "the credentials file C:\\out\\gateway.txt: no such file", ""},
      {"no colon", [](FakeDrive& f) { f.files["C:\\out\\gateway.txt"] = "password\n"; },
       "the credentials file C:\\out\\gateway.txt does not hold one line USER:PASSWORD", ""},
      {"no user", [](FakeDrive& f) { f.files["C:\\out\\gateway.txt"] = ":password\n"; },
       "the credentials file C:\\out\\gateway.txt does not hold one line USER:PASSWORD", ""},
      {"more than a line's 1 KiB",
       [](FakeDrive& f) { f.files["C:\\out\\gateway.txt"] = "u:" + std::string(1022, 'p'); },
       "the credentials file C:\\out\\gateway.txt does not hold one line USER:PASSWORD", ""},
      {"a line of just under 1 KiB",
       [](FakeDrive& f) { f.files["C:\\out\\gateway.txt"] = "u:" + std::string(1021, 'p'); }, "",
       nullptr},
      {"unreadable", [](FakeDrive& f) { f.failures["ReadFile#1"] = kAccessDenied; },
       "cannot read the credentials file C:\\out\\gateway.txt: Access is denied", ""},
  };
  for (const Row& row : rows) {
    FakeDrive drive;
    drive.nt = true;
    drive.security.aces = {system, admins};
    drive.files[file] = "site-lyon:s3cret:x\n";
    drive.securities[file] = drive.securities["C:\\out"] = drive.security;
    row.make(drive);
    std::string credentials = "stale";
    EXPECT_EQ(ReadCredentials(drive, file, credentials), row.failure) << row.what;
    // nullptr: the file's whole text.
    EXPECT_EQ(credentials, row.credentials != nullptr ? row.credentials : drive.files[file])
        << row.what;
    EXPECT_EQ(drive.Open(), 0u) << row.what;
  }
}

// Each right alone, given to Users on the folder: those that let another account change the
// folder or what is in it are refused, the others are not.
TEST(UntrustedFolder, RightByRight) {
  struct Row {
    const char* right;
    std::uint32_t mask;
    bool changes;
  };
  const Row rows[] = {
      {"FILE_ADD_FILE", 0x2, true},           {"FILE_ADD_SUBDIRECTORY", 0x4, true},
      {"FILE_WRITE_EA", 0x10, true},          {"FILE_DELETE_CHILD", 0x40, true},
      {"FILE_WRITE_ATTRIBUTES", 0x100, true}, {"DELETE", 0x10000, true},
      {"WRITE_DAC", 0x40000, true},           {"WRITE_OWNER", 0x80000, true},
      {"GENERIC_ALL", 0x10000000, true},      {"GENERIC_WRITE", 0x40000000, true},
      {"FILE_LIST_DIRECTORY", 0x1, false},    {"FILE_READ_EA", 0x8, false},
      {"FILE_TRAVERSE", 0x20, false},         {"FILE_READ_ATTRIBUTES", 0x80, false},
      {"READ_CONTROL", 0x20000, false},       {"SYNCHRONIZE", 0x100000, false},
      {"GENERIC_EXECUTE", 0x20000000, false}, {"GENERIC_READ", 0x80000000, false},
  };
  for (const Row& row : rows) {
    FakeDrive folder;
    folder.nt = true;
    folder.security.aces = {{0, 0, 0x1F01FF, "S-1-5-18"}, {0, 0, row.mask, "S-1-5-32-545"}};
    const std::string got =
        UntrustedFolder(folder, "D:\\metrics", fileapi::kFileAttributeDirectory);
    EXPECT_EQ(got, row.changes ? "will not write in D:\\metrics as SYSTEM: Users (S-1-5-32-545) "
                                 "may write, add or delete in it"
                               : "")
        << row.right;
  }
}

}  // namespace
