// The module entry points: the class object, the unload check, and the
// registration of the class, its ProgIDs and the type library.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "audioinfo/guids.h"
#include "server/idl_writer.h"
#include "server/win32/module.h"

namespace audioinfo::server {
namespace {

HMODULE moduleHandle = nullptr;
LONG moduleCount = 0;

const GUID kClsid = ToGuid(kClassId);
const GUID kLibid = ToGuid(kLibraryId);

constexpr wchar_t kClassTitle[] = L"TavloAudioInformation2 Class";

// The standard class factory; it lives as long as the module and counts as
// a lock while the host holds it.
class ClassFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    ModuleAddRef();
    return 2;
  }
  STDMETHODIMP_(ULONG) Release() override {
    ModuleRelease();
    return 1;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    return CreateAudioInformation2(outer, riid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      ModuleAddRef();
    } else {
      ModuleRelease();
    }
    return S_OK;
  }
};

ClassFactory classFactory;

std::wstring Braced(const Guid& guid) {
  std::string text = "{" + GuidText(guid) + "}";
  return std::wstring(text.begin(), text.end());
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(moduleHandle, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Creates HKEY_CLASSES_ROOT\key with a default value and, when name is given, a named value.
HRESULT SetKey(const std::wstring& key, const std::wstring* value, const wchar_t* name = nullptr,
               const std::wstring* named = nullptr) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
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

// Removes HKEY_CLASSES_ROOT\key with everything under it; a missing key is fine.
HRESULT RemoveTree(const std::wstring& key) {
  LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return S_OK;
  return HRESULT_FROM_WIN32(status);
}

HRESULT Register() {
  const std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  const std::wstring title = kClassTitle;
  const std::wstring clsid = Braced(kClassId);
  const std::wstring libid = Braced(kLibraryId);
  const std::wstring versioned = Wide(kVersionedProgId);
  const std::wstring independent = Wide(kProgId);
  const std::wstring classKey = L"CLSID\\" + clsid;
  const std::wstring apartment = L"Apartment";

  struct Entry {
    std::wstring key;
    const std::wstring* value;
    const wchar_t* name = nullptr;
    const std::wstring* named = nullptr;
  };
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
    HRESULT hr = SetKey(e.key, e.value, e.name, e.named);
    if (FAILED(hr)) return hr;
  }

  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, const_cast<LPOLESTR>(path.c_str()), nullptr);
  library->Release();
  return hr;
}

HRESULT Unregister() {
  HRESULT first = S_OK;
  auto keep = [&first](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  keep(RemoveTree(Wide(kVersionedProgId)));
  keep(RemoveTree(Wide(kProgId)));
  // The CLSID key itself stays; only the class's own key goes.
  keep(RemoveTree(L"CLSID\\" + Braced(kClassId)));
  HRESULT hr = UnRegisterTypeLib(kLibid, 2, 0, LOCALE_NEUTRAL, SYS_WIN64);
  // A library that is not registered (any more) is what unregistration wants.
  if (hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_CANTLOADLIBRARY) keep(hr);
  return first;
}

}  // namespace

HMODULE ModuleHandle() { return moduleHandle; }
void ModuleAddRef() { InterlockedIncrement(&moduleCount); }
void ModuleRelease() { InterlockedDecrement(&moduleCount); }
LONG ModuleCount() { return InterlockedCompareExchange(&moduleCount, 0, 0); }

}  // namespace audioinfo::server

using namespace audioinfo::server;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    audioinfo::server::moduleHandle = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return classFactory.QueryInterface(riid, out);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() { return ModuleCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT __stdcall DllRegisterServer() { return Register(); }

extern "C" HRESULT __stdcall DllUnregisterServer() { return Unregister(); }
