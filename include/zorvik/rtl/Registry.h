// A read-only registry object in the manner of the component library's:
// it starts at HKEY_CURRENT_USER, opens one key at a time relative to its
// root, and closes that key when it closes or is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zorvik/winapi/WinApi.h>

namespace rtl {

// Owns one open registry key, which it closes; move-only.
class RegKey {
 public:
  // Owns no key.
  RegKey() = default;
  // Owns key, which must be open (or null for none).
  explicit RegKey(winapi::RegKey key) : key_(key) {}
  // Closes the key it owns.
  ~RegKey() { Close(); }
  // Takes other's key; other owns none afterwards.
  RegKey(RegKey&& other) noexcept : key_(other.Release()) {}
  // Closes the key it owns, then takes other's.
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // True when it owns a key.
  bool Valid() const { return key_ != nullptr; }
  // The key it owns, still owned, or null.
  winapi::RegKey Get() const { return key_; }
  // The key it owned, now the caller's to close, or null.
  winapi::RegKey Release();
  // Closes the key it owns, if any.
  void Close();

 private:
  winapi::RegKey key_ = nullptr;
};

// Reads the registry; never asks for write access.
class TRegistry {
 public:
  // Rooted at HKEY_CURRENT_USER, with no key open.
  TRegistry() = default;

  // Closes the open key and makes later paths relative to root.
  void SetRootKey(winapi::RegKey root);
  // The key that paths are relative to.
  winapi::RegKey RootKey() const { return root_; }
  // Adds view (winapi::kKeyWow64_64Key, or 0 for the process's own view) to every access asked
  // from now on.
  void SetView(std::uint32_t view) { view_ = view; }

  // True when the key opens for reading (KEY_READ, else READ_CONTROL | KEY_ENUMERATE_SUB_KEYS |
  // KEY_QUERY_VALUE, else KEY_QUERY_VALUE), which it keeps open; never raises.
  bool OpenKeyReadOnly(const std::string& path);
  // True when the key opens with READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
  // closed again at once; never raises.
  bool KeyExists(const std::string& path);
  // True when the key opens with KEY_QUERY_VALUE, closed again at once, false when it is not
  // there; rtl::ERegistryException naming it when it is there but cannot be opened.
  bool KeyPresent(const std::string& path);
  // The open key's value: "" when absent or without data, the text of REG_SZ and REG_EXPAND_SZ
  // up to its first NUL, unexpanded; rtl::ERegistryException naming it otherwise.
  std::string ReadString(const std::string& name);
  // True when the open key has the value; never raises.
  bool ValueExists(const std::string& name);
  // The open key's REG_DWORD value; rtl::ERegistryException naming it when it is absent, of
  // another type or cannot be read.
  std::uint32_t ReadInteger(const std::string& name);
  // The open key's REG_MULTI_SZ value, its texts split at each NUL, those at its end left out:
  // none when absent; rtl::ERegistryException naming it when it is of another type or cannot be
  // read.
  std::vector<std::string> ReadMultiString(const std::string& name);
  // Closes the open key, if any.
  void CloseKey();

 private:
  RegKey Open(const std::string& path, std::uint32_t access) const;

  winapi::RegKey root_ = winapi::HKeyCurrentUser();
  std::uint32_t view_ = 0;
  RegKey current_;
};

}  // namespace rtl
