// A compiled client of the registered server, run under Wine: the class
// object, aggregation, the module count, the interface table, object safety,
// the class information, error information, IDispatch through the type
// library against the vtable, IAudioInformation3's pictures through the
// vtable, and the version resource.
//   server_client_test DLL                      the machine-wide registration
//   server_client_test --user-class present|absent
//                                               the current user's registration
// Prints one line per check, "summary: N failures", exits with N.
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "audio_information2_com.h"
#include "audioinfo/guids.h"
#include "audioinfo/version.h"

using audioinfo::server::IAudioInformation2;
using audioinfo::server::IAudioInformation3;

namespace {

// Raised only by Check and returned from main as the exit code.
int failures = 0;
int checks = 0;

// A failed check does not end the run, so each test guards the pointers it goes on to use.
void Check(bool ok, const std::string& what) {
  ++checks;
  if (!ok) ++failures;
  std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
}

// Adds both codes to the printed line whether or not they match. The text takes 34 characters with
// its 8-digit codes, so it fits the 64-byte buffer.
void CheckHr(HRESULT actual, HRESULT expected, const std::string& what) {
  char detail[64];
  std::snprintf(detail, sizeof detail, " (got 0x%08lX, want 0x%08lX)", static_cast<unsigned long>(actual),
                static_cast<unsigned long>(expected));
  Check(actual == expected, what + detail);
}

// Copies field by field, so the library's own identifier type need not have the same layout as the
// Windows GUID.
GUID ToGuid(const audioinfo::Guid& g) {
  GUID out{g.data1, g.data2, g.data3, {}};
  for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[i];
  return out;
}

const GUID kClsid = ToGuid(audioinfo::kClassId);
const GUID kIid = ToGuid(audioinfo::kInterfaceId);
const GUID kIid3 = ToGuid(audioinfo::kInterface3Id);

using GetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(__stdcall*)();

// An outer object that counts the references delegated to it.
class Outer final : public IUnknown {
 public:
  // Answers IUnknown with itself, because an aggregate must show one identity, and passes other
  // requests to the inner object. Before the inner object exists they are refused with a null
  // pointer.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    if (inner) return inner->QueryInterface(riid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  // Nothing is deleted at zero: the object lives on the stack of TestModule, and the count is only
  // there to be read.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  // Holds the reference that CreateInstance gave out. The test releases it by hand, since this
  // class has no destructor to do so.
  IUnknown* inner = nullptr;
  long refs = 1;
};

// Follows DllCanUnloadNow through each thing that can keep the module loaded: the class object, an
// object, a server lock and an aggregated object. It expects S_OK at the start, so it must run
// before anything else creates an object from this DLL.
void TestModule(HMODULE dll) {
  // Through void*: FARPROC's type has nothing to do with the entry points' types.
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  auto canUnload = reinterpret_cast<CanUnloadFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  Check(getClassObject && canUnload, "the entry points are exported");
  Check(GetProcAddress(dll, "DllRegisterServer") && GetProcAddress(dll, "DllUnregisterServer") &&
            GetProcAddress(dll, "DllInstall"),
        "the registration entry points are exported");
  if (!getClassObject || !canUnload) return;

  void* factoryPointer = nullptr;
  // An interface identifier is passed as the class identifier, which makes it certain to be a
  // class the DLL does not offer.
  CheckHr(getClassObject(IID_IClassFactory, IID_IClassFactory, &factoryPointer), CLASS_E_CLASSNOTAVAILABLE,
          "another class identifier");
  Check(factoryPointer == nullptr, "no class object for another class");
  CheckHr(canUnload(), S_OK, "DllCanUnloadNow with nothing alive");

  CheckHr(getClassObject(kClsid, IID_IClassFactory, &factoryPointer), S_OK, "DllGetClassObject");
  auto* factory = static_cast<IClassFactory*>(factoryPointer);
  if (!factory) return;
  CheckHr(canUnload(), S_FALSE, "DllCanUnloadNow while the class object is held");

  IAudioInformation2* object = nullptr;
  CheckHr(factory->CreateInstance(nullptr, kIid, reinterpret_cast<void**>(&object)), S_OK, "CreateInstance");
  // The lock is taken through a class object that is released on the next line. It has to outlive
  // it, so the module still may not unload after the object has gone too.
  CheckHr(factory->LockServer(TRUE), S_OK, "LockServer(TRUE)");
  factory->Release();
  CheckHr(canUnload(), S_FALSE, "DllCanUnloadNow with an object and a lock");
  if (object) object->Release();
  CheckHr(canUnload(), S_FALSE, "DllCanUnloadNow with a lock");

  // The first class object was released above, so a new one is fetched to undo the lock. This
  // works only if the lock is counted for the module and not for one pointer.
  getClassObject(kClsid, IID_IClassFactory, &factoryPointer);
  factory = static_cast<IClassFactory*>(factoryPointer);
  CheckHr(factory->LockServer(FALSE), S_OK, "LockServer(FALSE)");

  // Aggregation: only IUnknown may be asked for, and the inner object
  // delegates its interfaces' reference counts to the outer one.
  Outer outer;
  // Starts as a non-null value that is never followed, so the check below can tell a pointer the
  // server cleared from one it left alone.
  void* refused = reinterpret_cast<void*>(1);
  CheckHr(factory->CreateInstance(&outer, kIid, &refused), CLASS_E_NOAGGREGATION, "aggregation asking for IAudioInformation2");
  Check(refused == nullptr, "nothing handed out when aggregation is refused");
  // The IUnknown returned here is the inner object's own, whose count is not delegated. It is the
  // only pointer that can end the inner object's life.
  CheckHr(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK,
          "aggregation asking for IUnknown");
  if (outer.inner) {
    IAudioInformation2* viaOuter = nullptr;
    // Compared as a difference: the request on the next line makes the inner object count its new
    // interface on the outer one, from 1 to 2.
    long before = outer.refs;
    CheckHr(outer.QueryInterface(kIid, reinterpret_cast<void**>(&viaOuter)), S_OK, "the inner object's interface");
    Check(outer.refs == before + 1, "its AddRef goes to the outer object");
    if (viaOuter) {
      IUnknown* identity = nullptr;
      // Asks through the inner interface, which has to pass the question to the outer object.
      // Otherwise a client would see two identities for one object.
      viaOuter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
      Check(identity == &outer, "the inner object's IUnknown is the outer object");
      if (identity) identity->Release();
      SHORT value = 0;
      Check(SUCCEEDED(viaOuter->get_infoGenre(&value)) && value == 12, "the aggregated object works");
      viaOuter->Release();
    }
    // Both pointers taken above, the interface and the identity, have been released by now, so the
    // count must be where it began.
    Check(outer.refs == before, "the references went back to the outer object");
    // Destroys the inner object while the outer one is still alive, and before the last
    // DllCanUnloadNow, which expects nothing to be left.
    outer.inner->Release();
    outer.inner = nullptr;
  }
  factory->Release();
  CheckHr(canUnload(), S_OK, "DllCanUnloadNow when everything is released");
}

void TestInterfaces(IAudioInformation2* object) {
  struct Case {
    const char* name;
    const GUID* iid;
    bool expected;
  };
  const Case cases[] = {
      {"IUnknown", &IID_IUnknown, true},       {"IDispatch", &IID_IDispatch, true},
      {"IAudioInformation2", &kIid, true},     {"IAudioInformation3", &kIid3, true},
      {"IObjectSafety", &IID_IObjectSafety, true},
      {"ISupportErrorInfo", &IID_ISupportErrorInfo, true}, {"IProvideClassInfo", &IID_IProvideClassInfo, true},
      {"IPersist", &IID_IPersist, false},
      {"IClassFactory", &IID_IClassFactory, false},
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    HRESULT hr = object->QueryInterface(*c.iid, &out);
    // The result code and the pointer must agree: success comes with a pointer and a refusal with
    // none. Testing only one would miss a server that mixes them up.
    Check(SUCCEEDED(hr) == c.expected && (out != nullptr) == c.expected,
          std::string("QueryInterface for ") + c.name + (c.expected ? "" : " refused"));
    // The cast holds for whichever interface came back, because every COM interface begins with
    // the methods of IUnknown.
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  IDispatch* dispatch = nullptr;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  // Equal addresses mean that scripts and compiled clients use one vtable, with the IDispatch
  // methods at its start.
  Check(static_cast<void*>(dispatch) == static_cast<void*>(object), "IDispatch is the dual interface itself");
  if (dispatch) dispatch->Release();

  ISupportErrorInfo* support = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
    CheckHr(support->InterfaceSupportsErrorInfo(kIid), S_OK, "error information for IAudioInformation2");
    CheckHr(support->InterfaceSupportsErrorInfo(kIid3), S_OK, "error information for IAudioInformation3");
    CheckHr(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE, "no error information for IDispatch");
    support->Release();
  }
}

// The steps build on each other: the options are expected to be off at first, so this needs an
// object on which nobody has set them yet.
void TestObjectSafety(IAudioInformation2* object) {
  IObjectSafety* safety = nullptr;
  if (FAILED(object->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)))) return;
  // Starts at 99, which neither answer may be, so the checks below see values the call really
  // wrote.
  DWORD supported = 99, enabled = 99;
  CheckHr(safety->GetInterfaceSafetyOptions(kIid, &supported, &enabled), S_OK, "GetInterfaceSafetyOptions");
  Check(supported == INTERFACESAFE_FOR_UNTRUSTED_DATA, "only safe for untrusted data is supported");
  Check(enabled == 0, "nothing is enabled at first");
  // The second argument says which options to change and the third gives their new values, so this
  // call asks to turn the caller option on.
  CheckHr(safety->SetInterfaceSafetyOptions(kIid, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                            INTERFACESAFE_FOR_UNTRUSTED_CALLER),
          E_FAIL, "safe for untrusted callers is refused");
  // The value 3 joins the caller option, 1, and the data option, 2. The supported one does not
  // carry the other through.
  CheckHr(safety->SetInterfaceSafetyOptions(kIid, 3, 3), E_FAIL, "both options at once are refused");
  // Set through IDispatch but read back below for IAudioInformation2, so the option is expected to
  // belong to the object and not to a single interface.
  CheckHr(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                            INTERFACESAFE_FOR_UNTRUSTED_DATA),
          S_OK, "safe for untrusted data is accepted");
  safety->GetInterfaceSafetyOptions(kIid, &supported, &enabled);
  Check(enabled == INTERFACESAFE_FOR_UNTRUSTED_DATA, "and is then enabled");
  // The caller option is selected but its value is 0. Turning off what was never on asks for
  // nothing unsupported, so it succeeds.
  CheckHr(safety->SetInterfaceSafetyOptions(kIid, INTERFACESAFE_FOR_UNTRUSTED_CALLER, 0), S_OK,
          "clearing the caller option is fine");
  CheckHr(safety->SetInterfaceSafetyOptions(kIid, 4, 4), E_FAIL, "an unknown option");
  // The value 2 is the option accepted above, so only the interface can be the reason for this
  // refusal.
  CheckHr(safety->SetInterfaceSafetyOptions(IID_IPersist, 2, 2), E_NOINTERFACE, "an interface the object lacks");
  CheckHr(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), E_NOINTERFACE,
          "options of an interface the object lacks");
  safety->Release();
}

// Calls a member the way a script host does: looks up the identifier by name, then invokes it. A
// failed lookup is returned as it is, without calling Invoke. The arguments must come in reverse
// order, last parameter first, as DISPPARAMS wants them.
HRESULT InvokeNamed(IDispatch* dispatch, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result,
                    EXCEPINFO* excep) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // A property put has to mark its new value as the named argument DISPID_PROPERTYPUT. The
  // variable is declared out here because DISPPARAMS only points to it and it must last until
  // Invoke returns.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, (flags & DISPATCH_PROPERTYPUT) ? &put : nullptr, count,
                    static_cast<UINT>((flags & DISPATCH_PROPERTYPUT) ? 1 : 0)};
  UINT argErr = 0;
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, &argErr);
}

// GetTypeInfoCount and GetTypeInfo of the object's IDispatch: one type
// information, the dispatch half of the dual IAudioInformation3, with its
// own members and IAudioInformation2's.
void TestTypeInfo(IDispatch* dispatch, const std::string& where) {
  UINT count = 0;
  CheckHr(dispatch->GetTypeInfoCount(&count), S_OK, "GetTypeInfoCount" + where);
  Check(count == 1, "one type information" + where);
  // A non-null start value again, so the check after the call proves that a bad index clears the
  // pointer. It is reset before the valid call.
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  CheckHr(dispatch->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info), DISP_E_BADINDEX, "GetTypeInfo(1)" + where);
  Check(info == nullptr, "no type information at index 1" + where);
  info = nullptr;
  CheckHr(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK, "GetTypeInfo" + where);
  if (!info) return;
  TYPEATTR* attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    Check(attributes->typekind == TKIND_DISPATCH, "the type information is the dispatch half" + where);
    Check((attributes->wTypeFlags & TYPEFLAG_FDUAL) != 0, "of a dual interface" + where);
    Check(IsEqualGUID(attributes->guid, kIid3), "of IAudioInformation3's identifier" + where);
    // The attributes belong to the type information and go back through it, which has to happen
    // before the information itself is released.
    info->ReleaseTypeAttr(attributes);
  } else {
    Check(false, "GetTypeAttr of the type information" + where);
  }
  BSTR name = nullptr;
  // MEMBERID_NIL asks for the name of the type itself and not of a member. The null pointers leave
  // out the texts not wanted.
  info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  Check(name && std::wstring(name) == L"IAudioInformation3", "the type information is named IAudioInformation3" + where);
  SysFreeString(name);
  // A host finds members by name through it, as it would to show them.
  for (auto [member, dispid] : {std::pair{L"InsertCue", 70}, std::pair{L"GetTag", 101}}) {
    // The COM call takes non-const strings but does not change them, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
    MEMBERID id = 0;
    // Narrows character by character, which is enough because the member names are plain ASCII.
    const std::string text(member, member + std::wcslen(member));
    CheckHr(info->GetIDsOfNames(names, 1, &id), S_OK, text + " found through the type information" + where);
    Check(id == dispid, text + " has its dispatch identifier" + where);
  }
  info->Release();
}

void TestDispatch(IAudioInformation2* object) {
  TestTypeInfo(object, "");

  DISPID ids[2] = {};
  // Only the first name is a member. GetIDsOfNames treats those after it as that member's
  // parameters, so 70 identifies InsertCue and 8 its code page parameter.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"insertcue"), const_cast<LPOLESTR>(L"CODEPAGE")};
  CheckHr(object->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids), S_OK, "GetIDsOfNames");
  Check(ids[0] == 70 && ids[1] == 8, "names are found whatever their case");
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  CheckHr(object->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME, "unknown name");

  // The vtable and Invoke see the same object.
  BSTR title = SysAllocString(L"Through the vtable");
  // An input BSTR stays the caller's, so it is freed right after the call. The Invoke below then
  // reads the title the object kept.
  object->put_infoTitle(title);
  SysFreeString(title);
  VARIANT result;
  VariantInit(&result);
  CheckHr(InvokeNamed(object, L"infoTitle", DISPATCH_PROPERTYGET, nullptr, 0, &result, nullptr), S_OK, "Invoke get");
  // The type is tested first, because bstrVal means something only in a VT_BSTR variant.
  Check(result.vt == VT_BSTR && std::wstring(result.bstrVal) == L"Through the vtable", "the value set by vtable");
  VariantClear(&result);

  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 1999;
  CheckHr(InvokeNamed(object, L"infoYear", DISPATCH_PROPERTYPUT, &value, 1, nullptr, nullptr), S_OK, "Invoke put");
  LONG year = 0;
  object->get_infoYear(&year);
  Check(year == 1999, "the value set by Invoke");
  // Still passes 1999, a value that was accepted for infoYear, so the refusal comes from the
  // property and not from the argument.
  CheckHr(InvokeNamed(object, L"Frequency", DISPATCH_PROPERTYPUT, &value, 1, nullptr, nullptr), DISP_E_MEMBERNOTFOUND,
          "put on a read-only property");
  // The genre is a 16-bit SHORT with a largest value of 32767, so 40000 can't be converted and
  // must be reported, not cut down.
  value.lVal = 40000;
  CheckHr(InvokeNamed(object, L"infoGenre", DISPATCH_PROPERTYPUT, &value, 1, nullptr, nullptr), DISP_E_OVERFLOW,
          "I2 overflow");

  // Starts at 7, which is neither yes nor no, so the 0 tested below must have been written by the
  // call.
  VARIANT_BOOL answer = 7;
  BSTR self = SysAllocString(L"C:\\tests\\object_test.vbs");
  CheckHr(object->IsWAVFile(self, &answer), S_OK, "a probe through the vtable");
  Check(answer == 0, "answers no for a script");
  SysFreeString(self);

  // A failing member: the HRESULT and the error object through the vtable,
  // DISP_E_EXCEPTION with the exception record through Invoke.
  BSTR missing = SysAllocString(L"C:\\work\\missing.wav");
  CheckHr(object->GetAudioInformation(missing), static_cast<HRESULT>(0x80040309), "the vtable returns the HRESULT");
  IErrorInfo* error = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it. It has to follow the failing
  // call directly, because a later call could replace the error.
  CheckHr(GetErrorInfo(0, &error), S_OK, "the error object is set");
  if (error) {
    BSTR description = nullptr, source = nullptr;
    GUID guid{};
    error->GetDescription(&description);
    error->GetSource(&source);
    error->GetGUID(&guid);
    Check(description && std::wstring(description) == L"File Access error.", "its description");
    Check(source && std::wstring(source) == L"TavloAudioInformation2.AudioInformation2.2", "its source");
    Check(IsEqualGUID(guid, kIid), "its interface");
    SysFreeString(description);
    SysFreeString(source);
    error->Release();
  }
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  // The variant only borrows the string, so it is not cleared. The string is freed once, after its
  // last use below.
  arg.bstrVal = missing;
  EXCEPINFO excep{};
  // The same failure looks different here: Invoke itself returns DISP_E_EXCEPTION, and the
  // member's own code moves into the exception record.
  CheckHr(InvokeNamed(object, L"GetAudioInformation", DISPATCH_METHOD, &arg, 1, nullptr, &excep), DISP_E_EXCEPTION,
          "Invoke of a failing member");
  CheckHr(excep.scode, static_cast<HRESULT>(0x80040309), "the exception record's code");
  Check(excep.bstrDescription && std::wstring(excep.bstrDescription) == L"File Access error.",
        "the exception record's description");
  Check(excep.bstrSource && std::wstring(excep.bstrSource) == L"TavloAudioInformation2.AudioInformation2.2",
        "the exception record's source");
  // The caller owns the strings of the exception record. SysFreeString accepts null, so an unset
  // help file needs no test.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
  SysFreeString(missing);

  // Optional parameters left out through Invoke take their defaults.
  VARIANT cue[3];
  for (VARIANT& v : cue) VariantInit(&v);
  // The arguments are stored backwards: cue[2] is the first parameter, the position 500, cue[1]
  // the second and cue[0] the third, the label.
  cue[2].vt = VT_I4;
  cue[2].lVal = 500;
  cue[1].vt = VT_I4;
  cue[1].lVal = 0;
  cue[0].vt = VT_BSTR;
  cue[0].bstrVal = SysAllocString(L"label");
  CheckHr(InvokeNamed(object, L"InsertCue", DISPATCH_METHOD, cue, 3, nullptr, nullptr), S_OK,
          "InsertCue with the optional parameters left out");
  SysFreeString(cue[0].bstrVal);
  BSTR note = nullptr;
  // Starts at 9, so reading 0 afterwards shows that the default really arrived.
  SHORT codePage = 9;
  LONG position = 0;
  object->get_cuePosition(&position);
  object->get_cueNote(&note);
  object->get_cueCodePage(&codePage);
  // The note must be an empty string and not a null pointer. SysStringLen gives 0 for both, so the
  // pointer is tested as well.
  Check(position == 500 && note && SysStringLen(note) == 0 && codePage == 0, "the defaults arrived");
  SysFreeString(note);

  VARIANT_BOOL enabled = 5;
  object->get_WmaFormatEnabled(&enabled);
  // The expected value is 1, not VARIANT_TRUE, which is -1. Clients that compare the number would
  // notice a change.
  Check(enabled == 1, "WmaFormatEnabled of a new object is 1");
}

// IAudioInformation3 through its vtable: a picture's bytes go in as a
// SAFEARRAY of bytes and come out the same; booleans are VARIANT_TRUE/FALSE.
void TestInterface3(IAudioInformation2* object) {
  IAudioInformation3* three = nullptr;
  CheckHr(object->QueryInterface(kIid3, reinterpret_cast<void**>(&three)), S_OK, "QueryInterface for IAudioInformation3");
  if (!three) return;
  // The zero in the middle would cut the data short if it were handled as text, and 255 would show
  // a sign or character conversion.
  const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0, 255, 7};
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, sizeof bytes);
  void* into = nullptr;
  // Access locks the array while the bytes are copied in. It must be unlocked again before it is
  // handed on or destroyed.
  SafeArrayAccessData(array, &into);
  std::memcpy(into, bytes, sizeof bytes);
  SafeArrayUnaccessData(array);
  VARIANT data;
  VariantInit(&data);
  data.vt = VT_ARRAY | VT_UI1;
  // From here the variant owns the array, so the VariantClear below frees it and the array needs
  // no destroy call of its own.
  data.parray = array;
  BSTR mime = SysAllocString(L"image/png");
  BSTR description = SysAllocString(L"Cover");
  LONG before = -1;
  // Read before adding, so the later check is for one picture more and not for a fixed number.
  three->get_PictureCount(&before);
  CheckHr(three->AddPicture(data, 3, mime, description), S_OK, "AddPicture with a SAFEARRAY of bytes");
  SysFreeString(mime);
  SysFreeString(description);
  VariantClear(&data);
  LONG count = 0;
  three->get_PictureCount(&count);
  Check(count == before + 1, "PictureCount counts it");
  VARIANT picture;
  VariantInit(&picture);
  // Indexes start at 0 and the new picture is expected last, so it is found at count - 1.
  CheckHr(three->GetPicture(count - 1, &picture), S_OK, "GetPicture");
  bool same = false;
  // A picture comes back as an array of variants whose element 3 holds the data. Each type is
  // tested before its array is touched, and any mismatch leaves the result false.
  if (picture.vt == (VT_ARRAY | VT_VARIANT)) {
    VARIANT part;
    VariantInit(&part);
    LONG index = 3;
    // SafeArrayGetElement copies the element, so this part has its own byte array and is cleared
    // apart from the whole picture.
    if (SUCCEEDED(SafeArrayGetElement(picture.parray, &index, &part)) && part.vt == (VT_ARRAY | VT_UI1)) {
      LONG high = -1;
      SafeArrayGetUBound(part.parray, 1, &high);
      void* out = nullptr;
      // The upper bound is the last index, 6 for these 7 bytes, hence the + 1. The length is
      // compared before memcmp, which would otherwise read past a shorter array.
      if (high + 1 == static_cast<LONG>(sizeof bytes) && SUCCEEDED(SafeArrayAccessData(part.parray, &out))) {
        same = std::memcmp(out, bytes, sizeof bytes) == 0;
        SafeArrayUnaccessData(part.parray);
      }
    }
    VariantClear(&part);
  }
  Check(same, "its data comes out byte for byte as an array of bytes");
  VariantClear(&picture);
  CheckHr(three->RemovePicture(count - 1), S_OK, "RemovePicture");
  VARIANT_BOOL removed = 5;
  BSTR name = SysAllocString(L"NOSUCHNAME");
  // A missing name is not an error: the call returns S_OK and only the boolean says that nothing
  // was removed. That boolean starts at 5 so that the answer is seen to be written.
  CheckHr(three->RemoveTag(name, &removed), S_OK, "RemoveTag");
  SysFreeString(name);
  Check(removed == VARIANT_FALSE, "RemoveTag of a missing name is VARIANT_FALSE");
  three->Release();
}

// IProvideClassInfo hands out the coclass, named as the class.
void TestClassInfo(IAudioInformation2* object) {
  IProvideClassInfo* provide = nullptr;
  CheckHr(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK,
          "QueryInterface for IProvideClassInfo");
  if (!provide) return;
  ITypeInfo* info = nullptr;
  CheckHr(provide->GetClassInfo(&info), S_OK, "GetClassInfo");
  // The type information has a reference of its own, so the provider can go before it is used.
  provide->Release();
  if (!info) return;
  TYPEATTR* attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    Check(attributes->typekind == TKIND_COCLASS, "the class information is a coclass");
    Check(IsEqualGUID(attributes->guid, kClsid), "of the class identifier");
    info->ReleaseTypeAttr(attributes);
  } else {
    Check(false, "GetTypeAttr of the class information");
  }
  BSTR name = nullptr;
  info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  Check(name && std::wstring(name) == L"AudioInformation2", "the class is named AudioInformation2");
  SysFreeString(name);
  // The class's default interface is IAudioInformation3; it offers IAudioInformation2 too.
  const wchar_t* const offered[] = {L"IAudioInformation3", L"IAudioInformation2"};
  // The order counts: interface 0 must be the default one and interface 1 must not be.
  for (UINT i = 0; i < 2; ++i) {
    HREFTYPE ref = 0;
    ITypeInfo* face = nullptr;
    const std::wstring want = offered[i];
    const std::string wantText(want.begin(), want.end());
    // The first call gives only a handle that has meaning within this type information. The second
    // turns it into the interface's own description, which must be released.
    if (SUCCEEDED(info->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &face))) {
      BSTR interfaceName = nullptr;
      face->GetDocumentation(MEMBERID_NIL, &interfaceName, nullptr, nullptr, nullptr);
      Check(interfaceName && want == interfaceName, "its interface " + std::to_string(i) + " is " + wantText);
      SysFreeString(interfaceName);
      face->Release();
    } else {
      Check(false, "the class's interface " + wantText);
    }
    // Stays 0 if the call fails, which then shows up as a failed check for interface 0.
    INT flags = 0;
    info->GetImplTypeFlags(i, &flags);
    Check(((flags & IMPLTYPEFLAG_FDEFAULT) != 0) == (i == 0), wantText + (i == 0 ? " is" : " is not") + " the default");
  }
  info->Release();
}

// Widens each character by itself, so it is right for ASCII text only.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// The DLL's version resource through the version API, against the version
// the client was built with.
void TestVersionResource(const wchar_t* dll) {
  // The version functions want this argument but make no use of it.
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(dll, &ignored);
  Check(size > 0, "the DLL has a version resource");
  if (size == 0) return;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(dll, 0, size, data.data())) {
    Check(false, "GetFileVersionInfo");
    return;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer leads into the data buffer, as do the texts below. Nothing is freed, and the
  // vector must outlive them.
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    // Each half packs two 16-bit numbers, the first in the high word. A version 2.3.4, for
    // example, gives 0x00020003 and 0x00040000, where the last zero is the fourth number.
    const DWORD ms = (AUDIOINFO_VERSION_MAJOR << 16) | AUDIOINFO_VERSION_MINOR;
    const DWORD ls = static_cast<DWORD>(AUDIOINFO_VERSION_PATCH) << 16;
    Check(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls, "the fixed file version");
    Check(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls, "the fixed product version");
    Check(fixed->dwFileType == VFT_DLL, "the file type is a DLL");
  } else {
    Check(false, "the fixed file information");
  }
  // The texts have four numbers like the fixed version, so the missing fourth one is added as
  // zero.
  const std::wstring version = Wide(AUDIOINFO_VERSION_STRING) + L".0";
  struct Text {
    const wchar_t* name;
    std::wstring expected;
  };
  const Text texts[] = {
      {L"FileVersion", version},
      {L"ProductVersion", version},
      {L"ProductName", L"AudioInformation2"},
      {L"CompanyName", L"AudioInformation2 project"},
      {L"OriginalFilename", L"AudioInformation2.dll"},
  };
  for (const Text& text : texts) {
    // 040904B0 names the string table: language 0409, US English, with code page 04B0, which is
    // Unicode.
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + text.name;
    wchar_t* value = nullptr;
    bool found = VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value;
    // The length limits the search for the closing zero, so a text without one is not read past
    // its end.
    std::wstring got = found ? std::wstring(value, wcsnlen(value, length)) : L"<missing>";
    std::string name(text.name, text.name + std::wcslen(text.name));
    Check(got == text.expected, "the version text " + name);
  }
}

// What COM does with the current user's classes (HKCU\Software\Classes),
// followed by hand: the ProgID's CLSID, the class's InprocServer32 and
// threading model, then the DLL's class object and an object from it.
void TestUserClass(bool expectPresent) {
  HKEY classes = nullptr;
  bool present = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_READ, &classes) == ERROR_SUCCESS;
  // Reads one string value, or the default value of the key when the name is null. An absent key,
  // another value type or a text too long for the buffer all give an empty string, so callers need
  // only one test.
  auto text = [&](const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[1024] = {};
    // Keeps the last character out of reach, so the zeroed buffer always ends in a zero.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    if (!present || RegGetValueW(classes, key, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
      return std::wstring();
    }
    return std::wstring(buffer);
  };
  std::wstring clsid = text(L"TavloAudioInformation2.AudioInformation2\\CLSID", nullptr);
  std::wstring curVer = text(L"TavloAudioInformation2.AudioInformation2\\CurVer", nullptr);
  std::wstring versioned = text(L"TavloAudioInformation2.AudioInformation2.2\\CLSID", nullptr);
  // Uses the class identifier just read from the ProgID and not the known constant, since COM
  // would take the same path.
  std::wstring server = text((L"CLSID\\" + clsid + L"\\InprocServer32").c_str(), nullptr);
  std::wstring threading = text((L"CLSID\\" + clsid + L"\\InprocServer32").c_str(), L"ThreadingModel");
  if (classes) RegCloseKey(classes);
  if (!expectPresent) {
    Check(clsid.empty() && versioned.empty(), "no ProgID in the user's classes");
    Check(server.empty(), "no class in the user's classes");
    return;
  }
  Check(clsid == L"{3512C23B-9998-47B9-8CD3-10B983B2EFED}", "the user's ProgID names the class");
  Check(versioned == clsid, "the user's versioned ProgID names the class");
  Check(curVer == L"TavloAudioInformation2.AudioInformation2.2", "the user's ProgID's CurVer");
  Check(threading == L"Apartment", "the user's class is apartment-threaded");
  // An empty path is not passed on to LoadLibraryW, so a missing registration simply fails the
  // check below.
  HMODULE dll = server.empty() ? nullptr : LoadLibraryW(server.c_str());
  Check(dll != nullptr, "the user's InprocServer32 loads");
  if (!dll) return;
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  CLSID id{};
  CLSIDFromString(clsid.c_str(), &id);
  // A missing entry point is turned into E_FAIL. The check then fails and the factory stays null,
  // instead of a call through a null pointer.
  CheckHr(getClassObject ? getClassObject(id, IID_IClassFactory, reinterpret_cast<void**>(&factory)) : E_FAIL, S_OK,
          "the class object of the user's class");
  if (!factory) return;
  IDispatch* object = nullptr;
  // Only IDispatch is requested, and everything after this goes through it, as it would for a
  // script.
  CheckHr(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK,
          "an object of the user's class");
  factory->Release();
  if (!object) return;
  // Only the user's registration exists: the type information comes from the
  // user's type library or from the DLL's own.
  TestTypeInfo(object, " (the user's class)");
  VARIANT genre, result;
  VariantInit(&genre);
  VariantInit(&result);
  // The argument is a plain number that owns no memory, so only the result has to be cleared.
  genre.vt = VT_I2;
  genre.iVal = 17;
  CheckHr(InvokeNamed(object, L"GenreToString", DISPATCH_METHOD, &genre, 1, &result, nullptr), S_OK,
          "a call through IDispatch");
  Check(result.vt == VT_BSTR && std::wstring(result.bstrVal) == L"Rock", "GenreToString(17) is Rock");
  VariantClear(&result);
  object->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--user-class") {
    CoInitialize(nullptr);
    // Any word other than "present" is taken to mean that the class should be absent.
    TestUserClass(std::string(argv[2]) == "present");
    CoUninitialize();
    std::printf("summary: %d failures in %d checks\n", failures, checks);
    return failures;
  }
  if (argc != 2) {
    std::printf("usage: %s DLL | --user-class present|absent\n", argv[0]);
    return 2;
  }
  // Makes this a single-threaded apartment, which suits a class registered as apartment-threaded:
  // its objects are called directly, without a proxy in between.
  CoInitialize(nullptr);
  std::wstring path = Wide(argv[1]);
  TestVersionResource(path.c_str());
  HMODULE dll = LoadLibraryA(argv[1]);
  Check(dll != nullptr, "the DLL loads");
  // Has to come before the CoCreateInstance below, whose object would keep the module in use and
  // spoil the first DllCanUnloadNow check.
  if (dll) TestModule(dll);

  IAudioInformation2* object = nullptr;
  // Goes through the registry and not through the handle loaded above, so it fails if the DLL is
  // sound but not registered.
  HRESULT hr = CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIid, reinterpret_cast<void**>(&object));
  CheckHr(hr, S_OK, "CoCreateInstance of the registered class");
  if (object) {
    // The tests share this one object and leave changes behind, such as a title, a cue and the
    // enabled option. A new test should not assume a fresh object.
    TestInterfaces(object);
    TestObjectSafety(object);
    TestDispatch(object);
    TestClassInfo(object);
    TestInterface3(object);
    // Must happen before CoUninitialize, which may unload the DLL that holds the object's code.
    object->Release();
  }
  CoUninitialize();
  std::printf("summary: %d failures in %d checks\n", failures, checks);
  return failures;
}
