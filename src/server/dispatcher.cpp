#include "server/dispatcher.h"

#include <array>
#include <new>
#include <optional>
#include <vector>

#include "audioinfo/error_info.h"

namespace audioinfo::server {
namespace {

// The largest parameter list of the interface (InsertCue).
constexpr std::size_t kMaxInputs = 9;

std::uint16_t KindBit(MemberKind kind) {
  switch (kind) {
    case MemberKind::Method:
      return kDispatchMethod;
    case MemberKind::Get:
      return kDispatchPropertyGet;
    case MemberKind::Put:
      return kDispatchPropertyPut;
  }
  return 0;
}

// The members of each identifier in the table's order (a method, or a getter
// and a putter), made once: a property read looks at two entries, not the
// whole table.
using MembersOfIdentifier = std::vector<const Member*>;

const std::vector<MembersOfIdentifier>& MembersByIdentifier() {
  static const std::vector<MembersOfIdentifier> table = [] {
    std::vector<MembersOfIdentifier> byId;
    for (const Member& m : InterfaceMembers()) {
      if (m.dispid < 0) continue;
      const auto id = static_cast<std::size_t>(m.dispid);
      if (id >= byId.size()) byId.resize(id + 1);
      byId[id].push_back(&m);
    }
    return byId;
  }();
  return table;
}

// The member that a call with these flags means: a put for the put flags,
// else the method or getter of the identifier (the first in the table's order).
const Member* SelectMember(std::int32_t dispid, std::uint16_t flags) {
  const std::vector<MembersOfIdentifier>& byId = MembersByIdentifier();
  if (dispid < 0) {
    for (const Member& m : InterfaceMembers()) {
      if (m.dispid == dispid && (flags & KindBit(m.kind)) != 0) return &m;
    }
    return nullptr;
  }
  if (static_cast<std::size_t>(dispid) >= byId.size()) return nullptr;
  for (const Member* m : byId[static_cast<std::size_t>(dispid)]) {
    if ((flags & KindBit(m->kind)) != 0) return m;
  }
  return nullptr;
}

}  // namespace

HRESULT GetIDsOfNames(std::span<const std::u16string_view> names, std::span<std::int32_t> dispids) {
  if (names.empty() || dispids.size() < names.size()) return E_INVALIDARG;
  for (std::int32_t& id : dispids.first(names.size())) id = kDispidUnknown;
  const Member* named = nullptr;
  for (const Member& m : InterfaceMembers()) {
    if (NamesEqual(names[0], m.name)) {
      named = &m;
      break;
    }
  }
  if (!named) return kDispEUnknownName;
  dispids[0] = named->dispid;
  HRESULT hr = S_OK;
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Parameter names: the first member of the name that has the parameter.
    for (const Member& m : InterfaceMembers()) {
      if (m.dispid != named->dispid) continue;
      for (std::size_t p = 0; p < m.parameters.size(); ++p) {
        if (m.parameters[p].direction != Direction::Out && NamesEqual(names[i], m.parameters[p].name)) {
          dispids[i] = static_cast<std::int32_t>(p);
          break;
        }
      }
      if (dispids[i] != kDispidUnknown) break;
    }
    if (dispids[i] == kDispidUnknown) hr = kDispEUnknownName;
  }
  return hr;
}

namespace {

// Where each parameter's argument is in the caller's list, if given.
using ArgumentPlaces = std::array<std::optional<std::size_t>, kMaxInputs>;

// Places positional arguments (given last first) and named ones by their
// identifiers; a named argument that fits no parameter, or one that is given
// twice, is DISP_E_PARAMNOTFOUND.
HRESULT PlaceArguments(const Member& member, const DispParams& params, ArgumentPlaces& places,
                       std::uint32_t* argErr) {
  const std::size_t inputCount = member.InputCount();
  const std::size_t namedCount = params.namedArgs.size();
  const std::size_t positional = params.args.size() - namedCount;
  for (std::size_t i = 0; i < positional; ++i) places[i] = params.args.size() - 1 - i;
  for (std::size_t n = 0; n < namedCount; ++n) {
    std::int32_t id = params.namedArgs[n];
    std::size_t place = 0;
    if (member.kind == MemberKind::Put && id == kDispidPropertyPut) {
      place = 0;
    } else if (member.kind == MemberKind::Method && id >= 0 && static_cast<std::size_t>(id) < inputCount) {
      place = static_cast<std::size_t>(id);
    } else {
      if (argErr) *argErr = static_cast<std::uint32_t>(n);
      return kDispEParamNotFound;
    }
    if (places[place]) {
      if (argErr) *argErr = static_cast<std::uint32_t>(n);
      return kDispEParamNotFound;
    }
    places[place] = n;
  }
  return S_OK;
}

// Each parameter's value: the argument converted to its type, or the
// default of an optional parameter that was left out.
HRESULT ConvertArguments(const Member& member, const DispParams& params, const ArgumentPlaces& places,
                         std::array<Variant, kMaxInputs>& inputs, std::uint32_t* argErr) {
  for (std::size_t p = 0; p < member.InputCount(); ++p) {
    const Parameter& parameter = member.parameters[p];
    const Variant* given = places[p] ? &params.args[*places[p]] : nullptr;
    if (!given || given->IsMissing()) {
      if (!parameter.optional) return given ? kDispEParamNotOptional : kDispEBadParamCount;
      inputs[p] = parameter.type == ValueType::Bstr ? Variant::Bstr(std::u16string(parameter.defaultText.begin(),
                                                                                     parameter.defaultText.end()))
                                                    : Variant{VarTypeOf(parameter.type), parameter.defaultNumber, {}};
      continue;
    }
    if (HRESULT hr = CoerceVariant(*given, parameter.type, inputs[p]); Failed(hr)) {
      if (argErr) *argErr = static_cast<std::uint32_t>(*places[p]);
      return hr;
    }
  }
  return S_OK;
}

// The member's call; running out of memory is E_OUTOFMEMORY.
HRESULT CallMemberCatching(AudioInformation2& object, const Member& member, std::span<const Variant> inputs,
                           Variant& value) {
  try {
    return CallMember(object, member, inputs, value);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// As type-library dispatch does: a member's failure HRESULT and the thread's
// error information move into the exception record.
HRESULT ReportMemberFailure(HRESULT hr, ExcepInfo* excepInfo) {
  std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
  if (excepInfo) {
    *excepInfo = ExcepInfo{};
    excepInfo->scode = hr;
    if (info) {
      excepInfo->description = info->description;
      if (info->source) excepInfo->source = *info->source;
      excepInfo->systemError = info->systemError;
    }
  }
  return kDispEException;
}

}  // namespace

HRESULT Invoke(AudioInformation2& object, std::int32_t dispid, std::uint16_t flags, const DispParams& params,
               Variant* result, ExcepInfo* excepInfo, std::uint32_t* argErr) {
  if (params.namedArgs.size() > params.args.size()) return E_INVALIDARG;
  const Member* member = SelectMember(dispid, flags);
  if (!member) return kDispEMemberNotFound;
  if (params.args.size() > member->InputCount()) return kDispEBadParamCount;

  Variant value;
  HRESULT hr = E_OUTOFMEMORY;
  if (member->InputCount() == 0) {
    // Every property get: no arguments to place or convert.
    hr = CallMemberCatching(object, *member, {}, value);
  } else {
    ArgumentPlaces places{};
    if (HRESULT placed = PlaceArguments(*member, params, places, argErr); Failed(placed)) return placed;
    std::array<Variant, kMaxInputs> inputs{};
    if (HRESULT converted = ConvertArguments(*member, params, places, inputs, argErr); Failed(converted)) {
      return converted;
    }
    hr = CallMemberCatching(object, *member, std::span<const Variant>(inputs.data(), member->InputCount()), value);
  }
  if (Failed(hr)) return ReportMemberFailure(hr, excepInfo);
  if (result) *result = member->Result() ? std::move(value) : Variant{};
  return S_OK;
}

}  // namespace audioinfo::server
