// The COM object: IAudioInformation3 (and IAudioInformation2, its base) as a
// dual interface over the component's object, IDispatch through the registered type library, ISupportErrorInfo,
// the object-safety interface, the class's type information for hosts that
// ask for it (IProvideClassInfo), and aggregation.
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <new>
#include <optional>
#include <string>

#include "audio_information2_com.h"
#include "audioinfo/audio_information.h"
#include "audioinfo/error_info.h"
#include "server/tag_members.h"
#include "server/win32/automation_arrays.h"
#include "server/win32/module.h"

namespace audioinfo::server {
namespace {

// The casts between BSTR characters and char16_t below depend on the two having the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The component's identifiers in COM's GUID form, used for interface queries, error objects and
// type library lookups.
const GUID kIid = ToGuid(kInterfaceId);
const GUID kIid3 = ToGuid(kInterface3Id);
const GUID kLibid = ToGuid(kLibraryId);
const GUID kClsid = ToGuid(kClassId);

AutomationString FromBstr(BSTR text) {
  // A null BSTR stays distinct from an empty one here, unlike in Text. The length comes from the
  // BSTR itself, so embedded nulls are kept.
  if (!text) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A BSTR's text; a null BSTR is the empty text.
std::u16string Text(BSTR text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::u16string();
}

// A new BSTR; null for a null string or when it can't be allocated.
BSTR ToBstr(const AutomationString& text) {
  if (!text) return nullptr;
  // The caller owns the new string. As null can mean either a null text or a failed allocation, a
  // caller that must tell them apart has to know that its text was not null.
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text->data()), static_cast<UINT>(text->size()));
}

// Moves the component's error information for a failed call into a COM
// error object on this thread. The source is the ProgID registered for the
// class, if any.
HRESULT Report(HRESULT hr) {
  // A success leaves the thread's COM error object alone.
  if (SUCCEEDED(hr)) return hr;
  std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
  // From here on, a step that fails costs only the detail: the call's own hr is returned on every
  // path.
  if (!info) return hr;
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return hr;
  std::wstring description(info->description.begin(), info->description.end());
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  GUID iid = ToGuid(info->interfaceId);
  create->SetGUID(iid);
  LPOLESTR progId = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(kClsid, &progId)) && progId) {
    create->SetSource(progId);
    // ProgIDFromCLSID allocates the string for its caller, and SetSource doesn't take it over.
    CoTaskMemFree(progId);
  }
  IErrorInfo* error = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error)))) {
    // SetErrorInfo takes its own reference, so both local pointers are released afterwards.
    SetErrorInfo(0, error);
    error->Release();
  }
  create->Release();
  return hr;
}

// Runs a method's body and passes its result through Report, so a body can simply return the
// component's HRESULT. A failed allocation must not cross the COM boundary as an exception; it
// becomes E_OUTOFMEMORY without an error object.
template <typename F>
HRESULT Guarded(F&& f) {
  try {
    return Report(f());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Holds one component object and translates COM calls to it: BSTRs and VARIANTs are converted on
// the way in and out, and failures go through Guarded. There are two IUnknown implementations. The
// interface methods inherited here pass identity and counting to outer_, while inner_ holds the
// real count and deletes the object when that reaches zero. Without aggregation outer_ is inner_,
// so both lead to the same count.
class ComAudioInformation2 final : public IAudioInformation3,
                                   public IObjectSafety,
                                   public ISupportErrorInfo,
                                   public IProvideClassInfo {
 public:
  // The outer pointer is stored without AddRef, since the outer object owns this one and a counted
  // reference back would keep both alive for good. ModuleAddRef is matched in the destructor.
  explicit ComAudioInformation2(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) { ModuleAddRef(); }
  ComAudioInformation2(const ComAudioInformation2&) = delete;
  ComAudioInformation2& operator=(const ComAudioInformation2&) = delete;
  ~ComAudioInformation2() {
    // The two pointers have a reference each, even when LoadTypeInfo made them the same object, so
    // both are released.
    if (interfaceInfo_) interfaceInfo_->Release();
    if (dispatchInfo_) dispatchInfo_->Release();
    ModuleRelease();
  }

  // Adds no reference; the creating function uses it to reach the object's own count.
  IUnknown* Inner() { return &inner_; }

  // IUnknown: delegated to the controlling unknown.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return outer_->QueryInterface(riid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

  // IDispatch, through the type library.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  // The dispatch half of the dual interface (TKIND_DISPATCH, flagged dual):
  // what hosts that browse the object's members expect.
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    // One type description is offered, so 0 is the only valid index.
    if (index != 0) return DISP_E_BADINDEX;
    HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    // The caller releases its pointer, so it needs a reference besides the cached one.
    dispatchInfo_->AddRef();
    *info = dispatchInfo_;
    return S_OK;
  }

  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // IDispatch reserves this parameter, which must be IID_NULL.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    // Names are looked up in the same type information that Invoke uses, so the identifiers agree.
    return DispGetIDsOfNames(interfaceInfo_, names, count, ids);
  }

  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    // The type information calls through the interface's vtable, so it must be given the
    // IAudioInformation3 pointer and not another base of this class. It also converts the
    // arguments and fills in excepInfo when a method fails.
    return interfaceInfo_->Invoke(static_cast<IAudioInformation3*>(this), id, flags, params, result, excepInfo, argErr);
  }

  // IAudioInformation2.
  STDMETHODIMP GetAudioInformation(BSTR fileName) override {
    return Guarded([&] { return object_.GetAudioInformation(FromBstr(fileName)); });
  }
  STDMETHODIMP SetAudioInformation(BSTR fileName) override {
    return Guarded([&] { return object_.SetAudioInformation(FromBstr(fileName)); });
  }

// Defines a yes-or-no method whose name must be the same in the component. The result is cleared
// first, so it is defined even if the body throws, and the answer is stored whatever hr says.
#define AUDIOINFO_PROBE(Name)                                               \
  STDMETHODIMP Name(BSTR fileName, VARIANT_BOOL* Result) override {         \
    if (!Result) return E_POINTER;                                          \
    *Result = 0;                                                            \
    return Guarded([&] {                                                    \
      VariantBool answer = kFalse;                                          \
      HRESULT hr = object_.Name(FromBstr(fileName), answer);                \
      *Result = answer;                                                     \
      return hr;                                                            \
    });                                                                     \
  }
  AUDIOINFO_PROBE(IsWAVFile)
  AUDIOINFO_PROBE(IsMP3File)
  AUDIOINFO_PROBE(IsMP2File)
  AUDIOINFO_PROBE(IsMPCFile)
  AUDIOINFO_PROBE(IsAVIFile)
  AUDIOINFO_PROBE(IsWMAFile)
  AUDIOINFO_PROBE(IsOggVorbisFile)
  AUDIOINFO_PROBE(IsAudioFile)
  AUDIOINFO_PROBE(IsInfoSupported)
#undef AUDIOINFO_PROBE

  STDMETHODIMP GenreToString(SHORT nGenre, BSTR* sGenre) override {
    if (!sGenre) return E_POINTER;
    *sGenre = nullptr;
    // The text is written before hr is returned, and the pointer was cleared above, so the host
    // finds either null or a string it owns.
    return Guarded([&] {
      AutomationString genre;
      HRESULT hr = object_.GenreToString(nGenre, genre);
      *sGenre = ToBstr(genre);
      return hr;
    });
  }

// Reads a property straight from the component. Apart from a null pointer there is no failure
// path, so Guarded isn't used.
#define AUDIOINFO_GET(Name, Type)                 \
  STDMETHODIMP get_##Name(Type* pVal) override {  \
    if (!pVal) return E_POINTER;                  \
    *pVal = object_.Name();                       \
    return S_OK;                                  \
  }
// A put goes through Guarded because the component can refuse a value, and the host should then
// get its description.
#define AUDIOINFO_PUT(Name, Type) \
  STDMETHODIMP put_##Name(Type newVal) override { return Guarded([&] { return object_.put_##Name(newVal); }); }
// A text whose copy can't be made is handed out as null, with S_OK.
#define AUDIOINFO_GET_TEXT(Name)                  \
  STDMETHODIMP get_##Name(BSTR* pVal) override {  \
    if (!pVal) return E_POINTER;                  \
    *pVal = nullptr;                              \
    try {                                         \
      *pVal = ToBstr(object_.Name());             \
    } catch (const std::bad_alloc&) {             \
    }                                             \
    return S_OK;                                  \
  }
// The text goes through FromBstr, so the component can tell a null string from an empty one.
#define AUDIOINFO_PUT_TEXT(Name) \
  STDMETHODIMP put_##Name(BSTR newVal) override { return Guarded([&] { return object_.put_##Name(FromBstr(newVal)); }); }
// Pairs the getter and setter of a property that can be written; one without a setter uses the
// getter macro alone.
#define AUDIOINFO_PROPERTY(Name, Type) AUDIOINFO_GET(Name, Type) AUDIOINFO_PUT(Name, Type)
#define AUDIOINFO_TEXT_PROPERTY(Name) AUDIOINFO_GET_TEXT(Name) AUDIOINFO_PUT_TEXT(Name)

  AUDIOINFO_GET(Frequency, LONG)
  AUDIOINFO_GET(Bitrate, LONG)
  AUDIOINFO_GET(Duration, LONG)
  AUDIOINFO_GET(Size, LONG)
  AUDIOINFO_GET(Samples, LONG)
  AUDIOINFO_GET(Channels, LONG)
  AUDIOINFO_GET(BitsPerSample, LONG)
  AUDIOINFO_GET(FormatTag, LONG)

  STDMETHODIMP get_FormatString(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    return Guarded([&] {
      *pVal = ToBstr(object_.FormatString());
      // Unlike the text getters made by the macro, this one reports a null string as a failure.
      return *pVal ? S_OK : E_OUTOFMEMORY;
    });
  }

  AUDIOINFO_GET(Type, SHORT)
  // -1 is "auto" (server/tag_members.h).
  STDMETHODIMP get_mp3TagInfoVersion(SHORT* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = AutomationTagVersion(object_);
    return S_OK;
  }
  STDMETHODIMP put_mp3TagInfoVersion(SHORT newVal) override {
    // The component's result is passed on, so a failed put raises an error in the host.
    return Guarded([&] { return PutAutomationTagVersion(object_, newVal); });
  }
  AUDIOINFO_GET(WmaFormatEnabled, VARIANT_BOOL)
  STDMETHODIMP put_WmaFormatEnabled(VARIANT_BOOL newVal) override {
    return Guarded([&] { return object_.put_WmaFormatEnabled(newVal); });
  }
  AUDIOINFO_PROPERTY(mp3FastAnalysis, VARIANT_BOOL)
  AUDIOINFO_TEXT_PROPERTY(infoAlbum)
  AUDIOINFO_TEXT_PROPERTY(infoArtist)
  AUDIOINFO_TEXT_PROPERTY(infoComments)
  AUDIOINFO_TEXT_PROPERTY(infoCopyright)
  AUDIOINFO_PROPERTY(infoGenre, SHORT)
  AUDIOINFO_TEXT_PROPERTY(infoTitle)
  AUDIOINFO_PROPERTY(infoYear, LONG)
  AUDIOINFO_TEXT_PROPERTY(infoURL)
  AUDIOINFO_PROPERTY(infoTrack, SHORT)
  AUDIOINFO_TEXT_PROPERTY(infoEncodedBy)
  AUDIOINFO_TEXT_PROPERTY(infoComposer)
  AUDIOINFO_TEXT_PROPERTY(infoGenreS)
  AUDIOINFO_TEXT_PROPERTY(infoOriginalArtist)

  STDMETHODIMP InsertCue(LONG Position, LONG Length, BSTR Label, BSTR Note, BSTR Text, SHORT Language,
                         SHORT Country, SHORT Dialect, SHORT CodePage) override {
    return Guarded([&] {
      // The three texts are converted separately, so one left null reaches the component as null
      // while the others keep their content.
      return object_.InsertCue(Position, Length, FromBstr(Label), FromBstr(Note), FromBstr(Text), Language, Country,
                               Dialect, CodePage);
    });
  }
  STDMETHODIMP DeleteCue() override { return Guarded([&] { return object_.DeleteCue(); }); }

  AUDIOINFO_GET(cueCount, LONG)
  AUDIOINFO_PROPERTY(cueNum, LONG)
  AUDIOINFO_PROPERTY(cuePosition, LONG)
  AUDIOINFO_PROPERTY(cueLength, LONG)
  AUDIOINFO_TEXT_PROPERTY(cueLabel)
  AUDIOINFO_TEXT_PROPERTY(cueNote)
  AUDIOINFO_TEXT_PROPERTY(cueText)
  AUDIOINFO_PROPERTY(cueLanguage, SHORT)
  AUDIOINFO_PROPERTY(cueCountry, SHORT)
  AUDIOINFO_PROPERTY(cueDialect, SHORT)
  AUDIOINFO_PROPERTY(cueCodePage, SHORT)

  // IAudioInformation3: tags, pictures, the save that reports.
  STDMETHODIMP get_TagNames(VARIANT* pVal) override {
    if (!pVal) return E_POINTER;
    // Makes the result a valid empty VARIANT before anything can fail. VariantInit frees nothing,
    // which suits an output whose old content is undefined.
    VariantInit(pVal);
    return Guarded([&] { return TextArray(TagNames(object_), pVal); });
  }
  STDMETHODIMP GetTag(BSTR name, VARIANT* values) override {
    if (!values) return E_POINTER;
    VariantInit(values);
    // A name the tag lacks gives an array with no elements, not an error. A null name is looked up
    // as the empty text.
    return Guarded([&] { return TextArray(TagValues(object_, Text(name)), values); });
  }
  STDMETHODIMP SetTag(BSTR name, VARIANT values) override {
    return Guarded([&] {
      std::vector<std::u16string> texts;
      if (FAILED(TextsOf(values, texts))) return ReportValuesNotTexts();
      // An empty or null VARIANT leaves texts empty, and SetTagValues then removes the name. An
      // empty string is different: it is one value, and the name is kept with it.
      return SetTagValues(object_, Text(name), texts);
    });
  }
  STDMETHODIMP RemoveTag(BSTR name, VARIANT_BOOL* removed) override {
    if (!removed) return E_POINTER;
    *removed = VARIANT_FALSE;
    return Guarded([&] {
      // The component works with a C++ bool, where true is 1; the host expects VARIANT_TRUE, which
      // is -1, so the value is mapped and not copied.
      bool had = false;
      HRESULT hr = RemoveTagValues(object_, Text(name), had);
      *removed = had ? VARIANT_TRUE : VARIANT_FALSE;
      return hr;
    });
  }
  STDMETHODIMP get_PictureCount(LONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = 0;
    return Guarded([&] {
      *pVal = PictureCount(object_);
      return S_OK;
    });
  }
  // An array of the type, MIME type, description and data (an array of bytes).
  STDMETHODIMP GetPicture(LONG index, VARIANT* picture) override {
    if (!picture) return E_POINTER;
    VariantInit(picture);
    return Guarded([&] {
      AutomationPicture found;
      // Returns before any BSTR or array exists, so there is nothing to clean up on this path.
      if (HRESULT hr = PictureAt(object_, index, found); FAILED(hr)) return hr;
      std::vector<VARIANT> parts(4);
      // The four parts are made valid up front, so the clearing loop below works however many were
      // filled.
      for (VARIANT& part : parts) VariantInit(&part);
      parts[0].vt = VT_I4;
      parts[0].lVal = found.type;
      parts[1].vt = VT_BSTR;
      parts[1].bstrVal = ToBstr(found.mime);
      parts[2].vt = VT_BSTR;
      parts[2].bstrVal = ToBstr(found.description);
      // Both texts are non-null here, so a null BSTR can only mean a failed allocation. The byte
      // array is then not attempted and its part stays empty.
      HRESULT hr = (parts[1].bstrVal && parts[2].bstrVal) ? ByteArray(found.data, &parts[3]) : E_OUTOFMEMORY;
      // The array receives copies, which is why the parts are cleared after success as well as
      // failure. A front cover, type 3, might arrive as 3, "image/jpeg", "" and the bytes.
      if (SUCCEEDED(hr)) hr = VariantArray(parts, picture);
      for (VARIANT& part : parts) VariantClear(&part);
      return hr;
    });
  }
  STDMETHODIMP AddPicture(VARIANT data, LONG type, BSTR mime, BSTR description) override {
    return Guarded([&] {
      AutomationPicture picture{type, Text(mime), Text(description), {}};
      HRESULT hr = BytesOf(data, picture.data);
      // Running out of memory says nothing about the argument, so it is returned as it is. Other
      // failures, such as an element of 256, are reported as data that is not bytes.
      if (hr == E_OUTOFMEMORY) return hr;
      if (FAILED(hr)) return ReportDataNotBytes();
      // The full name is needed because the method's own name hides the free function inside this
      // class. That function checks the type's range and refuses empty data.
      return audioinfo::server::AddPicture(object_, std::move(picture));
    });
  }
  STDMETHODIMP RemovePicture(LONG index) override {
    // A negative index needs no check here: RemovePictureAt refuses it along with one past the
    // end.
    return Guarded([&] { return RemovePictureAt(object_, index); });
  }
  // A save that holds but could not sync the disk is a success
  // (kSavedNotSynced, S_FALSE to early-bound callers); every failure raises.
  STDMETHODIMP SaveAudioInformation(BSTR fileName) override {
    return Guarded([&] {
      HRESULT hr = object_.SaveAudioInformation(FromBstr(fileName));
      if (hr == kSavedNotSynced) audioinfo::GetErrorInfo();  // the warning is not an error to report later
      return hr;
    });
  }

#undef AUDIOINFO_GET
#undef AUDIOINFO_PUT
#undef AUDIOINFO_GET_TEXT
#undef AUDIOINFO_PUT_TEXT
#undef AUDIOINFO_PROPERTY
#undef AUDIOINFO_TEXT_PROPERTY

  // The object-safety interface. The object writes, renames and deletes files
  // its caller names, so it is not safe for untrusted callers: it reports and
  // accepts only "safe for untrusted data".
  STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override {
    if (!supported || !enabled) return E_POINTER;
    *supported = 0;
    *enabled = 0;
    // The options are given per interface in COM, but this object keeps one set for all of its
    // interfaces and checks only that it implements the one asked about.
    if (!HasInterface(riid)) return E_NOINTERFACE;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    *enabled = safety_;
    return S_OK;
  }

  STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override {
    if (!HasInterface(riid)) return E_NOINTERFACE;
    constexpr DWORD kKnown = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // Bits outside the two known options are refused. The checks come before the assignment, so a
    // refused call leaves the options as they were.
    if ((mask & ~kKnown) != 0) return E_FAIL;
    // Fails only when the caller option is both selected and turned on; a host may still select it
    // to turn it off.
    if ((mask & enabled & INTERFACESAFE_FOR_UNTRUSTED_CALLER) != 0) return E_FAIL;
    // Replaces the bits selected by mask and keeps the rest. With the data option (2) on, a mask
    // of 2 and enabled 0 turns it off, while a mask of 1 and enabled 0 leaves it on.
    safety_ = (safety_ & ~mask) | (enabled & mask);
    return S_OK;
  }

  // ISupportErrorInfo.
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
    // These are the interfaces whose methods leave an error object through Report. S_FALSE is the
    // protocol's way to say no.
    return riid == kIid || riid == kIid3 ? S_OK : S_FALSE;
  }

  // IProvideClassInfo: the coclass, whose name hosts show as the object's type.
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibrary(&library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(kClsid, info);
    // The type information keeps its library loaded, so this reference can go whether or not the
    // lookup succeeded.
    library->Release();
    return hr;
  }

 private:
  // The non-delegating unknown: the object's own identity and reference count.
  class InnerUnknown final : public IUnknown {
   public:
    // The pointer back is not counted: this object is a member of the one it points to and lives
    // exactly as long.
    explicit InnerUnknown(ComAudioInformation2* self) : self_(self) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      // IUnknown must give this inner object. The other interfaces belong to the enclosing object,
      // where each needs its own cast because its base lies at a different address.
      if (riid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(this);
      } else if (riid == kIid3 || riid == kIid || riid == IID_IDispatch) {
        *out = static_cast<IAudioInformation3*>(self_);
      } else if (riid == IID_IObjectSafety) {
        *out = static_cast<IObjectSafety*>(self_);
      } else if (riid == IID_ISupportErrorInfo) {
        *out = static_cast<ISupportErrorInfo*>(self_);
      } else if (riid == IID_IProvideClassInfo) {
        *out = static_cast<IProvideClassInfo*>(self_);
      } else {
        return E_NOINTERFACE;
      }
      // Counts through the pointer being returned: for IUnknown that is the count here, for the
      // other interfaces it is the controlling object's. Aggregation requires this, as the host
      // will release through the same pointer.
      static_cast<IUnknown*>(*out)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
      LONG left = InterlockedDecrement(&refs_);
      // Deleting the enclosing object destroys this one too, so from here only the local copy of
      // the count may be used.
      if (left == 0) delete self_;
      return static_cast<ULONG>(left);
    }

   private:
    ComAudioInformation2* self_;
    // Starts with the creator's reference, which CreateAudioInformation2 gives up once it has
    // queried the interface.
    LONG refs_ = 1;
  };

  bool HasInterface(REFIID riid) {
    void* probe = nullptr;
    // Asks the inner object, so interfaces that only an aggregating outer object has don't count.
    // The reference gained is released at once.
    if (FAILED(inner_.QueryInterface(riid, &probe))) return false;
    static_cast<IUnknown*>(probe)->Release();
    return true;
  }

  // The registered type library, or the module's own when it is not registered.
  static HRESULT LoadTypeLibrary(ITypeLib** library) {
    // Asks for version 2.0 of the library.
    HRESULT hr = LoadRegTypeLib(kLibid, 2, 0, LOCALE_NEUTRAL, library);
    if (SUCCEEDED(hr)) return hr;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
    // A result of 0 is a failure and one of MAX_PATH means the path was cut short; in both cases
    // the registry lookup's error is returned.
    if (n == 0 || n >= MAX_PATH) return hr;
    // REGKIND_NONE loads the library without registering it.
    return LoadTypeLibEx(path, REGKIND_NONE, library);
  }

  // Both halves of the dual interface's type information: the dispatch half
  // for GetTypeInfo, the interface half (vtable layout) for names and Invoke.
  HRESULT LoadTypeInfo() {
    // The two pointers are set together at the end, so one being set means both are. After a
    // failure neither is, and the next call tries again.
    if (dispatchInfo_) return S_OK;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibrary(&library);
    if (FAILED(hr)) return hr;
    ITypeInfo* dispatchInfo = nullptr;
    hr = library->GetTypeInfoOfGuid(kIid3, &dispatchInfo);
    library->Release();
    if (FAILED(hr)) return hr;
    HREFTYPE ref = 0;
    ITypeInfo* interfaceInfo = nullptr;
    // Index -1 asks a dual interface's dispatch half for its interface half. If that fails, the
    // dispatch half serves both purposes, with a second reference for the second pointer.
    if (FAILED(dispatchInfo->GetRefTypeOfImplType(-1, &ref)) ||
        FAILED(dispatchInfo->GetRefTypeInfo(ref, &interfaceInfo))) {
      interfaceInfo = dispatchInfo;
      interfaceInfo->AddRef();
    }
    dispatchInfo_ = dispatchInfo;
    interfaceInfo_ = interfaceInfo;
    return S_OK;
  }

  InnerUnknown inner_;
  // The controlling unknown: an outer object, or inner_ when there is none. Not counted.
  IUnknown* outer_;
  // The object-safety options now in force; none at the start.
  DWORD safety_ = 0;
  // Both are loaded on first use by LoadTypeInfo and kept until the object is destroyed.
  ITypeInfo* dispatchInfo_ = nullptr;
  ITypeInfo* interfaceInfo_ = nullptr;
  // The tags, cues, pictures and settings reached through the interface live here, so two COM
  // objects don't share them.
  AudioInformation2 object_;
};

}  // namespace

// Creates an object and returns the interface asked for, holding one reference for the caller. On
// failure the output is null and no object is left behind.
HRESULT CreateAudioInformation2(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An aggregated object hands its outer object the non-delegating unknown only.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  ComAudioInformation2* object = nullptr;
  try {
    object = new ComAudioInformation2(outer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  IUnknown* inner = object->Inner();
  // The query goes to the inner unknown, because with an outer object the interface's own
  // QueryInterface would ask that object instead.
  HRESULT hr = inner->QueryInterface(riid, out);
  // Gives up the creation reference. After a successful query without aggregation the count goes
  // from 2 to 1, the caller's; after a failed one it goes from 1 to 0 and the object is deleted.
  inner->Release();
  return hr;
}

}  // namespace audioinfo::server
