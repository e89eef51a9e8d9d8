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
  const char last = folder.back();
  const std::string base = folder + (last == '\\' || last == '/' || last == ':' ? "" : "\\");
  const std::string target = base + name;
  // Unique to this process, so that two runs at once do not write one file; collectors read
  // *.prom only.
  const std::string pid = Decimal(api.GetCurrentProcessId());
  const std::string temporary = target + "." + pid + ".tmp";
  {
    File file(api, api.CreateFileA(temporary.c_str(), fileapi::kGenericWrite, 0,
                                   fileapi::kCreateAlways, fileapi::kFileAttributeNormal));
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
