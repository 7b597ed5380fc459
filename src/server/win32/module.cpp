// The module entry points: the class object, the unload check, and the
// registration for the machine (DllRegisterServer) or the current user
// (DllInstall with "user", as `regsvr32 /n /i:user` calls it).
#include <windows.h>

#include <cwchar>

#include "audioinfo/guids.h"
#include "server/win32/module.h"
#include "server/win32/registration.h"

namespace audioinfo::server {
namespace {

HMODULE moduleHandle = nullptr;
LONG moduleCount = 0;

const GUID kClsid = ToGuid(kClassId);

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

extern "C" HRESULT __stdcall DllRegisterServer() { return RegisterServer(RegistrationScope::kMachine); }

extern "C" HRESULT __stdcall DllUnregisterServer() { return UnregisterServer(RegistrationScope::kMachine); }

// "user" registers or removes the current user's registration; no command
// line does what DllRegisterServer and DllUnregisterServer do.
extern "C" HRESULT __stdcall DllInstall(BOOL install, LPCWSTR commandLine) {
  RegistrationScope scope = RegistrationScope::kMachine;
  if (commandLine && *commandLine) {
    if (_wcsicmp(commandLine, L"user") != 0) return E_INVALIDARG;
    scope = RegistrationScope::kUser;
  }
  return install ? RegisterServer(scope) : UnregisterServer(scope);
}
