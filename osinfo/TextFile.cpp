// The Windows side of osinfo --prometheus and --textfile.
#include "TextFile.h"

#include <windows.h>

namespace {

// A file handle, closed when it goes.
class File {
 public:
  explicit File(HANDLE handle) : handle_(handle) {}
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    const bool closed = handle_ == INVALID_HANDLE_VALUE || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::string Decimal(DWORD value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// The system's words for an error code, without the line end it puts after them.
std::string Why(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string why(text, length);
  while (!why.empty() &&
         (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.')) {
    why.pop_back();
  }
  if (why.empty()) why = "error " + Decimal(error);
  return why;
}

bool WriteWhole(HANDLE file, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk =
        static_cast<DWORD>(text.size() - done > 0x10000 ? 0x10000 : text.size() - done);
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace

bool WriteStandardOutput(const std::string& text) {
  return WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

std::string ReplaceTextFile(const std::string& folder, const std::string& name,
                            const std::string& text) {
  if (folder.empty()) return "no folder given";
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return folder + ": no such folder";
  }
  const char last = folder.back();
  const std::string base = folder + (last == '\\' || last == '/' || last == ':' ? "" : "\\");
  const std::string target = base + name;
  // Unique to this process, so that two runs at once do not write one file; collectors read
  // *.prom only.
  const std::string pid = Decimal(GetCurrentProcessId());
  const std::string temporary = target + "." + pid + ".tmp";
  {
    File file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Open()) return "cannot write in " + folder + ": " + Why(GetLastError());
    // On disk before the rename, so that a crash leaves the old file rather than an empty one.
    if (!WriteWhole(file.Get(), text) || !FlushFileBuffers(file.Get()) || !file.Close()) {
      const DWORD error = GetLastError();
      file.Close();  // an open file cannot be deleted
      DeleteFileA(temporary.c_str());
      return "cannot write " + temporary + ": " + Why(error);
    }
  }
  if (MoveFileExA(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::string();
  }
  DWORD error = GetLastError();
  if (error == ERROR_CALL_NOT_IMPLEMENTED) {
    // Windows 95, 98 and Me: no rename replaces a file. The old one is renamed away first, so
    // a reader sees it, the new one, or for the moment between two renames neither; never a
    // part of one.
    const std::string old = target + "." + pid + ".old";
    const bool hadOld = MoveFileA(target.c_str(), old.c_str()) != 0;
    if (MoveFileA(temporary.c_str(), target.c_str())) {
      if (hadOld) DeleteFileA(old.c_str());
      return std::string();
    }
    error = GetLastError();
    if (hadOld) MoveFileA(old.c_str(), target.c_str());
  }
  DeleteFileA(temporary.c_str());
  return "cannot replace " + target + ": " + Why(error);
}
