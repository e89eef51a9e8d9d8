// The real side of osinfo's file seam: each call goes to Windows unchanged.
#include <windows.h>

#include "FileApi.h"

namespace fileapi {
namespace {

static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "DWORD is 32 bits");

class RealApi final : public Api {
 public:
  std::uint32_t GetFileAttributesA(const char* path) override { return ::GetFileAttributesA(path); }
  Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition, std::uint32_t attributes) override {
    return ::CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
  }
  int WriteFile(Handle file, const void* data, std::uint32_t size,
                std::uint32_t* written) override {
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file, data, size, &done, nullptr);
    *written = done;
    return ok;
  }
  int FlushFileBuffers(Handle file) override { return ::FlushFileBuffers(file); }
  int CloseHandle(Handle file) override { return ::CloseHandle(file); }
  int MoveFileExA(const char* from, const char* to, std::uint32_t flags) override {
    return ::MoveFileExA(from, to, flags);
  }
  int MoveFileA(const char* from, const char* to) override { return ::MoveFileA(from, to); }
  int DeleteFileA(const char* path) override { return ::DeleteFileA(path); }
  std::uint32_t GetLastError() override { return ::GetLastError(); }
  std::uint32_t GetCurrentProcessId() override { return ::GetCurrentProcessId(); }
  Handle GetStdHandle(std::uint32_t which) override { return ::GetStdHandle(which); }
  std::uint32_t FormatMessageA(std::uint32_t flags, std::uint32_t error, char* text,
                               std::uint32_t size) override {
    return ::FormatMessageA(flags, nullptr, error, 0, text, size, nullptr);
  }
};

// At namespace scope: it has no state, and a local static would take a lock on first use.
RealApi real;

}  // namespace

Api& System() { return real; }

}  // namespace fileapi
