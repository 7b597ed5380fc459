// Small helpers over the registry API for the server's registration.
#include "server/win32/registry_key.h"

#include <cwchar>
#include <vector>

namespace audioinfo::server {
namespace {

// Far longer than any module path; a longer value is not one of ours.
constexpr DWORD kMaxTextBytes = 64 * 1024;

// The length check keeps a lone quote, which is both front and back, from being taken for a pair;
// an empty path also stops there, before front() is called.
std::wstring Unquoted(const std::wstring& path) {
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
  return path;
}

// The long form of a path to an existing file; the path itself otherwise.
std::wstring LongForm(const std::wstring& path) {
  // The sizing call counts the terminating null, while the filling call returns the length without
  // it. So n >= needed below means the name no longer fitted, and the path is returned as it came.
  DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0 || needed > kMaxTextBytes) return path;
  std::wstring out(needed, L'\0');
  DWORD n = GetLongPathNameW(path.c_str(), out.data(), needed);
  if (n == 0 || n >= needed) return path;
  out.resize(n);
  return out;
}

}  // namespace

// Closes the key held so far, then takes over the other's. The source is left with a null key, so
// its destructor closes nothing. Keys with owned_ false, such as HKEY_CLASSES_ROOT from
// OpenClasses, are not closed.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    if (owned_ && key_) RegCloseKey(key_);
    key_ = other.key_;
    owned_ = other.owned_;
    other.key_ = nullptr;
  }
  return *this;
}

RegistryKey::~RegistryKey() {
  if (owned_ && key_) RegCloseKey(key_);
}

HRESULT SetKey(HKEY root, const std::wstring& key, const std::wstring* value, const wchar_t* name,
               const std::wstring* named) {
  HKEY handle = nullptr;
  LONG status =
      RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // REG_SZ sizes are in bytes and include the terminating null: "0" gives (1 + 1) * 2 = 4.
  auto bytes = [](const std::wstring& s) { return static_cast<DWORD>((s.size() + 1) * sizeof(wchar_t)); };
  if (value) {
    status = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), bytes(*value));
  }
  if (status == ERROR_SUCCESS && name && named) {
    status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(named->c_str()), bytes(*named));
  }
  RegCloseKey(handle);
  return HRESULT_FROM_WIN32(status);
}

HRESULT RemoveTree(HKEY root, const std::wstring& key) {
  // A key that is already gone counts as removed, so unregistration can be repeated.
  LONG status = RegDeleteTreeW(root, key.c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return S_OK;
  return HRESULT_FROM_WIN32(status);
}

void RemoveIfEmpty(HKEY root, const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
  DWORD subkeys = 1, values = 1;
  LONG status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                 nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  // RegDeleteKeyW refuses a key that has subkeys, so one created since the query keeps its parent.
  if (status == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyW(root, key.c_str());
}

bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// Returns nullopt when the key or value is missing, and an empty string when it exists but can't
// be read as text or is too long. SamePath rejects the empty string, so UnregisterServer leaves
// such a registration alone.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& key, const wchar_t* name) {
  // REG_EXPAND_SZ values are expanded and pass as REG_SZ.
  constexpr DWORD kFlags = RRF_RT_REG_SZ;
  DWORD bytes = 0;
  LONG status = RegGetValueW(root, key.c_str(), name, kFlags, nullptr, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  // Expansion can need more room than the first answer: try a few times.
  for (int attempt = 0; attempt < 3 && status == ERROR_SUCCESS && bytes <= kMaxTextBytes; ++attempt) {
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(root, key.c_str(), name, kFlags, nullptr, text.data(), &size);
    if (status == ERROR_SUCCESS) return std::wstring(text.data(), wcsnlen(text.data(), text.size()));
    // The call has put the size it needs into size; resetting status lets the loop try again with
    // a larger buffer.
    if (status == ERROR_MORE_DATA) {
      bytes = size;
      status = ERROR_SUCCESS;
    }
  }
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  return std::wstring();
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The long forms are compared only when the plain texts differ, so that a short 8.3 name such as
// C:\PROGRA~1 can match its full spelling.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  std::wstring left = Unquoted(a), right = Unquoted(b);
  if (left.empty() || right.empty()) return false;
  return SameTextIgnoringCase(left, right) || SameTextIgnoringCase(LongForm(left), LongForm(right));
}

}  // namespace audioinfo::server
