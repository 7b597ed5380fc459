/*
 * Builds two texts from the interface table, an IDL description and a C++ header, which have to
 * agree slot for slot. Both generators walk Interfaces() and the members of each interface in
 * table order and append to one string, so the table's order becomes the vtable order in both
 * outputs. Each interface takes the one before it as its base, starting from IDispatch. The IDL
 * carries attributes, help texts and defaults; the header has only types, names and accessor
 * prefixes.
 */
#include "server/idl_writer.h"

#include <cstdio>

#include "server/interface_table.h"

namespace audioinfo::server {
namespace {

// A new ValueType needs a case here and in CppType. A value without one ends in empty text, which
// would leave the parameter without a type in the output.
std::string_view IdlType(ValueType type) {
  switch (type) {
    case ValueType::Bstr:
      return "BSTR";
    case ValueType::Bool:
      return "VARIANT_BOOL";
    case ValueType::I2:
      return "short";
    case ValueType::I4:
      return "long";
    case ValueType::Variant:
      return "VARIANT";
  }
  return "";
}

std::string_view CppType(ValueType type) {
  switch (type) {
    case ValueType::Bstr:
      return "BSTR";
    case ValueType::Bool:
      return "VARIANT_BOOL";
    case ValueType::I2:
      return "SHORT";
    case ValueType::I4:
      return "LONG";
    case ValueType::Variant:
      return "VARIANT";
  }
  return "";
}

// Text goes between the quotes unchanged, so a default in the table has to be valid inside an IDL
// string literal.
std::string IdlDefault(const Parameter& p) {
  if (p.type == ValueType::Bstr) return "\"" + std::string(p.defaultText) + "\"";
  return std::to_string(p.defaultNumber);
}

std::string IdlParameter(const Parameter& p) {
  std::string attributes;
  switch (p.direction) {
    case Direction::In:
      attributes = "in";
      break;
    case Direction::Out:
      attributes = "out, retval";
      break;
    case Direction::Unmarked:
      break;
  }
  // The appended text starts with a comma, so an optional parameter needs a direction that has
  // already filled attributes; the table's optional ones are all In. InsertCue's Language becomes
  // "[in, optional, defaultvalue(0)] short Language".
  if (p.optional) attributes += ", optional, defaultvalue(" + IdlDefault(p) + ")";
  std::string text;
  if (!attributes.empty()) text = "[" + attributes + "] ";
  text += IdlType(p.type);
  if (p.direction == Direction::Out) text += "*";
  return text + " " + std::string(p.name);
}

// The C++ name of a member's vtable slot: get_X and put_X for properties.
std::string SlotName(const Member& m) {
  // The header needs the prefix to name a property's two slots; the IDL repeats the bare name and
  // tells them apart by propget and propput.
  switch (m.kind) {
    case MemberKind::Get:
      return "get_" + std::string(m.name);
    case MemberKind::Put:
      return "put_" + std::string(m.name);
    case MemberKind::Method:
      break;
  }
  return std::string(m.name);
}

}  // namespace

std::string GuidText(const Guid& g) {
  // 32 digits, 4 hyphens and the terminator take 37 bytes. The first two bytes of data4 form the
  // fourth group, the other six the last.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

std::string GenerateIdl(std::string_view baseImport) {
  std::string idl;
  idl += "// Generated from the interface table (src/server/interface_table.cpp).\n";
  idl += "import \"" + std::string(baseImport) + "\";\n\n";
  idl += "[\n  uuid(" + GuidText(kLibraryId) + "),\n  version(" + std::to_string(kLibraryMajorVersion) + "." +
         std::to_string(kLibraryMinorVersion) + "),\n  helpstring(\"" + std::string(kLibraryHelp) + "\")\n]\n";
  idl += "library " + std::string(kLibraryName) + "\n{\n  importlib(\"stdole2.tlb\");\n\n";
  std::string_view base = "IDispatch";
  for (const AutomationInterface& face : Interfaces()) {
    idl += "  [\n    object,\n    uuid(" + GuidText(face.iid) + "),\n    dual,\n    oleautomation,\n";
    idl += "    helpstring(\"" + std::string(face.help) + "\"),\n    pointer_default(unique)\n  ]\n";
    idl += "  interface " + std::string(face.name) + " : " + std::string(base) + "\n  {\n";
    for (const Member& m : face.members) {
      std::string attributes;
      if (m.kind == MemberKind::Get) attributes = "propget, ";
      if (m.kind == MemberKind::Put) attributes = "propput, ";
      attributes += "id(" + std::to_string(m.dispid) + "), helpstring(\"" + HelpString(m) + "\")";
      std::string parameters;
      for (const Parameter& p : m.parameters) {
        if (!parameters.empty()) parameters += ", ";
        parameters += IdlParameter(p);
      }
      idl += "    [" + attributes + "]\n    HRESULT " + std::string(m.name) + "(" + parameters + ");\n";
    }
    idl += "  };\n\n";
    base = face.name;
  }
  idl += "  [\n    uuid(" + GuidText(kClassId) + "),\n    helpstring(\"" + std::string(kClassHelp) + "\")\n  ]\n";
  // The newest interface is the default; the older ones stay offered.
  idl += "  coclass " + std::string(kClassName) + "\n  {\n";
  const std::span<const AutomationInterface> faces = Interfaces();
  // The test comes before the decrement, so the unsigned index can reach 0 and stop. With two
  // interfaces i is 1, then 0: IAudioInformation3 gets [default], and IAudioInformation2 follows
  // without it.
  for (std::size_t i = faces.size(); i-- > 0;) {
    idl += std::string(i + 1 == faces.size() ? "    [default] interface " : "    interface ") +
           std::string(faces[i].name) + ";\n";
  }
  idl += "  };\n};\n";
  return idl;
}

std::string GenerateComHeader() {
  std::string h;
  h += "// Generated from the interface table (src/server/interface_table.cpp).\n";
  h += "#pragma once\n\n#include <oaidl.h>\n\nnamespace audioinfo::server {\n\n";
  std::string_view base = "IDispatch";
  for (const AutomationInterface& face : Interfaces()) {
    h += "struct " + std::string(face.name) + " : public " + std::string(base) + " {\n";
    for (const Member& m : face.members) {
      std::string parameters;
      for (const Parameter& p : m.parameters) {
        if (!parameters.empty()) parameters += ", ";
        parameters += std::string(CppType(p.type)) + (p.direction == Direction::Out ? "* " : " ") + std::string(p.name);
      }
      // The order of these pure virtual declarations fixes the slots; the identifier is written
      // only as a comment and has no effect on the layout.
      h += "  virtual HRESULT STDMETHODCALLTYPE " + SlotName(m) + "(" + parameters + ") = 0;  // DISPID " +
           std::to_string(m.dispid) + "\n";
    }
    h += "};\n\n";
    base = face.name;
  }
  h += "}  // namespace audioinfo::server\n";
  return h;
}

}  // namespace audioinfo::server
