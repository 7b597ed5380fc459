// The Python binding: the object with every member of IAudioInformation2 and
// IAudioInformation3 under its interface name, built from the interface
// table; IAudioInformation2's are called through the same Invoke as any
// automation host, IAudioInformation3's through the tag members the Windows
// server calls. Methods are methods, properties are
// Python properties, optional parameters are keyword arguments with their
// defaults. A failing call raises AudioInformationError with the HRESULT, the
// description and the source of the error. File names may be str, bytes or
// os.PathLike, as os.fsdecode takes them; yes-or-no answers are bools.
// A call the system refused (a file that can't be opened, read or written)
// raises AudioInformationOSError, which is also an OSError with errno,
// filename and the system's reason.
#include <pybind11/pybind11.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <cstring>
#include <stdexcept>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/guids.h"
#include "audioinfo/version.h"
#include "core/format_registry.h"
#include "core/units.h"
#include "distributed_source.h"
#include "file_api_source.h"
#include "library/audio_check.h"
#include "model/error_text.h"
#include "platform/text/file_names.h"
#include "python_docs.h"
#include "python_text.h"
#include "server/dispatcher.h"
#include "server/interface_table.h"
#include "server/tag_members.h"
#include "scan_iterator.h"
#include "str_utf16.h"

namespace py = pybind11;

namespace audioinfo::server {
namespace {

// The object as Python holds it: calls from several threads take turns, and
// it remembers the file it last read or wrote, for its repr (touched only
// with the interpreter lock held).
struct BoundObject : AudioInformation2 {
  std::mutex mutex;
  std::optional<py::object> file;
};

}  // namespace
}  // namespace audioinfo::server

// The holder pybind11 keeps an object in deletes it through this (Python
// frees an object with the interpreter lock held): see DropObject.
template <>
struct std::default_delete<audioinfo::server::BoundObject> {
  void operator()(audioinfo::server::BoundObject* object) const;
};

namespace audioinfo::server {
namespace {

// What an object holds of the file it read (tags, pictures, cue points,
// findings) takes microseconds to free. Python frees an object with the
// interpreter lock held, and releasing the lock only for that would hand it
// to another thread and wait to get it back: an object a thread drops is
// kept (a few at most) and freed in the thread's next call that runs without
// the lock, so that threads that open and drop objects run side by side.
constexpr std::size_t kDroppedObjectsKept = 4;
struct DeleteObject {
  void operator()(BoundObject* object) const { delete object; }
};
using DroppedObject = std::unique_ptr<BoundObject, DeleteObject>;
thread_local std::vector<DroppedObject> droppedObjects;

// Without the interpreter lock (or with it, when too many wait).
void FreeDroppedObjects() { droppedObjects.clear(); }

// Making an object takes a while too (its state and its defaults): a thread
// that calls without the lock makes one there for its next
// AudioInformation2(), as a loop that opens File(path) after File(path) wants.
thread_local DroppedObject spareObject;

void FreeDroppedObjectsAndMakeASpare() {
  FreeDroppedObjects();
  if (!spareObject) spareObject.reset(new BoundObject);
}

BoundObject* NewObject() { return spareObject ? spareObject.release() : new BoundObject; }

void DropObject(BoundObject* object) {
  DroppedObject owned(object);
  if (droppedObjects.size() >= kDroppedObjectsKept) {
    FreeDroppedObjects();
    return;  // this one too
  }
  try {
    droppedObjects.push_back(std::move(owned));
  } catch (const std::bad_alloc&) {
    // freed here, then
  }
}

// str and automation strings, lone surrogates included: os.fsdecode gives a
// file name that is not UTF-8 as a str with surrogate escapes (byte 0xE9 as
// U+DCE9), which pybind11's strict UTF-16 conversion refuses.
std::u16string ToUtf16(py::handle text) {
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("expected str");
  if (!PrepareStr(text.ptr())) throw py::error_already_set();
  return Utf16OfStr(text.ptr());
}

py::str FromUtf16(std::u16string_view text) {
  int byteOrder = std::endian::native == std::endian::little ? -1 : 1;
  PyObject* str = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.data()),
                                        static_cast<Py_ssize_t>(text.size() * sizeof(char16_t)), "surrogatepass",
                                        &byteOrder);
  if (!str) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

// The exception type; a plain reference that lives as long as the
// interpreter (a py::object here would be released after the interpreter is gone).
PyObject* errorType = nullptr;
PyObject* osErrorType = nullptr;
PyObject* notSyncedType = nullptr;

[[noreturn]] void Raise(HRESULT hr, std::u16string_view description, const std::optional<std::u16string>& source) {
  py::object error = py::reinterpret_borrow<py::object>(errorType)(FromUtf16(description));
  error.attr("hresult") = static_cast<std::uint32_t>(hr);
  error.attr("description") = FromUtf16(description);
  error.attr("source") = source ? py::object(FromUtf16(*source)) : py::none();
  PyErr_SetObject(errorType, error.ptr());
  throw py::error_already_set();
}


// A file name in any form os.fsdecode takes (str, bytes, os.PathLike) as the
// str that names the same bytes: bytes that are not UTF-8 become surrogate escapes.
py::object FileNameText(py::handle value) {
  if (py::isinstance<py::str>(value) || value.is_none()) return py::reinterpret_borrow<py::object>(value);
  if (py::isinstance<py::bytes>(value) || py::hasattr(value, "__fspath__")) {
    return py::module_::import("os").attr("fsdecode")(value);
  }
  return py::reinterpret_borrow<py::object>(value);
}

bool IsFileName(const Parameter* parameter) { return parameter && parameter->name == "fileName"; }

// A Python value as an argument for a parameter. True and False pass as the
// booleans 1 and 0, as Python counts them; an int for a BOOL parameter passes
// as that exact 16-bit boolean, so the object sees what the script set.
Variant ToVariant(py::handle value, const Parameter* parameter) {
  if (IsFileName(parameter)) return ToVariant(FileNameText(value), nullptr);
  if (value.is_none()) return Variant::Bstr(std::nullopt);
  if (py::isinstance<py::bool_>(value)) return Variant::Bool(value.cast<bool>() ? 1 : 0);
  if (py::isinstance<py::int_>(value)) {
    // Out of the 32-bit range: the overflow that automation reports.
    long long number = 0;
    try {
      number = value.cast<long long>();
    } catch (const py::cast_error&) {
      number = std::numeric_limits<long long>::max();
    }
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      Raise(kDispEOverflow, DispatchErrorText(kDispEOverflow), std::nullopt);
    }
    if (parameter && parameter->type == ValueType::Bool && number >= std::numeric_limits<std::int16_t>::min() &&
        number <= std::numeric_limits<std::int16_t>::max()) {
      return Variant::Bool(static_cast<std::int16_t>(number));
    }
    return Variant::I4(static_cast<std::int32_t>(number));
  }
  if (py::isinstance<py::str>(value)) return Variant::Bstr(ToUtf16(value));
  throw py::type_error("expected str, int, bool or None, not " + std::string(py::str(value.get_type().attr("__name__"))));
}

// A failure the system reported: an AudioInformationOSError, also an OSError
// with errno, filename and as strerror the description with the system's
// reason ("File Access error: No such file or directory"); description
// stays the component's text.
[[noreturn]] void RaiseSystemFailure(HRESULT hr, const ErrorInfo& info, py::handle fileName) {
  py::object error = py::reinterpret_borrow<py::object>(osErrorType)(
      info.systemError, FromUtf16(DescriptionWithReason(info)), fileName);
  error.attr("hresult") = static_cast<std::uint32_t>(hr);
  error.attr("description") = FromUtf16(info.description);
  error.attr("source") = info.source ? py::object(FromUtf16(*info.source)) : py::none();
  PyErr_SetObject(osErrorType, error.ptr());
  throw py::error_already_set();
}

// The error information of a failed SaveAudioInformation as an exception:
// an OSError too when the system refused.
[[noreturn]] void RaiseSaveFailure(HRESULT hr, py::handle fileName) {
  std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
  const std::u16string description = info ? info->description : std::u16string(ComponentErrorMessage(ErrUnexpected));
  const std::optional<std::u16string> source = info ? info->source : std::nullopt;
  if (!info || info->systemError == 0) Raise(hr, description, source);
  RaiseSystemFailure(hr, *info, fileName);
}

// A save that is done but not synced: a warning, which a filter may turn
// into an error, shown at the caller stackLevel frames up (1: the caller of
// the method).
void WarnNotSynced(int stackLevel) {
  std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
  const std::string message = info ? std::string(py::str(FromUtf16(info->description))) : "saved, but not synced";
  if (PyErr_WarnEx(notSyncedType, message.c_str(), stackLevel) != 0) throw py::error_already_set();
}

py::object FromVariant(const Variant& v) {
  switch (v.vt) {
    case VarType::Bool:
      // The object hands out 1 for true: 0 and 1 are Python's booleans; a
      // boolean property set to another number reads back as that number.
      if (v.number == 0 || v.number == 1) return py::bool_(v.number == 1);
      return py::int_(v.number);
    case VarType::I2:
    case VarType::I4:
      return py::int_(v.number);
    case VarType::Bstr:
      return v.text ? py::object(FromUtf16(*v.text)) : py::none();
    case VarType::Empty:
    case VarType::Error:
      break;
  }
  return py::none();
}

// Runs body with the object to itself. Work on files runs without the
// interpreter lock, so that other threads go on meanwhile; quick calls keep
// the lock unless another thread holds the object.
template <typename Body>
auto WithObject(BoundObject& object, bool fileWork, Body&& body) {
  if (!fileWork) {
    std::unique_lock lock(object.mutex, std::try_to_lock);
    if (lock.owns_lock()) return body();
  }
  py::gil_scoped_release release;
  FreeDroppedObjectsAndMakeASpare();
  std::lock_guard lock(object.mutex);
  return body();
}

// Runs body on a file name (a str) with the object to itself and without
// the interpreter lock, which the name's conversion to automation text needs
// no more than the call does: threads reading their own files then hold the
// lock only to pass the name and take the result.
template <typename Body>
HRESULT WithFileName(BoundObject& object, PyObject* name, Body&& body) {
  if (!PrepareStr(name)) throw py::error_already_set();
  py::gil_scoped_release release;
  FreeDroppedObjectsAndMakeASpare();
  const Variant text = Variant::Bstr(Utf16OfStr(name));
  std::lock_guard lock(object.mutex);
  return body(text);
}

// The result of a call through dispatch as Python has it: the value, or the
// exception its failure raises.
py::object ResultOfCall(HRESULT hr, const Variant& result, const ExcepInfo& excep, py::handle fileName) {
  if (hr == kDispEException && excep.systemError != 0) {
    ErrorInfo info;
    info.description = excep.description;
    if (!excep.source.empty()) info.source = excep.source;
    info.systemError = excep.systemError;
    RaiseSystemFailure(excep.scode, info, fileName);
  }
  if (hr == kDispEException) {
    Raise(excep.scode, excep.description,
          excep.source.empty() ? std::nullopt : std::optional<std::u16string>(excep.source));
  }
  if (Failed(hr)) Raise(hr, DispatchErrorText(hr), std::nullopt);
  return FromVariant(result);
}

py::object CallThroughDispatch(BoundObject& object, std::int32_t dispid, std::uint16_t flags,
                               std::vector<Variant> args, std::vector<std::int32_t> named, bool fileWork = false,
                               py::handle fileName = py::none()) {
  Variant result;
  ExcepInfo excep;
  std::uint32_t argErr = 0;
  HRESULT hr = WithObject(object, fileWork, [&] {
    return Invoke(object, dispid, flags, DispParams{args, named}, &result, &excep, &argErr);
  });
  return ResultOfCall(hr, result, excep, fileName);
}

// The file name argument of a call, as given (None when it has none).
py::object FileNameArgument(const Member& member, const py::args& args, const py::kwargs& kwargs) {
  if (member.parameters.empty() || member.parameters[0].name != "fileName") return py::none();
  if (args.size() > 0) return args[0];
  if (kwargs.contains("fileName")) return kwargs["fileName"];
  return py::none();
}

// The file name argument of GetAudioInformation and SetAudioInformation, as the object's repr shows it.
// SaveAudioInformation for Python: raises when the save failed, warns when
// it is done but not synced (at the caller stackLevel frames up).
void SaveReporting(BoundObject& self, const py::object& fileName, int stackLevel) {
  const py::object text = FileNameText(fileName);
  HRESULT hr = S_OK;
  if (PyUnicode_Check(text.ptr())) {
    hr = WithFileName(self, text.ptr(), [&](const Variant& name) { return self.SaveAudioInformation(name.text); });
  } else {
    const AutomationString name = ToVariant(text, nullptr).text;
    hr = WithObject(self, true, [&] { return self.SaveAudioInformation(name); });
  }
  if (Failed(hr)) RaiseSaveFailure(hr, fileName);
  if (hr == kSavedNotSynced) WarnNotSynced(stackLevel);
}

void RememberFile(BoundObject& self, const Member& member, const py::object& fileName) {
  if (member.dispid != 1 && member.dispid != 2) return;
  if (!fileName.is_none()) self.file = FileNameText(fileName);
}

// The identifier of the interface member of that name.
std::int32_t DispidOf(std::string_view name) {
  for (const Member& m : InterfaceMembers()) {
    if (m.name == name) return m.dispid;
  }
  throw std::logic_error("no interface member " + std::string(name));
}

// A method that takes a file name reads, probes or writes a file.
bool DoesFileWork(const Member& m) {
  for (const Parameter& p : m.parameters) {
    if (p.name == "fileName") return true;
  }
  return false;
}

void AddMethod(py::class_<BoundObject>& cls, const Member& m) {
  const Member* member = &m;
  const bool fileWork = DoesFileWork(m);
  cls.def(
      std::string(m.name).c_str(),
      [member, fileWork](BoundObject& self, py::args args, py::kwargs kwargs) {
        const py::object fileName = FileNameArgument(*member, args, kwargs);
        RememberFile(self, *member, fileName);
        std::vector<Variant> reversed;
        std::vector<std::int32_t> named;
        // Keyword arguments first, by their parameter identifiers.
        for (auto [key, value] : kwargs) {
          std::u16string name = key.cast<std::u16string>();
          std::u16string memberName(member->name.begin(), member->name.end());
          std::u16string_view names[] = {memberName, name};
          std::int32_t ids[2] = {};
          if (GetIDsOfNames(names, ids) != S_OK) {
            throw py::type_error(std::string(member->name) + "() got an unexpected keyword argument '" +
                                 key.cast<std::string>() + "'");
          }
          named.push_back(ids[1]);
          reversed.push_back(ToVariant(value, &member->parameters[static_cast<std::size_t>(ids[1])]));
        }
        const std::size_t inputs = member->InputCount();
        for (std::size_t i = args.size(); i > 0; --i) {
          reversed.push_back(ToVariant(args[i - 1], i - 1 < inputs ? &member->parameters[i - 1] : nullptr));
        }
        return CallThroughDispatch(self, member->dispid, kDispatchMethod, std::move(reversed), std::move(named),
                                   fileWork, fileName);
      },
      MethodDocstring(m).c_str());
}

// The methods that read, probe or write a file, called the short way when
// the call is the usual one, the file name as one str: the interpreter lock
// is held only to take the arguments, remember the file and give the result
// (no argument tuple, dict or variant list is built), so that many threads
// reading their own files run side by side. Every other call (keywords,
// bytes, os.PathLike, None, a wrong count) goes the general way above.
using FastCall = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

struct FileMethod {
  const Member* member = nullptr;
  PyObject* general = nullptr;  // the method as AddMethod made it
  std::string name;
  std::string doc;
  PyMethodDef def{};
};
constexpr std::size_t kFileMethodSlots = 16;
FileMethod fileMethods[kFileMethodSlots];

// The C++ object of self, or null when it is not one (not constructed). An
// instance of the class itself is taken the short way, without pybind11's
// lookup of the C++ type by its name.
BoundObject* ObjectOf(PyObject* self) {
  static const py::detail::type_info* const type = py::detail::get_type_info(typeid(BoundObject));
  if (type && Py_TYPE(self) == type->type) {
    const py::detail::value_and_holder held = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder(type);
    return held.holder_constructed() ? held.value_ptr<BoundObject>() : nullptr;
  }
  py::detail::make_caster<BoundObject> caster;
  if (!caster.load(self, false)) return nullptr;
  return static_cast<BoundObject*>(caster.value);
}

PyObject* CallGeneral(PyObject* general, PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  std::vector<PyObject*> all{self};
  all.insert(all.end(), args, args + nargs + keywords);
  return PyObject_Vectorcall(general, all.data(), static_cast<std::size_t>(nargs) + 1, kwnames);
}

// A C++ exception as the Python exception pybind11 would raise for it.
PyObject* RaiseCurrentException() {
  try {
    throw;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

PyObject* CallFileMethod(const FileMethod& method, PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
  BoundObject* object = nargs == 1 && !kwnames && PyUnicode_Check(args[0]) ? ObjectOf(self) : nullptr;
  if (!object) return CallGeneral(method.general, self, args, nargs, kwnames);
  try {
    const py::handle fileName = args[0];
    RememberFile(*object, *method.member, py::reinterpret_borrow<py::object>(fileName));
    Variant result;
    ExcepInfo excep;
    std::uint32_t argErr = 0;
    const HRESULT hr = WithFileName(*object, fileName.ptr(), [&](const Variant& name) {
      return Invoke(*object, method.member->dispid, kDispatchMethod, DispParams{std::span(&name, 1), {}}, &result,
                    &excep, &argErr);
    });
    return ResultOfCall(hr, result, excep, fileName).release().ptr();
  } catch (...) {
    return RaiseCurrentException();
  }
}

template <std::size_t Slot>
PyObject* FileMethodCall(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return CallFileMethod(fileMethods[Slot], self, args, nargs, kwnames);
}

template <std::size_t... Slots>
constexpr std::array<FastCall, sizeof...(Slots)> FileMethodCalls(std::index_sequence<Slots...>) {
  return {&FileMethodCall<Slots>...};
}

// Puts the short way in front of each file method that AddMethod made.
void AddFileMethodFastCalls(py::class_<BoundObject>& cls) {
  static constexpr auto calls = FileMethodCalls(std::make_index_sequence<kFileMethodSlots>{});
  std::size_t slot = 0;
  for (const Member& m : InterfaceMembers()) {
    if (m.kind != MemberKind::Method || !DoesFileWork(m) || m.parameters[0].name != "fileName") continue;
    if (slot == kFileMethodSlots) throw std::logic_error("more file methods than kFileMethodSlots");
    FileMethod& method = fileMethods[slot];
    method.member = &m;
    method.name = std::string(m.name);
    method.general = py::object(cls.attr(method.name.c_str())).release().ptr();
    method.doc = MethodDocstring(m);
    method.def = PyMethodDef{method.name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(calls[slot])),
                             METH_FASTCALL | METH_KEYWORDS, method.doc.c_str()};
    py::object descriptor = py::reinterpret_steal<py::object>(
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(cls.ptr()), &method.def));
    if (!descriptor) throw py::error_already_set();
    cls.attr(method.name.c_str()) = descriptor;
    ++slot;
  }
}

// File(path)'s read, _read_file(object, fileName): MPEG files read by the
// tags they have, diagnostics on for the read, and then the reason the file
// is not audio of its type (or None). One call taken the short way, without
// the interpreter lock but to take the name and give the answer, so that
// threads opening their own files run side by side.
py::object ReadFileFor(BoundObject& self, py::handle fileName) {
  static const std::int32_t readId = DispidOf("GetAudioInformation");
  const py::object text = FileNameText(fileName);
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("a file name is str, bytes or os.PathLike");
  self.file = text;
  Variant result;
  ExcepInfo excep;
  std::uint32_t argErr = 0;
  std::optional<std::string> reason;
  const HRESULT hr = WithFileName(self, text.ptr(), [&](const Variant& name) {
    self.put_mp3TagVersionAuto(true);
    self.put_DiagnosticsEnabled(true);
    const HRESULT read =
        Invoke(self, readId, kDispatchMethod, DispParams{std::span(&name, 1), {}}, &result, &excep, &argErr);
    if (Succeeded(read)) {
      reason = cli::NotAudioReason(self, ToPath(name.text));
      self.put_DiagnosticsEnabled(false);
    }
    return read;
  });
  ResultOfCall(hr, result, excep, fileName);
  return reason ? py::object(Utf8Text(*reason)) : py::object(py::none());
}

PyObject* ReadFile(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  BoundObject* self = nargs == 2 ? ObjectOf(args[0]) : nullptr;
  if (!self) {
    PyErr_SetString(PyExc_TypeError, "_read_file(object, fileName) takes an AudioInformation2 and a file name");
    return nullptr;
  }
  try {
    return ReadFileFor(*self, args[1]).release().ptr();
  } catch (...) {
    return RaiseCurrentException();
  }
}

PyMethodDef readFileDef{"_read_file", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&ReadFile)),
                        METH_FASTCALL, "_read_file(object, fileName)\n\nFile(path)'s read."};

// The interface's property gets, called straight from the property object
// (no pybind11 dispatch): a loop that reads a few properties of each file
// holds the interpreter lock for less. The getter is a function whose self
// is a capsule of its PropertyGet.
struct PropertyGet {
  std::int32_t dispid = 0;
  py::object general;  // the getter the pybind11 way, for an object that is not one
};

PyObject* GetProperty(PyObject* capsule, PyObject* self) {
  const auto* get = static_cast<const PropertyGet*>(PyCapsule_GetPointer(capsule, nullptr));
  if (!get) return nullptr;
  BoundObject* object = ObjectOf(self);
  if (!object) return PyObject_CallOneArg(get->general.ptr(), self);
  try {
    return CallThroughDispatch(*object, get->dispid, kDispatchPropertyGet, {}, {}).release().ptr();
  } catch (...) {
    return RaiseCurrentException();
  }
}

// Named "" as pybind11's getters are, which the error of a set without a setter shows.
PyMethodDef propertyGetDef{"", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&GetProperty)), METH_O,
                           nullptr};

py::object PropertyGetter(std::int32_t dispid) {
  auto* get = new PropertyGet{dispid, py::cpp_function([dispid](BoundObject& self) {
                                return CallThroughDispatch(self, dispid, kDispatchPropertyGet, {}, {});
                              })};  // lives as long as the module
  py::object capsule = py::reinterpret_steal<py::object>(PyCapsule_New(get, nullptr, nullptr));
  if (!capsule) throw py::error_already_set();
  py::object function = py::reinterpret_steal<py::object>(PyCFunction_New(&propertyGetDef, capsule.ptr()));
  if (!function) throw py::error_already_set();
  return function;
}

void AddProperty(py::class_<BoundObject>& cls, const Member& getter, const Member* putter) {
  std::int32_t dispid = getter.dispid;
  py::object set = py::none();
  if (putter) {
    const Parameter* parameter = &putter->parameters[0];
    set = py::cpp_function([dispid, parameter](BoundObject& self, py::object value) {
      CallThroughDispatch(self, dispid, kDispatchPropertyPut, {ToVariant(value, parameter)}, {kDispidPropertyPut});
    });
  }
  py::object property = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyProperty_Type));
  cls.attr(std::string(getter.name).c_str()) =
      property(PropertyGetter(dispid), set, py::none(), PropertyDocstring(getter, putter));
}

// Every cue point as a dict keyed by the cue properties' names.
py::list Cues(BoundObject& self) {
  const std::vector<CuePoint> kept = WithObject(self, false, [&] { return self.Cues(); });
  py::list cues;
  auto text = [](const AutomationString& t) { return t ? py::object(FromUtf16(*t)) : py::none(); };
  for (const CuePoint& cue : kept) {
    py::dict d;
    d["cuePosition"] = static_cast<std::int32_t>(cue.position);
    d["cueLength"] = cue.length;
    d["cueLabel"] = text(cue.label);
    d["cueNote"] = text(cue.note);
    d["cueText"] = text(cue.text);
    d["cueLanguage"] = cue.language;
    d["cueCountry"] = cue.country;
    d["cueDialect"] = cue.dialect;
    d["cueCodePage"] = cue.codePage;
    cues.append(std::move(d));
  }
  return cues;
}

// The tag model as plain Python values, for the tags, native_tags and
// pictures of file_api.py: (key, [values]) pairs, and dicts of pictures.
py::list TagPairs(const TagList& tags) {
  py::list out;
  for (const TagEntry& entry : tags) {
    py::list values;
    for (const std::string& value : entry.values) values.append(Utf8Text(value));
    out.append(py::make_tuple(Utf8Text(entry.key), std::move(values)));
  }
  return out;
}

TagList TagListOf(py::handle pairs) {
  TagList tags;
  for (py::handle pair : pairs) {
    py::tuple item = py::reinterpret_borrow<py::object>(pair).cast<py::tuple>();
    if (item.size() != 2) throw py::value_error("a tag is a (name, [values]) pair");
    TagEntry entry{item[0].cast<std::string>(), {}};
    for (py::handle value : item[1]) {
      if (!py::isinstance<py::str>(value)) {
        throw py::type_error("a tag's values are str, not " + std::string(py::str(value.get_type().attr("__name__"))));
      }
      entry.values.push_back(value.cast<std::string>());
    }
    tags.push_back(std::move(entry));
  }
  return tags;
}

void AddTagMethods(py::class_<BoundObject>& cls) {
  cls.def("_tags", [](BoundObject& self) { return TagPairs(WithObject(self, false, [&] { return self.Tags(); })); });
  cls.def("_native_tags",
          [](BoundObject& self) { return TagPairs(WithObject(self, false, [&] { return self.NativeTags(); })); });
  cls.def_property_readonly(
      "NativeTagKind", [](BoundObject& self) { return WithObject(self, false, [&] { return self.NativeTagKind(); }); },
      "The kind of tag of the native keys: \"ID3v2\", \"Vorbis comments\", \"APEv2\", \"MP4\", \"ASF\", "
      "\"RIFF INFO\", \"AIFF\"; \"none\" when the format's reader gives no tag.");
  // The names the tag can't hold (not set).
  cls.def("_set_tags", [](BoundObject& self, py::iterable pairs) {
    const TagList tags = TagListOf(pairs);
    std::vector<std::string> notHeld;
    HRESULT hr = WithObject(self, false, [&] { return self.SetTags(tags, &notHeld); });
    if (Failed(hr)) Raise(hr, ComponentErrorMessage(ErrOutOfMemory), std::nullopt);
    py::list out;
    for (const std::string& name : notHeld) out.append(Utf8Text(name));
    return out;
  });
  cls.def("_set_native_tags", [](BoundObject& self, py::iterable pairs) {
    const TagList tags = TagListOf(pairs);
    HRESULT hr = WithObject(self, false, [&] { return self.SetNativeTags(tags); });
    if (Failed(hr)) Raise(hr, ComponentErrorMessage(ErrOutOfMemory), std::nullopt);
  });
  cls.def("_pictures", [](BoundObject& self) {
    const PictureList pictures = WithObject(self, false, [&] { return self.Pictures(); });
    py::list out;
    for (const Picture& p : pictures) {
      py::dict d;
      d["type"] = p.type;
      d["mime"] = Utf8Text(p.mime);
      d["description"] = Utf8Text(p.description);
      d["width"] = p.width;
      d["height"] = p.height;
      d["depth"] = p.depth;
      d["size"] = p.size;
      d["fileIndex"] = p.fileIndex;
      out.append(std::move(d));
    }
    return out;
  });
  cls.def("_picture_data", [](BoundObject& self, std::int32_t index) {
    std::vector<std::uint8_t> data;
    HRESULT hr = WithObject(self, true, [&] { return self.PictureData(index, data); });
    if (Failed(hr)) RaiseSaveFailure(hr, py::none());
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
  });
  // Dicts of type, mime, description, fileIndex (-1: new) and data (bytes or None).
  cls.def("_set_pictures", [](BoundObject& self, py::iterable dicts) {
    // A kept picture of the file's keeps its size and shape, which say where its image is.
    const PictureList current = WithObject(self, false, [&] { return self.Pictures(); });
    PictureList pictures;
    for (py::handle item : dicts) {
      py::dict d = py::reinterpret_borrow<py::dict>(item);
      Picture p;
      p.type = d["type"].cast<std::int32_t>();
      p.mime = d["mime"].cast<std::string>();
      p.description = d["description"].cast<std::string>();
      p.fileIndex = d["fileIndex"].cast<std::int32_t>();
      if (!d["data"].is_none()) {
        const std::string bytes = d["data"].cast<std::string>();
        p.data.assign(bytes.begin(), bytes.end());
        p.fileIndex = -1;
      } else {
        for (const Picture& had : current) {
          if (had.fileIndex != p.fileIndex || p.fileIndex < 0) continue;
          p.size = had.size;
          p.width = had.width;
          p.height = had.height;
          p.depth = had.depth;
          p.colors = had.colors;
          break;
        }
      }
      pictures.push_back(std::move(p));
    }
    HRESULT hr = WithObject(self, false, [&] { return self.SetPictures(pictures); });
    if (Failed(hr)) RaiseSaveFailure(hr, py::none());
  });
}

// IAudioInformation3's members, from the interface table: the same names,
// parameters, defaults and docs, with Python's values for the VARIANTs (a
// tag's values a list of str, a picture a tuple with its data as bytes).
// They call the tag members the Windows server calls and fail as it does:
// AudioInformationError with the member's HRESULT and description. The
// scalars pass automation's coercions, as IAudioInformation2's arguments do.

// The arguments of a call in declaration order; defaults for the optional
// ones left out. Keywords match parameter names in any case, as the
// IAudioInformation2 methods' do.
std::vector<py::object> InputsOf(const Member& m, const py::args& args, const py::kwargs& kwargs) {
  const std::string name(m.name);
  const std::size_t count = m.InputCount();
  if (args.size() > count) {
    throw py::type_error(name + "() takes " + std::to_string(count) + " arguments (" + std::to_string(args.size()) +
                         " given)");
  }
  std::vector<py::object> inputs(count);
  for (std::size_t i = 0; i < args.size(); ++i) inputs[i] = args[i];
  for (auto [key, value] : kwargs) {
    const std::u16string keyword = ToUtf16(key);
    std::size_t place = count;
    for (std::size_t p = 0; p < count; ++p) {
      if (NamesEqual(keyword, m.parameters[p].name)) place = p;
    }
    if (place == count) {
      throw py::type_error(name + "() got an unexpected keyword argument '" + key.cast<std::string>() + "'");
    }
    if (inputs[place]) {
      throw py::type_error(name + "() got multiple values for argument '" + std::string(m.parameters[place].name) +
                           "'");
    }
    inputs[place] = py::reinterpret_borrow<py::object>(value);
  }
  for (std::size_t p = 0; p < count; ++p) {
    if (inputs[p]) continue;
    const Parameter& parameter = m.parameters[p];
    if (!parameter.optional) {
      throw py::type_error(name + "() missing required argument '" + std::string(parameter.name) + "'");
    }
    inputs[p] = parameter.type == ValueType::Bstr ? py::object(py::str(std::string(parameter.defaultText)))
                                                  : py::object(py::int_(parameter.defaultNumber));
  }
  return inputs;
}

// A scalar argument as the member's parameter type, coerced as automation does.
Variant ScalarArgument(const Parameter& parameter, py::handle value) {
  Variant coerced;
  if (HRESULT hr = CoerceVariant(ToVariant(value, &parameter), parameter.type, coerced); Failed(hr)) {
    Raise(hr, DispatchErrorText(hr), std::nullopt);
  }
  return coerced;
}

std::u16string TextArgument(const Parameter& parameter, py::handle value) {
  return ScalarArgument(parameter, value).text.value_or(std::u16string());
}

[[noreturn]] void RaiseReported(HRESULT hr) { RaiseSaveFailure(hr, py::none()); }

bool IsNumber(py::handle value) { return py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value); }

// A tag's values: a str, a number (its decimal text) or an iterable of them;
// None gives none. Anything else is refused as the server refuses it.
std::vector<std::u16string> TagValuesArgument(py::handle value) {
  std::vector<std::u16string> texts;
  auto add = [&](py::handle item) {
    if (py::isinstance<py::str>(item)) {
      texts.push_back(ToUtf16(item));
    } else if (IsNumber(item)) {
      texts.push_back(ToUtf16(py::str(item)));
    } else {
      RaiseReported(ReportValuesNotTexts());
    }
  };
  if (value.is_none()) return texts;
  if (py::isinstance<py::str>(value) || IsNumber(value)) {
    add(value);
  } else if (py::isinstance<py::iterable>(value) && !py::isinstance<py::bytes>(value) &&
             !py::isinstance<py::bytearray>(value)) {
    for (py::handle item : value) add(item);
  } else {
    RaiseReported(ReportValuesNotTexts());
  }
  return texts;
}

// A picture's data: a bytes-like object, or an iterable of numbers 0 to 255.
std::vector<std::uint8_t> PictureDataArgument(py::handle value) {
  std::vector<std::uint8_t> bytes;
  if (py::isinstance<py::str>(value)) RaiseReported(ReportDataNotBytes());
  if (PyObject_CheckBuffer(value.ptr())) {
    py::object copy = py::reinterpret_steal<py::object>(PyBytes_FromObject(value.ptr()));
    if (!copy) throw py::error_already_set();
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(copy.ptr(), &data, &size) != 0) throw py::error_already_set();
    bytes.assign(data, data + size);
    return bytes;
  }
  if (!py::isinstance<py::iterable>(value)) RaiseReported(ReportDataNotBytes());
  for (py::handle item : value) {
    if (!IsNumber(item)) RaiseReported(ReportDataNotBytes());
    int overflowed = 0;
    const long long number = PyLong_AsLongLongAndOverflow(item.ptr(), &overflowed);
    if (overflowed != 0 || number < 0 || number > 255) RaiseReported(ReportDataNotBytes());
    bytes.push_back(static_cast<std::uint8_t>(number));
  }
  return bytes;
}

py::list TextList(const std::vector<std::u16string>& texts) {
  py::list out;
  for (const std::u16string& text : texts) out.append(FromUtf16(text));
  return out;
}

using Member3Call = py::object (*)(BoundObject&, const Member&, const std::vector<py::object>&);

struct Member3 {
  std::int32_t dispid;
  Member3Call call;
};

// Each member of IAudioInformation3 by its dispatch identifier.
constexpr Member3 kMembers3[] = {
    {100,
     [](BoundObject& self, const Member&, const std::vector<py::object>&) -> py::object {
       return TextList(WithObject(self, false, [&] { return TagNames(self); }));
     }},
    {101,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       const std::u16string name = TextArgument(m.parameters[0], in[0]);
       return TextList(WithObject(self, false, [&] { return TagValues(self, name); }));
     }},
    {102,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       const std::u16string name = TextArgument(m.parameters[0], in[0]);
       const std::vector<std::u16string> values = TagValuesArgument(in[1]);
       if (HRESULT hr = WithObject(self, false, [&] { return SetTagValues(self, name, values); }); Failed(hr)) {
         RaiseReported(hr);
       }
       return py::none();
     }},
    {103,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       const std::u16string name = TextArgument(m.parameters[0], in[0]);
       bool removed = false;
       if (HRESULT hr = WithObject(self, false, [&] { return RemoveTagValues(self, name, removed); }); Failed(hr)) {
         RaiseReported(hr);
       }
       return py::bool_(removed);
     }},
    {104,
     [](BoundObject& self, const Member&, const std::vector<py::object>&) -> py::object {
       return py::int_(WithObject(self, false, [&] { return PictureCount(self); }));
     }},
    {105,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       const std::int32_t index = ScalarArgument(m.parameters[0], in[0]).number;
       AutomationPicture picture;
       if (HRESULT hr = WithObject(self, true, [&] { return PictureAt(self, index, picture); }); Failed(hr)) {
         RaiseReported(hr);
       }
       return py::make_tuple(picture.type, FromUtf16(picture.mime), FromUtf16(picture.description),
                             py::bytes(reinterpret_cast<const char*>(picture.data.data()), picture.data.size()));
     }},
    {106,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       AutomationPicture picture;
       picture.data = PictureDataArgument(in[0]);
       picture.type = ScalarArgument(m.parameters[1], in[1]).number;
       picture.mime = TextArgument(m.parameters[2], in[2]);
       picture.description = TextArgument(m.parameters[3], in[3]);
       if (HRESULT hr = WithObject(self, false, [&] { return AddPicture(self, std::move(picture)); }); Failed(hr)) {
         RaiseReported(hr);
       }
       return py::none();
     }},
    {107,
     [](BoundObject& self, const Member& m, const std::vector<py::object>& in) -> py::object {
       const std::int32_t index = ScalarArgument(m.parameters[0], in[0]).number;
       if (HRESULT hr = WithObject(self, false, [&] { return RemovePictureAt(self, index); }); Failed(hr)) {
         RaiseReported(hr);
       }
       return py::none();
     }},
    // Raises on failure and warns when saved but not synced, at the caller's line.
    {108,
     [](BoundObject& self, const Member&, const std::vector<py::object>& in) -> py::object {
       SaveReporting(self, in[0], 1);
       return py::none();
     }},
};

Member3Call CallOf(const Member& m) {
  for (const Member3& entry : kMembers3) {
    if (entry.dispid == m.dispid) return entry.call;
  }
  throw std::logic_error("IAudioInformation3's " + std::string(m.name) + " has no Python call");
}

void AddInterface3Members(py::class_<BoundObject>& cls) {
  for (const Member& m : Interface3Members()) {
    const Member* member = &m;
    const Member3Call call = CallOf(m);
    if (m.kind == MemberKind::Method) {
      cls.def(
          std::string(m.name).c_str(),
          [member, call](BoundObject& self, py::args args, py::kwargs kwargs) {
            return call(self, *member, InputsOf(*member, args, kwargs));
          },
          MethodDocstring(m).c_str());
    } else if (m.kind == MemberKind::Get) {
      cls.def_property_readonly(
          std::string(m.name).c_str(),
          [member, call](BoundObject& self) { return call(self, *member, {}); }, PropertyDocstring(m, nullptr).c_str());
    } else {
      throw std::logic_error("IAudioInformation3's " + std::string(m.name) + " is a property put Python lacks");
    }
  }
}

// What a repr shows, taken from the object under its lock.
struct Summary {
  std::int16_t type = 0;
  std::vector<std::pair<const char*, std::int32_t>> numbers;
  std::vector<std::pair<const char*, AutomationString>> texts;
  std::int32_t year = 0;
  std::int32_t cueCount = 0;
};

// AudioInformation2(file='song.mp3', Type=2 (MPEG), Frequency=44100, ...):
// the file and what the object holds of it; zeros and empty texts left out.
std::string Repr(BoundObject& self) {
  const Summary summary = WithObject(self, false, [&] {
    return Summary{self.Type(),
                   {{"Frequency", self.Frequency()},
                    {"Channels", self.Channels()},
                    {"Duration", self.Duration()},
                    {"Bitrate", self.Bitrate()},
                    {"Samples", self.Samples()},
                    {"Size", self.Size()}},
                   {{"FormatString", self.FormatString()},
                    {"infoTitle", self.infoTitle()},
                    {"infoArtist", self.infoArtist()},
                    {"infoAlbum", self.infoAlbum()}},
                   self.infoYear(),
                   self.cueCount()};
  });
  std::string out = "AudioInformation2(file=" + std::string(py::repr(self.file ? *self.file : py::none()));
  out += ", Type=" + std::to_string(summary.type) + " (" + std::string(FormatName(summary.type)) + ")";
  for (const auto& [name, value] : summary.numbers) {
    if (value != 0) out += ", " + std::string(name) + "=" + std::to_string(value);
  }
  for (const auto& [name, value] : summary.texts) {
    if (value && !value->empty()) out += ", " + std::string(name) + "=" + std::string(py::repr(FromUtf16(*value)));
  }
  if (summary.year != 0) out += ", infoYear=" + std::to_string(summary.year);
  if (summary.cueCount != 0) out += ", cueCount=" + std::to_string(summary.cueCount);
  return out + ")";
}

}  // namespace
}  // namespace audioinfo::server

void std::default_delete<audioinfo::server::BoundObject>::operator()(audioinfo::server::BoundObject* object) const {
  object->file.reset();  // a Python object, released with the lock
  audioinfo::server::DropObject(object);
}

PYBIND11_MODULE(audioinformation2, m) {
  using namespace audioinfo;
  using namespace audioinfo::server;
  m.doc() = ModuleDocstring();
  // Each docstring starts with the member's own signature, from the interface
  // table; pybind11's would show every method as (*args, **kwargs) -> object.
  py::options options;
  options.disable_function_signatures();

  errorType = PyErr_NewExceptionWithDoc("audioinformation2.AudioInformationError",
                                        "A failed call: hresult (unsigned 32-bit), description and source (or None).",
                                        PyExc_Exception, nullptr);
  if (!errorType) throw py::error_already_set();
  m.add_object("AudioInformationError", py::reinterpret_borrow<py::object>(errorType));
  py::tuple osErrorBases = py::make_tuple(py::reinterpret_borrow<py::object>(errorType),
                                          py::reinterpret_borrow<py::object>(PyExc_OSError));
  osErrorType = PyErr_NewExceptionWithDoc(
      "audioinformation2.AudioInformationOSError",
      "A call the system refused: an AudioInformationError and an OSError, with errno, filename and as strerror "
      "the description with the system's reason (\"File Access error: No such file or directory\").",
      osErrorBases.ptr(), nullptr);
  if (!osErrorType) throw py::error_already_set();
  m.add_object("AudioInformationOSError", py::reinterpret_borrow<py::object>(osErrorType));
  notSyncedType = PyErr_NewExceptionWithDoc(
      "audioinformation2.AudioInformationNotSyncedWarning",
      "A save that is done (the file holds the new state) but whose sync after the commit point failed: the new "
      "file may not survive a power loss.",
      PyExc_UserWarning, nullptr);
  if (!notSyncedType) throw py::error_already_set();
  m.add_object("AudioInformationNotSyncedWarning", py::reinterpret_borrow<py::object>(notSyncedType));

  py::class_<BoundObject> cls(m, "AudioInformation2", "AudioInformation2 Class");
  cls.def(py::init(&NewObject));
  cls.def("__repr__", &Repr);
  auto members = InterfaceMembers();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[i];
    if (member.kind == MemberKind::Method) {
      AddMethod(cls, member);
    } else if (member.kind == MemberKind::Get) {
      const Member* putter = i + 1 < members.size() && members[i + 1].kind == MemberKind::Put ? &members[i + 1]
                                                                                                : nullptr;
      AddProperty(cls, member, putter);
    }
  }
  AddFileMethodFastCalls(cls);

  // IAudioInformation3: tags, pictures and the save that reports.
  AddInterface3Members(cls);

  // Beyond the interfaces: whether saves sync.
  cls.def_property(
      "SyncOnSave", [](BoundObject& self) { return WithObject(self, false, [&] { return self.SyncOnSave(); }); },
      [](BoundObject& self, bool sync) { WithObject(self, false, [&] { self.put_SyncOnSave(sync); }); },
      "True (the default): a save waits for the disk before it returns, and the saved file survives a power "
      "loss. False skips the syncs for bulk retagging: a killed process still leaves the old or the new file.");


  AddTagMethods(cls);

  // Beyond the interface: the cue points at once, and the findings of the
  // last call, when asked for.
  cls.def_property_readonly("cues", &Cues,
                            "Every cue point as a dict keyed by the cue properties' names (cuePosition ... "
                            "cueCodePage), in order.");
  cls.def_property(
      "DiagnosticsEnabled",
      [](BoundObject& self) { return WithObject(self, false, [&] { return self.DiagnosticsEnabled(); }); },
      [](BoundObject& self, bool on) { WithObject(self, false, [&] { self.put_DiagnosticsEnabled(on); }); },
      "While true, every call keeps what it skipped, clamped, resynchronised or refused (see Findings).");
  cls.def(
      "Findings",
      [](BoundObject& self) {
        py::list findings;
        const std::vector<Finding> kept = WithObject(self, false, [&] { return self.Findings(); });
        for (const Finding& f : kept) {
          py::dict d;
          d["code"] = Utf8Text(f.code);
          d["offset"] = f.offset >= 0 ? py::object(py::int_(f.offset)) : py::none();
          d["message"] = Utf8Text(f.message);
          findings.append(std::move(d));
        }
        return findings;
      },
      "Findings()\n\nThe findings of the last call as dicts with code, offset (or None) and message.");

  // Beyond the interface: one unit for every type, as the scan's records have them.
  cls.def_property_readonly(
      "BitrateBitsPerSecond",
      [](BoundObject& self) { return WithObject(self, false, [&] { return BitrateBitsPerSecond(self); }); },
      "The bit rate in bit/s for every type (Bitrate is in kbit/s for Ogg Vorbis and Musepack).");
  cls.def_property_readonly(
      "DurationSeconds",
      [](BoundObject& self) { return WithObject(self, false, [&] { return DurationSeconds(self); }); },
      "The length in seconds, a float, to the microsecond.");
  // mp3TagInfoVersion also takes "auto": MPEG files are then read by the tag
  // they have (ID3v2 where there is one, else ID3v1), and a save writes every
  // tag kind the file has. It reads "auto" while so set.
  const Member* versionGet = nullptr;
  const Member* versionPut = nullptr;
  for (const Member& member : members) {
    if (member.name != "mp3TagInfoVersion") continue;
    (member.kind == MemberKind::Put ? versionPut : versionGet) = &member;
  }
  const std::int32_t versionId = versionPut->dispid;
  const Parameter* versionParameter = &versionPut->parameters[0];
  cls.def_property(
      "mp3TagInfoVersion",
      [versionId](BoundObject& self) -> py::object {
        if (WithObject(self, false, [&] { return self.mp3TagVersionAuto(); })) return py::str("auto");
        return CallThroughDispatch(self, versionId, kDispatchPropertyGet, {}, {});
      },
      [versionId, versionParameter](BoundObject& self, py::object value) {
        // A number goes through dispatch, which also takes the automation's "auto" value.
        if (py::isinstance<py::str>(value) && value.cast<std::string>() == "auto") {
          WithObject(self, false, [&] { self.put_mp3TagVersionAuto(true); });
        } else {
          CallThroughDispatch(self, versionId, kDispatchPropertyPut, {ToVariant(value, versionParameter)},
                              {kDispidPropertyPut});
        }
      },
      (PropertyDocstring(*versionGet, versionPut) + std::string(kTagVersionAutoDoc)).c_str());

  AddScan(m);

  // File.save(): the save of the method, its warning shown at File.save()'s caller.
  m.def("_save", [](BoundObject& self, py::object fileName) { SaveReporting(self, fileName, 2); });

  // File(path)'s read, a function of its own (ReadFile).
  py::object readFile = py::reinterpret_steal<py::object>(PyCFunction_NewEx(&readFileDef, nullptr, m.ptr()));
  if (!readFile) throw py::error_already_set();
  m.add_object("_read_file", readFile);

  m.attr("FileTypeNone") = static_cast<int>(FileTypeNone);
  for (const FormatRow* row : FormatRows()) m.attr(std::string(row->typeName).c_str()) = static_cast<int>(row->type);
  m.attr("__version__") = AUDIOINFO_VERSION_STRING;
  // The text of the module's type stubs (audioinformation2.pyi), for the build.
  m.def("_stub", [] { return PythonStub(AUDIOINFO_VERSION_STRING); });
  // The tables the module's names come from, for the tests that check its
  // docstrings and stubs against them: the format rows (type name, value,
  // format) and the interfaces' members (name, "method", "get" or "put", interface).
  m.def("_format_rows", [] {
    py::list rows;
    for (const FormatRow* row : FormatRows()) {
      rows.append(py::make_tuple(std::string(row->typeName), static_cast<int>(row->type), std::string(row->name)));
    }
    return rows;
  });
  m.def("_interface_members", [] {
    py::list out;
    for (const AutomationInterface& face : Interfaces()) {
      for (const Member& member : face.members) {
        const char* kind =
            member.kind == MemberKind::Method ? "method" : member.kind == MemberKind::Get ? "get" : "put";
        out.append(py::make_tuple(std::string(member.name), kind, std::string(face.name)));
      }
    }
    return out;
  });
  m.attr("PROGID") = py::cast(std::u16string(kProgId));
  m.attr("VERSIONED_PROGID") = py::cast(std::u16string(kVersionedProgId));

  // The Python layer, File (file_api.py), defined in the module's namespace.
  py::exec(kFileApiSource, m.attr("__dict__"));

  // audioinformation2.distributed (distributed.py): scans on a Dask cluster. A
  // submodule of its own, in sys.modules, so that it is imported by name and
  // the functions a cluster sends to its workers are found there by name.
  py::module_ distributed = m.def_submodule("distributed", "Scans on the machines of a Dask cluster.");
  distributed.attr("_native") = m;
  py::exec(kDistributedSource, distributed.attr("__dict__"));
  py::module_::import("sys").attr("modules")["audioinformation2.distributed"] = distributed;
}
