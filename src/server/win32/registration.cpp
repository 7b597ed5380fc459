// Registration of the class, its ProgIDs and the type library, for the
// machine or for the current user. The keys of one registration all name one
// module: unregistration removes them only when that module is this one.
#include "server/win32/registration.h"

#include <oleauto.h>

#include <optional>
#include <string>
#include <vector>

#include "audioinfo/guids.h"
#include "server/idl_writer.h"
#include "server/interface_table.h"
#include "server/win32/module.h"
#include "server/win32/registry_key.h"

namespace audioinfo::server {
namespace {

// One registry value to write: the key, its default value, and optionally a named value.
struct Entry {
  std::wstring key;
  const std::wstring* value;
  const wchar_t* name = nullptr;
  const std::wstring* named = nullptr;
};

const GUID kLibid = ToGuid(kLibraryId);

constexpr wchar_t kClassTitle[] = L"TavloAudioInformation2 Class";
constexpr WORD kLibraryMajor = 2;
constexpr WORD kLibraryMinor = 0;
constexpr wchar_t kLibraryVersionKey[] = L"2.0";

// The type library is registered for the module's own bitness.
#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
constexpr wchar_t kSysKindKey[] = L"win64";
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
constexpr wchar_t kSysKindKey[] = L"win32";
#endif

std::wstring Braced(const Guid& guid) {
  std::string text = "{" + GuidText(guid) + "}";
  return std::wstring(text.begin(), text.end());
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(ModuleHandle(), path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

// The classes key of a scope: HKEY_CLASSES_ROOT, or the user's
// Software\Classes (created when create is set).
LONG OpenClasses(RegistrationScope scope, bool create, RegistryKey& out) {
  if (scope == RegistrationScope::kMachine) {
    out = RegistryKey(HKEY_CLASSES_ROOT, false);
    return ERROR_SUCCESS;
  }
  HKEY key = nullptr;
  LONG status = create ? RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr)
                       : RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_ALL_ACCESS, &key);
  if (status == ERROR_SUCCESS) out = RegistryKey(key, true);
  return status;
}

// The standard marshaler of automation interfaces, described by their type library.
constexpr wchar_t kAutomationMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring LibraryKey() { return L"TypeLib\\" + Braced(kLibraryId) + L"\\" + kLibraryVersionKey; }
std::wstring InterfaceKey(const Guid& iid) { return L"Interface\\" + Braced(iid); }

// The machine's library goes through RegisterTypeLib. The user's is written
// here, in the layout RegisterTypeLib uses: RegisterTypeLibForUser is not
// everywhere what its name says (Wine 8 registers machine-wide with it).
HRESULT RegisterUserLibrary(HKEY classes, ITypeLib* library, const std::wstring& path) {
  BSTR help = nullptr;
  library->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr);
  const std::wstring title = help ? std::wstring(help, SysStringLen(help)) : std::wstring();
  SysFreeString(help);
  const std::size_t slash = path.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  const std::wstring flags = L"0";
  const std::wstring libid = Braced(kLibraryId);
  const std::wstring marshaler = kAutomationMarshaler;
  const std::wstring version = kLibraryVersionKey;
  const std::wstring libraryKey = LibraryKey();
  std::vector<std::wstring> names;
  for (const AutomationInterface& face : Interfaces()) names.emplace_back(face.name.begin(), face.name.end());
  std::vector<Entry> entries = {
      {libraryKey, &title},
      {libraryKey + L"\\FLAGS", &flags},
      {libraryKey + L"\\0\\" + kSysKindKey, &path},
      {libraryKey + L"\\HELPDIR", &folder},
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::wstring interfaceKey = InterfaceKey(Interfaces()[i].iid);
    entries.push_back({interfaceKey, &names[i]});
    entries.push_back({interfaceKey + L"\\ProxyStubClsid", &marshaler});
    entries.push_back({interfaceKey + L"\\ProxyStubClsid32", &marshaler});
    entries.push_back({interfaceKey + L"\\TypeLib", &libid, L"Version", &version});
  }
  for (const Entry& e : entries) {
    HRESULT hr = SetKey(classes, e.key, e.value, e.name, e.named);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Removes the user's library of this bitness; the version's key and the
// interface go with the last bitness registered.
HRESULT UnregisterUserLibrary(HKEY classes) {
  const std::wstring libraryKey = LibraryKey();
  HRESULT hr = RemoveTree(classes, libraryKey + L"\\0\\" + kSysKindKey);
  if (FAILED(hr)) return hr;
  RemoveIfEmpty(classes, libraryKey + L"\\0");
  if (KeyExists(classes, libraryKey + L"\\0")) return S_OK;
  hr = RemoveTree(classes, libraryKey);
  RemoveIfEmpty(classes, L"TypeLib\\" + Braced(kLibraryId));
  for (const AutomationInterface& face : Interfaces()) {
    std::optional<std::wstring> owner = ReadText(classes, InterfaceKey(face.iid) + L"\\TypeLib");
    if (SUCCEEDED(hr) && owner && SameTextIgnoringCase(*owner, Braced(kLibraryId))) {
      hr = RemoveTree(classes, InterfaceKey(face.iid));
    }
  }
  return hr;
}

HRESULT RegisterLibrary(RegistrationScope scope, HKEY classes, const std::wstring& path) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  if (scope == RegistrationScope::kMachine) {
    hr = RegisterTypeLib(library, const_cast<OLECHAR*>(path.c_str()), nullptr);
  } else {
    hr = RegisterUserLibrary(classes, library, path);
  }
  library->Release();
  return hr;
}

// Unregisters the library of this bitness when it is registered to this
// module. With keepShared (the class is still registered, by the other
// bitness) only this bitness's path goes: the library's version key and the
// interface keys serve the other too (UnRegisterTypeLib would remove the
// interface keys of both views).
HRESULT UnregisterLibrary(RegistrationScope scope, HKEY classes, const std::wstring& path, bool keepShared) {
  const std::wstring pathKey = LibraryKey() + L"\\0\\" + kSysKindKey;
  std::optional<std::wstring> registered = ReadText(classes, pathKey);
  if (!registered || !SamePath(*registered, path)) return S_OK;
  if (keepShared) return RemoveTree(classes, pathKey);
  if (scope == RegistrationScope::kUser) return UnregisterUserLibrary(classes);
  return UnRegisterTypeLib(kLibid, kLibraryMajor, kLibraryMinor, LOCALE_NEUTRAL, kSysKind);
}

// The user's classes keep no empty folders that registration made: where the
// user had no classes of their own, none are left.
void PruneUserClasses(RegistryKey classes) {
  for (const wchar_t* key : {L"CLSID", L"Interface", L"TypeLib"}) RemoveIfEmpty(classes.get(), key);
  classes = RegistryKey();
  RemoveIfEmpty(HKEY_CURRENT_USER, L"Software\\Classes");
}

// The registry view of the other bitness's processes: on 64-bit Windows the
// 32-bit view (Wow6432Node) for the 64-bit DLL, the 64-bit view for the
// 32-bit DLL under WoW64; none on 32-bit Windows.
std::optional<REGSAM> OtherView() {
#ifdef _WIN64
  return KEY_WOW64_32KEY;
#else
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return KEY_WOW64_64KEY;
  return std::nullopt;
#endif
}

// A key of the scope's classes as the other bitness sees it. The view is
// named for the full path: a handle's view does not pass to keys opened under it.
std::optional<RegistryKey> OpenInOtherView(RegistrationScope scope, const std::wstring& key, REGSAM access) {
  std::optional<REGSAM> view = OtherView();
  if (!view) return std::nullopt;
  HKEY root = scope == RegistrationScope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, (L"Software\\Classes\\" + key).c_str(), 0, access | *view, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return RegistryKey(opened, true);
}

// Whether the other bitness has the class registered: its view's class names
// an in-process server, and not this one (where a scope's classes are not
// kept per view, as Wine keeps the user's, the other view is this view). The
// keys both bitnesses use stay while it does.
bool OtherBitnessRegistered(RegistrationScope scope, const std::wstring& path) {
  std::optional<RegistryKey> server =
      OpenInOtherView(scope, L"CLSID\\" + Braced(kClassId) + L"\\InprocServer32", KEY_READ);
  if (!server) return false;
  std::optional<std::wstring> other = ReadText(server->get(), L"");
  return other && !other->empty() && !SamePath(*other, path);
}

// The interface keys of the other bitness's view, when the last
// registration goes: where interface keys are kept per view, each bitness's
// RegisterTypeLib wrote them.
void RemoveOtherViewInterfaces(RegistrationScope scope) {
  std::optional<REGSAM> view = OtherView();
  if (!view) return;
  HKEY root = scope == RegistrationScope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  for (const AutomationInterface& face : Interfaces()) {
    std::optional<RegistryKey> key = OpenInOtherView(scope, InterfaceKey(face.iid), KEY_ALL_ACCESS);
    if (!key) continue;
    std::optional<std::wstring> owner = ReadText(key->get(), L"TypeLib");
    if (!owner || !SameTextIgnoringCase(*owner, Braced(kLibraryId))) continue;
    RegDeleteTreeW(key->get(), nullptr);
    *key = RegistryKey();
    RegDeleteKeyExW(root, (L"Software\\Classes\\" + InterfaceKey(face.iid)).c_str(), *view, 0);
  }
}

}  // namespace

HRESULT RegisterServer(RegistrationScope scope) {
  const std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  RegistryKey root;
  LONG status = OpenClasses(scope, true, root);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

  const std::wstring title = kClassTitle;
  const std::wstring clsid = Braced(kClassId);
  const std::wstring libid = Braced(kLibraryId);
  const std::wstring versioned = Wide(kVersionedProgId);
  const std::wstring independent = Wide(kProgId);
  const std::wstring classKey = L"CLSID\\" + clsid;
  const std::wstring apartment = L"Apartment";

  const Entry entries[] = {
      {versioned, &title},
      {versioned + L"\\CLSID", &clsid},
      {independent, &title},
      {independent + L"\\CLSID", &clsid},
      {independent + L"\\CurVer", &versioned},
      {classKey, &title},
      {classKey + L"\\ProgID", &versioned},
      {classKey + L"\\VersionIndependentProgID", &independent},
      {classKey + L"\\Programmable", nullptr},
      {classKey + L"\\InprocServer32", &path, L"ThreadingModel", &apartment},
      {classKey + L"\\TypeLib", &libid},
  };
  for (const Entry& e : entries) {
    HRESULT hr = SetKey(root.get(), e.key, e.value, e.name, e.named);
    if (FAILED(hr)) return hr;
  }
  return RegisterLibrary(scope, root.get(), path);
}

HRESULT UnregisterServer(RegistrationScope scope) {
  const std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  RegistryKey root;
  LONG status = OpenClasses(scope, false, root);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;  // no classes of the user's own: nothing registered
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  HKEY classes = root.get();

  const std::wstring clsid = Braced(kClassId);
  const std::wstring classKey = L"CLSID\\" + clsid;
  // The class key of another copy of the DLL (or one that names no server)
  // stays, and so do the ProgIDs and the library registered with it.
  const bool classRegistered = KeyExists(classes, classKey);
  if (classRegistered) {
    std::optional<std::wstring> server = ReadText(classes, classKey + L"\\InprocServer32");
    // Another DLL holds the class: another copy, or the other bitness where
    // both share one class key (Wine's user classes). Only this module's own
    // type library path goes.
    if (!server || !SamePath(*server, path)) return UnregisterLibrary(scope, classes, path, true);
  }

  HRESULT first = S_OK;
  auto keep = [&first](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  // The ProgIDs are shared by both bitnesses' views: they stay while the other is registered.
  const bool otherRegistered = OtherBitnessRegistered(scope, path);
  if (!otherRegistered) {
    for (const std::wstring& progId : {Wide(kVersionedProgId), Wide(kProgId)}) {
      std::optional<std::wstring> named = ReadText(classes, progId + L"\\CLSID");
      if (named && SameTextIgnoringCase(*named, clsid)) keep(RemoveTree(classes, progId));
    }
  }
  // The CLSID key itself stays; only the class's own key goes.
  if (classRegistered) keep(RemoveTree(classes, classKey));
  keep(UnregisterLibrary(scope, classes, path, otherRegistered));
  if (!otherRegistered) RemoveOtherViewInterfaces(scope);
  if (scope == RegistrationScope::kUser) PruneUserClasses(std::move(root));
  return first;
}

}  // namespace audioinfo::server
