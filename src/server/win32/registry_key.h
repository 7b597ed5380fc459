// Small helpers over the registry API for the server's registration.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace audioinfo::server {

// A registry key that is closed when it goes; the predefined roots are not owned.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(HKEY key, bool owned) : key_(key), owned_(owned) {}
  RegistryKey(RegistryKey&& other) noexcept : key_(other.key_), owned_(other.owned_) { other.key_ = nullptr; }
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool owned_ = false;
};

// Creates root\key and sets its default value (when value is given) and one
// named value (when name and named are given).
HRESULT SetKey(HKEY root, const std::wstring& key, const std::wstring* value, const wchar_t* name = nullptr,
               const std::wstring* named = nullptr);

// Removes root\key with everything under it; a missing key is fine.
HRESULT RemoveTree(HKEY root, const std::wstring& key);

// Removes root\key when it has neither subkeys nor values; failing is fine.
void RemoveIfEmpty(HKEY root, const std::wstring& key);

bool KeyExists(HKEY root, const std::wstring& key);

// A text value (REG_SZ, or REG_EXPAND_SZ expanded) of root\key; the default
// value when name is null. Nothing when the key or value is missing; an empty
// text when it can't be read as text or is too long to be a path.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& key, const wchar_t* name = nullptr);

// Whether two spellings name the same file: case, surrounding quotes and
// short (8.3) names do not matter.
bool SamePath(const std::wstring& a, const std::wstring& b);

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b);

}  // namespace audioinfo::server
