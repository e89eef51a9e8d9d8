#include <zorvik/rtl/Registry.h>

#include <algorithm>
#include <vector>

#include <zorvik/rtl/SysUtils.h>

namespace rtl {
namespace {

// Messages of this build of the library, in Windows-1252.
constexpr const char* kInvalidType =
    "Type de donn\xE9"
    "es incorrect pour '%s'";
constexpr const char* kGetDataFailed =
    "Echec \xE0 l'obtention des donn\xE9"
    "es pour '%s'";

constexpr std::uint32_t kReadAccess[] = {
    winapi::kKeyRead,
    winapi::kReadControl | winapi::kKeyEnumerateSubKeys | winapi::kKeyQueryValue,
    winapi::kKeyQueryValue,
};

// Paths are relative to the root; a leading backslash says so explicitly.
const char* RelativePath(const std::string& path) {
  return (!path.empty() && path[0] == '\\') ? path.c_str() + 1 : path.c_str();
}

}  // namespace

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  if (this != &other) {
    Close();
    key_ = other.Release();
  }
  return *this;
}

winapi::RegKey RegKey::Release() {
  winapi::RegKey key = key_;
  key_ = nullptr;
  return key;
}

void RegKey::Close() {
  if (key_ != nullptr) winapi::Current().RegCloseKey(Release());
}

void TRegistry::SetRootKey(winapi::RegKey root) {
  CloseKey();
  root_ = root;
}

RegKey TRegistry::Open(const std::string& path, std::uint32_t access) const {
  winapi::RegKey key = nullptr;
  if (winapi::Current().RegOpenKeyExA(root_, RelativePath(path), 0, access | view_, &key) !=
      winapi::kErrorSuccess) {
    return RegKey();
  }
  return RegKey(key);
}

bool TRegistry::OpenKeyReadOnly(const std::string& path) {
  for (const std::uint32_t access : kReadAccess) {
    RegKey key = Open(path, access);
    if (key.Valid()) {
      current_ = std::move(key);
      return true;
    }
  }
  return false;
}

bool TRegistry::KeyExists(const std::string& path) { return Open(path, kReadAccess[1]).Valid(); }

bool TRegistry::KeyPresent(const std::string& path) {
  winapi::RegKey key = nullptr;
  const long status = winapi::Current().RegOpenKeyExA(root_, RelativePath(path), 0,
                                                      winapi::kKeyQueryValue | view_, &key);
  if (status == winapi::kErrorFileNotFound) return false;
  if (status != winapi::kErrorSuccess)
    throw ERegistryException(FormatMessage1(kGetDataFailed, path));
  RegKey(key).Close();
  return true;
}

std::string TRegistry::ReadString(const std::string& name) {
  winapi::Api& api = winapi::Current();
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (api.RegQueryValueExA(current_.Get(), name.c_str(), &type, nullptr, &size) !=
          winapi::kErrorSuccess ||
      size == 0) {
    return std::string();
  }
  std::vector<std::uint8_t> data(size);
  if (api.RegQueryValueExA(current_.Get(), name.c_str(), &type, data.data(), &size) !=
      winapi::kErrorSuccess) {
    throw ERegistryException(FormatMessage1(kGetDataFailed, name));
  }
  if (type != winapi::kRegSz && type != winapi::kRegExpandSz) {
    throw ERegistryException(FormatMessage1(kInvalidType, name));
  }
  // The second call may report fewer bytes than the first; never read past either.
  const auto end = data.begin() + std::min<std::size_t>(size, data.size());
  return std::string(data.begin(), std::find(data.begin(), end, std::uint8_t{0}));
}

bool TRegistry::ValueExists(const std::string& name) {
  std::uint32_t size = 0;
  return winapi::Current().RegQueryValueExA(current_.Get(), name.c_str(), nullptr, nullptr,
                                            &size) == winapi::kErrorSuccess;
}

std::uint32_t TRegistry::ReadInteger(const std::string& name) {
  std::uint32_t type = 0;
  std::uint8_t data[4] = {};
  std::uint32_t size = sizeof data;
  const long status =
      winapi::Current().RegQueryValueExA(current_.Get(), name.c_str(), &type, data, &size);
  if (status != winapi::kErrorSuccess)
    throw ERegistryException(FormatMessage1(kGetDataFailed, name));
  if (type != winapi::kRegDword || size != sizeof data) {
    throw ERegistryException(FormatMessage1(kInvalidType, name));
  }
  // REG_DWORD is little-endian, as every Windows processor is.
  return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

std::vector<std::string> TRegistry::ReadMultiString(const std::string& name) {
  winapi::Api& api = winapi::Current();
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  std::vector<std::string> texts;
  long status = api.RegQueryValueExA(current_.Get(), name.c_str(), &type, nullptr, &size);
  if (status == winapi::kErrorFileNotFound) return texts;
  std::vector<std::uint8_t> data;
  for (int tries = 0; status == winapi::kErrorSuccess; ++tries) {
    data.resize(size);
    status = api.RegQueryValueExA(current_.Get(), name.c_str(), &type, data.data(), &size);
    if (status == winapi::kErrorSuccess) break;
    // Grown since it was measured: asked again with its size now, twice at most.
    if (status == winapi::kErrorMoreData && tries < 2) status = winapi::kErrorSuccess;
  }
  if (status != winapi::kErrorSuccess) {
    throw ERegistryException(FormatMessage1(kGetDataFailed, name));
  }
  if (type != winapi::kRegMultiSz) throw ERegistryException(FormatMessage1(kInvalidType, name));
  // Texts end at a NUL. An empty one within is kept: PendingFileRenameOperations pairs each file
  // with an empty text to delete it. The empty ones at the end only end the list.
  auto end = data.begin() + std::min<std::size_t>(size, data.size());
  while (end != data.begin() && end[-1] == 0) --end;
  for (auto at = data.begin(); at != end;) {
    const auto nul = std::find(at, end, std::uint8_t{0});
    texts.emplace_back(at, nul);
    at = nul == end ? end : nul + 1;
  }
  return texts;
}

void TRegistry::CloseKey() { current_.Close(); }

}  // namespace rtl
