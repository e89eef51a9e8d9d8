// The writing of osinfo --prometheus and --textfile, through the file seam.
#include "TextFile.h"

#include <cstdint>

namespace {

using fileapi::Api;
using fileapi::Handle;

// A file handle, closed when it goes.
class File {
 public:
  File(Api& api, Handle handle) : api_(api), handle_(handle) {}
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Open() const { return handle_ != fileapi::InvalidHandle(); }
  Handle Get() const { return handle_; }
  bool Close() {
    const bool closed = !Open() || api_.CloseHandle(handle_) != 0;
    handle_ = fileapi::InvalidHandle();
    return closed;
  }

 private:
  Api& api_;
  Handle handle_;
};

std::string Decimal(std::uint32_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

std::string SystemWords(Api& api, std::uint32_t error) {
  char text[512] = {};
  std::uint32_t length =
      api.FormatMessageA(fileapi::kFormatMessageFromSystem, error, text, sizeof text);
  if (length > sizeof text) length = 0;
  std::string why(text, length);
  while (!why.empty() &&
         (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.')) {
    why.pop_back();
  }
  if (why.empty()) why = "error " + Decimal(error);
  return why;
}

namespace {

std::string Why(Api& api, std::uint32_t error) { return SystemWords(api, error); }

bool WriteWhole(Api& api, Handle file, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    std::uint32_t written = 0;
    const std::uint32_t chunk =
        static_cast<std::uint32_t>(text.size() - done > 0x10000 ? 0x10000 : text.size() - done);
    if (!api.WriteFile(file, text.data() + done, chunk, &written) || written == 0 ||
        written > chunk) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

namespace {

// Whoever osinfo trusts with its folder: SYSTEM, the Administrators, TrustedInstaller.
bool Trusted(const std::string& sid, const std::string& user) {
  return sid == "S-1-5-18" || sid == "S-1-5-32-544" ||
         sid == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464" || sid == user;
}

// A SID as a refusal names it.
std::string Named(const std::string& sid) {
  static const char* const kNames[][2] = {
      {"S-1-1-0", "Everyone"},       {"S-1-5-11", "Authenticated Users"},
      {"S-1-5-32-545", "Users"},     {"S-1-5-4", "Interactive"},
      {"S-1-5-32-546", "Guests"},    {"S-1-5-7", "Anonymous"},
      {"S-1-5-19", "Local Service"}, {"S-1-5-20", "Network Service"},
      {"S-1-3-0", "Creator Owner"},
  };
  for (const auto& name : kNames) {
    if (sid == name[0]) return std::string(name[1]) + " (" + sid + ")";
  }
  return sid;
}

// What changes a folder or what is in it: writing or adding a file, adding a folder, writing
// its attributes, deleting in it or it, and changing its DACL or owner; the generic rights that
// hold them.
constexpr std::uint32_t kChanges =
    0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;
// What reads a file: its data, and the generic right that holds it.
constexpr std::uint32_t kReads = 0x1 | 0x80000000u;
constexpr std::uint8_t kAccessAllowed = 0;
constexpr std::uint8_t kInheritOnly = 0x08;

// Why osinfo, as SYSTEM or an administrator, must not trust path: refused (what osinfo will not
// do there, "will not write in D:\metrics") and the reason, a reparse point, an owner or an
// entry of its DACL that gives rights of mask to another; "" when it may.
std::string Untrusted(Api& api, const std::string& path, std::uint32_t attributes,
                      const std::string& refusal, std::uint32_t mask, const char* allows) {
  std::string user;
  bool administrator = false;
  if (!api.ProcessUser(&user, &administrator)) return std::string();  // off NT
  if (user != "S-1-5-18" && !administrator) return std::string();     // it acts as itself
  const std::string refused =
      refusal + " as " + (user == "S-1-5-18" ? "SYSTEM" : "an administrator") + ": ";
  if ((attributes & fileapi::kFileAttributeReparsePoint) != 0) {
    return refused + "it is a reparse point (a link or a junction), which may lead anywhere";
  }
  fileapi::Security security;
  const std::uint32_t error = api.GetSecurity(path.c_str(), &security);
  if (error != 0) return refused + "its permissions cannot be read: " + SystemWords(api, error);
  if (!Trusted(security.owner, user)) {
    return refused + "it is owned by " + Named(security.owner) + ", who may change it";
  }
  if (!security.dacl) return refused + "it has no access list, so that anyone may change it";
  for (const fileapi::Ace& ace : security.aces) {
    // Deny entries only take away; those that apply to what is made inside only are not the
    // folder's own.
    if (ace.type != kAccessAllowed || (ace.flags & kInheritOnly) != 0) continue;
    if ((ace.mask & mask) != 0 && !Trusted(ace.sid, user)) {
      return refused + Named(ace.sid) + " may " + allows;
    }
  }
  return std::string();
}

}  // namespace

std::string UntrustedFolder(Api& api, const std::string& folder, std::uint32_t attributes) {
  return Untrusted(api, folder, attributes, "will not write in " + folder, kChanges,
                   "write, add or delete in it");
}

std::string ReadCredentials(Api& api, const std::string& path, std::string& credentials) {
  credentials.clear();
  const std::string what = "the credentials file " + path;
  const std::uint32_t attributes = api.GetFileAttributesA(path.c_str());
  if (attributes == fileapi::kInvalidFileAttributes) {
    const std::uint32_t error = api.GetLastError();
    if (error == fileapi::kErrorFileNotFound || error == fileapi::kErrorPathNotFound) {
      return what + ": no such file";
    }
    return what + ": " + Why(api, error);
  }
  if ((attributes & fileapi::kFileAttributeDirectory) != 0) return what + " is a folder";
  // Its folder too: who may change the folder may put another file in the file's place.
  const std::string::size_type slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos             ? std::string(".")
                             : slash == 0 || path[slash - 1] == ':' ? path.substr(0, slash + 1)
                                                                    : path.substr(0, slash);
  const std::string refusal = "will not read " + what;
  std::string untrusted =
      Untrusted(api, path, attributes, refusal, kChanges | kReads, "read or change it");
  if (untrusted.empty()) {
    const std::uint32_t folderAttributes = api.GetFileAttributesA(folder.c_str());
    untrusted = Untrusted(
        api, folder, folderAttributes == fileapi::kInvalidFileAttributes ? 0 : folderAttributes,
        refusal + " in " + folder, kChanges, "write, add or delete in it");
  }
  if (!untrusted.empty()) return untrusted;
  File file(api, api.CreateFileA(path.c_str(), fileapi::kGenericRead, fileapi::kFileShareRead,
                                 fileapi::kOpenExisting, fileapi::kFileAttributeNormal));
  if (!file.Open()) return "cannot read " + what + ": " + Why(api, api.GetLastError());
  char buffer[1024];
  std::uint32_t count = 0;
  if (api.ReadFile(file.Get(), buffer, sizeof buffer, &count) == 0) {
    return "cannot read " + what + ": " + Why(api, api.GetLastError());
  }
  file.Close();
  std::string line(buffer, count);
  line = line.substr(0, line.find_first_of("\r\n"));
  const std::string::size_type colon = line.find(':');
  if (colon == std::string::npos || colon == 0 || count == sizeof buffer) {
    return what + " does not hold one line USER:PASSWORD";
  }
  credentials = line;
  return std::string();
}

std::string WriteStandardOutput(Api& api, const std::string& text) {
  if (WriteWhole(api, api.GetStdHandle(fileapi::kStdOutputHandle), text)) return std::string();
  return "cannot write to standard output: " + Why(api, api.GetLastError());
}

std::string ReplaceTextFile(Api& api, const std::string& folder, const std::string& name,
                            const std::string& text) {
  if (folder.empty()) return "no folder given";
  const std::uint32_t attributes = api.GetFileAttributesA(folder.c_str());
  if (attributes == fileapi::kInvalidFileAttributes) {
    const std::uint32_t error = api.GetLastError();
    if (error == fileapi::kErrorFileNotFound || error == fileapi::kErrorPathNotFound) {
      return folder + ": no such folder";
    }
    return folder + ": " + Why(api, error);
  }
  if ((attributes & fileapi::kFileAttributeDirectory) == 0) return folder + " is not a folder";
  const std::string untrusted = UntrustedFolder(api, folder, attributes);
  if (!untrusted.empty()) return untrusted;
  const char last = folder.back();
  const std::string base = folder + (last == '\\' || last == '/' || last == ':' ? "" : "\\");
  const std::string target = base + name;
  // Unique to this process, so that two runs at once do not write one file, and of a name no
  // other user can foresee; made new, so that no file or link put there first is opened.
  // Collectors read *.prom only.
  const std::string pid = Decimal(api.GetCurrentProcessId());
  std::string temporary;
  Handle made = fileapi::InvalidHandle();
  for (int attempt = 0; attempt < 8 && made == fileapi::InvalidHandle(); ++attempt) {
    temporary = target + "." + pid + "." + Decimal(api.Unforeseeable()) + ".tmp";
    made = api.CreateFileA(temporary.c_str(), fileapi::kGenericWrite, 0, fileapi::kCreateNew,
                           fileapi::kFileAttributeNormal | fileapi::kFileFlagOpenReparsePoint);
    if (made == fileapi::InvalidHandle() && api.GetLastError() != fileapi::kErrorFileExists) break;
  }
  {
    File file(api, made);
    if (!file.Open()) return "cannot write in " + folder + ": " + Why(api, api.GetLastError());
    // On disk before the rename, so that a crash leaves the old file rather than an empty one.
    if (!WriteWhole(api, file.Get(), text) || !api.FlushFileBuffers(file.Get()) || !file.Close()) {
      const std::uint32_t error = api.GetLastError();
      file.Close();  // an open file cannot be deleted
      api.DeleteFileA(temporary.c_str());
      return "cannot write " + temporary + ": " + Why(api, error);
    }
  }
  if (api.MoveFileExA(temporary.c_str(), target.c_str(),
                      fileapi::kMoveFileReplaceExisting | fileapi::kMoveFileWriteThrough)) {
    return std::string();
  }
  std::uint32_t error = api.GetLastError();
  std::string left;
  if (error == fileapi::kErrorCallNotImplemented) {
    // Windows 95, 98 and Me: no rename replaces a file. The old one is renamed away first, so
    // a reader sees it, the new one, or for the moment between two renames neither; never a
    // part of one.
    const std::string old = target + "." + pid + ".old";
    bool hadOld = true;
    if (!api.MoveFileA(target.c_str(), old.c_str())) {
      error = api.GetLastError();
      hadOld = false;
    }
    if (hadOld || error == fileapi::kErrorFileNotFound) {
      if (api.MoveFileA(temporary.c_str(), target.c_str())) {
        if (hadOld) api.DeleteFileA(old.c_str());
        return std::string();
      }
      error = api.GetLastError();
      // Nothing lost: the old file goes back, or where it is is said.
      if (hadOld && !api.MoveFileA(old.c_str(), target.c_str())) {
        left = "; the old file is left as " + old;
      }
    }
  }
  api.DeleteFileA(temporary.c_str());
  return "cannot replace " + target + ": " + Why(api, error) + left;
}

int PutMetrics(Api& api, const char* folder, const std::string& text, std::string& complaint) {
  complaint = folder == nullptr ? WriteStandardOutput(api, text)
                                : ReplaceTextFile(api, folder, "zorvik_osinfo.prom", text);
  return complaint.empty() ? 0 : 1;
}
