// The automation interfaces as data: IAudioInformation2, and
// IAudioInformation3 derived from it (the tag and picture members), every
// member in slot order with its dispatch identifier, kind, name and
// parameters. The dispatcher, the Python binding, the member docs and the
// generated IDL and COM header all read this one table, so they can't
// disagree.
//
// This file and its .cpp depend on nothing but the standard library and
// audioinfo/guids.h, so the IDL generator can be built for the build machine
// when the component itself is cross-compiled.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "audioinfo/guids.h"

namespace audioinfo::server {

enum class MemberKind : std::uint8_t { Method, Get, Put };

// The automation types of the interfaces: BSTR, VARIANT_BOOL, short, long,
// and VARIANT (IAudioInformation3's lists: arrays of texts or bytes).
enum class ValueType : std::uint8_t { Bstr, Bool, I2, I4, Variant };

// Unmarked: a parameter declared without a direction attribute; it is passed
// in like an in parameter.
enum class Direction : std::uint8_t { In, Out, Unmarked };

struct Parameter {
  std::string_view name;
  ValueType type;
  Direction direction;
  bool optional = false;
  // The default of an optional parameter: text for BSTR, number otherwise.
  std::string_view defaultText = {};
  std::int32_t defaultNumber = 0;
};

struct Member {
  std::int32_t dispid;
  MemberKind kind;
  std::string_view name;
  // In declaration order; an Out parameter is last and is the return value.
  std::span<const Parameter> parameters;

  // The parameters the caller passes (all but the return value).
  std::size_t InputCount() const;
  std::size_t RequiredCount() const;
  const Parameter* Result() const;
};

inline constexpr std::string_view kLibraryName = "TAVLOAUDIOINFORMATION2Lib";
inline constexpr int kLibraryMajorVersion = 2;
inline constexpr int kLibraryMinorVersion = 0;
inline constexpr std::string_view kLibraryHelp = "TavloAudioInformation 2.0 Type Library";
inline constexpr std::string_view kInterfaceName = "IAudioInformation2";
inline constexpr std::string_view kInterfaceHelp = "IAudioInformation2 Interface";
inline constexpr std::string_view kClassName = "AudioInformation2";
inline constexpr std::string_view kClassHelp = "AudioInformation2 Class";

inline constexpr std::string_view kInterface3Name = "IAudioInformation3";
inline constexpr std::string_view kInterface3Help = "IAudioInformation3 Interface: tags and pictures";

// IAudioInformation2's members in vtable slot order (after the seven
// IDispatch slots). A property's getter comes directly before its putter.
std::span<const Member> InterfaceMembers();

// IAudioInformation3's own members, in slot order after IAudioInformation2's.
std::span<const Member> Interface3Members();

// An interface of the type library, in declaration order; each derives
// from the one before it (the first from IDispatch).
struct AutomationInterface {
  std::string_view name;
  std::string_view help;
  Guid iid;
  std::span<const Member> members;
};
std::span<const AutomationInterface> Interfaces();

// The member with this identifier and kind, or null.
const Member* FindMember(std::int32_t dispid, MemberKind kind);

// "method X" or "property X".
std::string HelpString(const Member& member);

// Case-insensitive comparison of ASCII names, as automation name lookup does.
bool NamesEqual(std::u16string_view a, std::string_view b);

}  // namespace audioinfo::server
