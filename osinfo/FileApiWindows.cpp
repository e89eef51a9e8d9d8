// The real side of osinfo's file seam: each call goes to Windows unchanged. The security calls,
// which Windows 95, 98 and Me lack, are found in advapi32 when they are made.
#include <windows.h>

#include <aclapi.h>

#include "Found.h"
#include "FileApi.h"

namespace fileapi {
namespace {

static_assert(sizeof(DWORD) == sizeof(std::uint32_t), "DWORD is 32 bits");

using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
using GetNamedSecurityInfoFn = DWORD(WINAPI*)(LPCSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                              PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);
using GetAceFn = BOOL(WINAPI*)(PACL, DWORD, LPVOID*);
using GetSidIdentifierAuthorityFn = PSID_IDENTIFIER_AUTHORITY(WINAPI*)(PSID);
using GetSidSubAuthorityCountFn = PUCHAR(WINAPI*)(PSID);
using GetSidSubAuthorityFn = PDWORD(WINAPI*)(PSID, DWORD);

// advapi32's security calls, found when asked; all null off NT.
class Security {
 public:
  Security()
      : advapi32_((GetVersion() & 0x80000000u) == 0 ? LoadLibraryA("advapi32.dll") : nullptr),
        openToken(Found<OpenProcessTokenFn>(advapi32_, "OpenProcessToken")),
        tokenInformation(Found<GetTokenInformationFn>(advapi32_, "GetTokenInformation")),
        namedSecurityInfo(Found<GetNamedSecurityInfoFn>(advapi32_, "GetNamedSecurityInfoA")),
        getAce(Found<GetAceFn>(advapi32_, "GetAce")),
        authority(Found<GetSidIdentifierAuthorityFn>(advapi32_, "GetSidIdentifierAuthority")),
        subCount(Found<GetSidSubAuthorityCountFn>(advapi32_, "GetSidSubAuthorityCount")),
        sub(Found<GetSidSubAuthorityFn>(advapi32_, "GetSidSubAuthority")) {}
  ~Security() {
    if (advapi32_ != nullptr) FreeLibrary(advapi32_);
  }
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;

  bool Complete() const {
    return openToken && tokenInformation && namedSecurityInfo && getAce && authority && subCount &&
           sub;
  }

  // "S-1-5-32-544": written here, since ConvertSidToStringSid came only with Windows 2000.
  std::string Text(PSID sid) const {
    const SID_IDENTIFIER_AUTHORITY* id = authority(sid);
    unsigned long long value = 0;
    for (const BYTE byte : id->Value) value = value << 8 | byte;
    std::string text = "S-1-" + Decimal(value);
    const UCHAR count = *subCount(sid);
    for (DWORD i = 0; i < count; ++i) text += "-" + Decimal(*sub(sid, i));
    return text;
  }

 private:
  static std::string Decimal(unsigned long long value) {
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
      value /= 10;
    } while (value != 0);
    return digits;
  }

  HMODULE advapi32_;

 public:
  const OpenProcessTokenFn openToken;
  const GetTokenInformationFn tokenInformation;
  const GetNamedSecurityInfoFn namedSecurityInfo;
  const GetAceFn getAce;
  const GetSidIdentifierAuthorityFn authority;
  const GetSidSubAuthorityCountFn subCount;
  const GetSidSubAuthorityFn sub;
};

class RealApi final : public Api {
 public:
  std::uint32_t GetFileAttributesA(const char* path) override { return ::GetFileAttributesA(path); }
  Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t share,
                     std::uint32_t disposition, std::uint32_t attributes) override {
    return ::CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
  }
  int ReadFile(Handle file, void* data, std::uint32_t size, std::uint32_t* read) override {
    DWORD done = 0;
    const BOOL ok = ::ReadFile(file, data, size, &done, nullptr);
    *read = done;
    return ok;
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
  std::uint32_t Unforeseeable() override {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint32_t>(counter.QuadPart) * 2654435761u ^ ::GetTickCount();
  }
  Handle GetStdHandle(std::uint32_t which) override { return ::GetStdHandle(which); }
  std::uint32_t FormatMessageA(std::uint32_t flags, std::uint32_t error, char* text,
                               std::uint32_t size) override {
    return ::FormatMessageA(flags, nullptr, error, 0, text, size, nullptr);
  }

  bool ProcessUser(std::string* sid, bool* administrator) override {
    Security calls;
    HANDLE token = nullptr;
    if (!calls.Complete() || !calls.openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return false;
    }
    alignas(8) BYTE buffer[4096];
    DWORD size = 0;
    bool known = calls.tokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != 0;
    if (known) *sid = calls.Text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    DWORD elevated = 0;
    if (calls.tokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(20),  // TokenElevation
                               &elevated, sizeof elevated, &size)) {
      *administrator = elevated != 0;
    } else if (calls.tokenInformation(token, TokenGroups, buffer, sizeof buffer, &size)) {
      // Before Vista, an administrator is one whose token holds the group, enabled.
      const auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer);
      *administrator = false;
      for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if ((groups->Groups[i].Attributes & SE_GROUP_ENABLED) != 0 &&
            calls.Text(groups->Groups[i].Sid) == "S-1-5-32-544") {
          *administrator = true;
        }
      }
    } else {
      known = false;
    }
    CloseHandle(token);
    return known;
  }

  std::uint32_t GetSecurity(const char* path, fileapi::Security* security) override {
    Security calls;
    if (!calls.Complete()) return ERROR_CALL_NOT_IMPLEMENTED;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = calls.namedSecurityInfo(
        path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
        nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return error;
    security->owner = owner != nullptr ? calls.Text(owner) : std::string();
    security->dacl = dacl != nullptr;
    security->aces.clear();
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!calls.getAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<ACE_HEADER*>(ace);
      fileapi::Ace entry{header->AceType, header->AceFlags, 0, std::string()};
      // The allowed and denied ACEs of a file keep their mask and SID alike.
      if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        entry.mask = allowed->Mask;
        entry.sid = calls.Text(const_cast<DWORD*>(&allowed->SidStart));
      }
      security->aces.push_back(entry);
    }
    LocalFree(descriptor);
    return 0;
  }
};

// At namespace scope: it has no state, and a local static would take a lock on first use.
RealApi real;

}  // namespace

Api& System() { return real; }

}  // namespace fileapi
