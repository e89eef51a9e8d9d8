// osinfo's seam to Windows's files: exactly the raw calls its writer makes, with their
// Windows meanings and results. The real side forwards each one unchanged; tests bind a fake
// folder whose calls fail as a table says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileapi {

// A file HANDLE.
using Handle = void*;

// INVALID_HANDLE_VALUE.
inline Handle InvalidHandle() { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1)); }

// INVALID_FILE_ATTRIBUTES.
constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
// FILE_ATTRIBUTE_DIRECTORY.
constexpr std::uint32_t kFileAttributeDirectory = 0x10;
// FILE_ATTRIBUTE_NORMAL.
constexpr std::uint32_t kFileAttributeNormal = 0x80;
// FILE_ATTRIBUTE_REPARSE_POINT: a symbolic link, a junction or a mount point.
constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
// FILE_FLAG_OPEN_REPARSE_POINT.
constexpr std::uint32_t kFileFlagOpenReparsePoint = 0x00200000u;
// CREATE_NEW.
constexpr std::uint32_t kCreateNew = 1;
// ERROR_FILE_EXISTS.
constexpr std::uint32_t kErrorFileExists = 80;
// GENERIC_WRITE.
constexpr std::uint32_t kGenericWrite = 0x40000000u;
// GENERIC_READ, FILE_SHARE_READ and OPEN_EXISTING.
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kFileShareRead = 1;
constexpr std::uint32_t kOpenExisting = 3;
// CREATE_ALWAYS.
constexpr std::uint32_t kCreateAlways = 2;
// MOVEFILE_REPLACE_EXISTING.
constexpr std::uint32_t kMoveFileReplaceExisting = 0x1;
// MOVEFILE_WRITE_THROUGH.
constexpr std::uint32_t kMoveFileWriteThrough = 0x8;
// STD_OUTPUT_HANDLE.
constexpr std::uint32_t kStdOutputHandle = static_cast<std::uint32_t>(-11);
// FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM.
constexpr std::uint32_t kFormatMessageFromSystem = 0x200 | 0x1000;
// ERROR_FILE_NOT_FOUND.
constexpr std::uint32_t kErrorFileNotFound = 2;
// ERROR_PATH_NOT_FOUND.
constexpr std::uint32_t kErrorPathNotFound = 3;
// ERROR_CALL_NOT_IMPLEMENTED: what MoveFileExA gives on Windows 95, 98 and Me.
constexpr std::uint32_t kErrorCallNotImplemented = 120;

// An access control entry of a DACL, its SID as text ("S-1-5-32-545").
struct Ace {
  std::uint8_t type;   // ACCESS_ALLOWED_ACE_TYPE 0, ACCESS_DENIED_ACE_TYPE 1, ...
  std::uint8_t flags;  // INHERIT_ONLY_ACE 0x08 among them
  std::uint32_t mask;
  std::string sid;
};

// A folder's owner and DACL.
struct Security {
  std::string owner;  // its SID as text
  bool dacl;          // false for a NULL DACL, which lets everyone do everything
  std::vector<Ace> aces;
};

// The calls osinfo makes to write standard output and its text file.
class Api {
 public:
  virtual ~Api() = default;

  // GetFileAttributesA: the attributes, or kInvalidFileAttributes.
  virtual std::uint32_t GetFileAttributesA(const char* path) = 0;
  // CreateFileA with no security attributes and no template: the file, or InvalidHandle().
  virtual Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share,
                             std::uint32_t disposition, std::uint32_t attributes) = 0;
  // WriteFile without overlapping: nonzero on success, with the bytes written in written.
  virtual int WriteFile(Handle file, const void* data, std::uint32_t size,
                        std::uint32_t* written) = 0;
  // ReadFile without overlapping: nonzero on success, with the bytes read in read.
  virtual int ReadFile(Handle file, void* data, std::uint32_t size, std::uint32_t* read) {
    (void)file;
    (void)data;
    (void)size;
    *read = 0;
    return 0;
  }
  // FlushFileBuffers: nonzero on success.
  virtual int FlushFileBuffers(Handle file) = 0;
  // CloseHandle: nonzero on success.
  virtual int CloseHandle(Handle file) = 0;
  // MoveFileExA: nonzero on success.
  virtual int MoveFileExA(const char* from, const char* to, std::uint32_t flags) = 0;
  // MoveFileA: nonzero on success; fails when to exists.
  virtual int MoveFileA(const char* from, const char* to) = 0;
  // DeleteFileA: nonzero on success.
  virtual int DeleteFileA(const char* path) = 0;
  // GetLastError: the code the last failing call set.
  virtual std::uint32_t GetLastError() = 0;
  // GetCurrentProcessId.
  virtual std::uint32_t GetCurrentProcessId() = 0;
  // A number no other user can foresee, for a temporary file's name: QueryPerformanceCounter's
  // low bits mixed with GetTickCount's.
  virtual std::uint32_t Unforeseeable() { return 0; }
  // GetStdHandle: the handle, null or InvalidHandle().
  virtual Handle GetStdHandle(std::uint32_t which) = 0;
  // FormatMessageA of the system's text for error, in the user's language, into text: the
  // characters written without the NUL, 0 when there is none.
  virtual std::uint32_t FormatMessageA(std::uint32_t flags, std::uint32_t error, char* text,
                                       std::uint32_t size) = 0;
  // On NT, advapi32's OpenProcessToken(TOKEN_QUERY) and GetTokenInformation: the process's user
  // as a SID's text, and whether it acts as an administrator (TokenElevation from Vista; before
  // it, the Administrators group enabled in TokenGroups). False off NT, where nothing is asked;
  // as here, for a drive that has no security.
  virtual bool ProcessUser(std::string* sid, bool* administrator) {
    (void)sid;
    (void)administrator;
    return false;
  }
  // On NT, advapi32's GetNamedSecurityInfoA of a file's owner and DACL, then GetAce of each
  // ACE: 0, or the error.
  virtual std::uint32_t GetSecurity(const char* path, Security* security) {
    (void)path;
    (void)security;
    return kErrorCallNotImplemented;
  }
};

// The real calls; only in the Windows build.
Api& System();

}  // namespace fileapi
