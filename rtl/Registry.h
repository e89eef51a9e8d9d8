// A read-only registry object in the manner of the component library's:
// it starts at HKEY_CURRENT_USER, opens one key at a time relative to its
// root, and closes that key when it closes or is destroyed.
#pragma once

#include <string>

#include "winapi/WinApi.h"

namespace rtl {

// Owns one open registry key; move-only.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(winapi::RegKey key) : key_(key) {}
  ~RegKey() { Close(); }
  RegKey(RegKey&& other) noexcept : key_(other.Release()) {}
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  bool Valid() const { return key_ != nullptr; }
  winapi::RegKey Get() const { return key_; }
  winapi::RegKey Release();
  void Close();

 private:
  winapi::RegKey key_ = nullptr;
};

class TRegistry {
 public:
  TRegistry() = default;

  void SetRootKey(winapi::RegKey root);
  winapi::RegKey RootKey() const { return root_; }

  // True when the key opens for reading; asks for KEY_READ, then for
  // READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, then for
  // KEY_QUERY_VALUE alone. Never asks for write access; never raises.
  bool OpenKeyReadOnly(const std::string& path);
  // True when the key opens with READ_CONTROL | KEY_ENUMERATE_SUB_KEYS |
  // KEY_QUERY_VALUE; closes it again at once. Never raises.
  bool KeyExists(const std::string& path);
  // "" for an absent value or one without data; the text of REG_SZ and
  // REG_EXPAND_SZ up to its first NUL, unexpanded; ERegistryException otherwise.
  std::string ReadString(const std::string& name);
  void CloseKey();

 private:
  RegKey Open(const std::string& path, std::uint32_t access) const;

  winapi::RegKey root_ = winapi::HKeyCurrentUser();
  RegKey current_;
};

}  // namespace rtl
