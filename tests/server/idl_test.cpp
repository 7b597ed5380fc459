// The type library's IDL and the COM header come from the interface table.
#include <gtest/gtest.h>

#include <string>

#include "server/idl_writer.h"
#include "server/interface_table.h"

namespace audioinfo::server {
namespace {

// Each expected text is looked for as one piece, line breaks and indentation included. It
// therefore pins the order of the attributes and the layout the generator writes, and a change of
// whitespace alone fails it. The pieces are searched for independently, so their order in the IDL
// is not checked here.
TEST(Idl, DeclaresLibraryInterfaceAndClass) {
  // The name passed in comes back in the IDL's import line, the first text expected below.
  std::string idl = GenerateIdl("automation_base.idl");
  for (const char* expected : {
           "import \"automation_base.idl\";",
           "uuid(ABC45B6D-F142-4B9A-A3A1-FD64A48F6099),\n  version(2.0),\n"
           "  helpstring(\"TavloAudioInformation 2.0 Type Library\")\n]\nlibrary TAVLOAUDIOINFORMATION2Lib",
           "importlib(\"stdole2.tlb\");",
           "uuid(2CFCE412-201F-44AA-B810-5C2086606024),\n    dual,\n    oleautomation,\n"
           "    helpstring(\"IAudioInformation2 Interface\")",
           "interface IAudioInformation2 : IDispatch",
           "uuid(3512C23B-9998-47B9-8CD3-10B983B2EFED),\n    helpstring(\"AudioInformation2 Class\")",
           "coclass AudioInformation2\n  {\n    [default] interface IAudioInformation3;\n"
           "    interface IAudioInformation2;\n  };",
           "uuid(B81695F3-6599-4F39-9DF1-66DDA47B0A57),\n    dual,\n    oleautomation,\n",
           "interface IAudioInformation3 : IAudioInformation2",
           "[id(101), helpstring(\"method GetTag\")]\n    HRESULT GetTag([in] BSTR name, [out, retval] VARIANT* values);",
           "[id(106), helpstring(\"method AddPicture\")]\n    HRESULT AddPicture([in] VARIANT data, [in] long type, "
           "[in] BSTR mime, [in, optional, defaultvalue(\"\")] BSTR description);",
       }) {
    EXPECT_NE(idl.find(expected), std::string::npos) << expected;
  }
}

// The samples cover the shapes a declaration can take: a parameter with no direction attribute
// (IsInfoSupported), a property with both accessors under one id (30), optional parameters with
// text and number defaults (InsertCue), and a method without parameters (DeleteCue).
TEST(Idl, DeclaresEveryMemberWithItsAttributes) {
  std::string idl = GenerateIdl("base.idl");
  for (const char* expected : {
           "[id(1), helpstring(\"method GetAudioInformation\")]\n    HRESULT GetAudioInformation([in] BSTR fileName);",
           "[id(3), helpstring(\"method IsWAVFile\")]\n"
           "    HRESULT IsWAVFile([in] BSTR fileName, [out, retval] VARIANT_BOOL* Result);",
           "[id(11), helpstring(\"method IsInfoSupported\")]\n"
           "    HRESULT IsInfoSupported(BSTR fileName, [out, retval] VARIANT_BOOL* Result);",
           "HRESULT GenreToString([in] short nGenre, [out, retval] BSTR* sGenre);",
           "[propget, id(20), helpstring(\"property Frequency\")]\n    HRESULT Frequency([out, retval] long* pVal);",
           "[propget, id(30), helpstring(\"property mp3TagInfoVersion\")]\n"
           "    HRESULT mp3TagInfoVersion([out, retval] short* pVal);\n"
           "    [propput, id(30), helpstring(\"property mp3TagInfoVersion\")]\n"
           "    HRESULT mp3TagInfoVersion([in] short newVal);",
           "HRESULT WmaFormatEnabled([in] VARIANT_BOOL newVal);",
           "[id(70), helpstring(\"method InsertCue\")]\n    HRESULT InsertCue([in] long Position, [in] long Length, "
           "[in] BSTR Label, [in, optional, defaultvalue(\"\")] BSTR Note, [in, optional, defaultvalue(\"\")] BSTR "
           "Text, [in, optional, defaultvalue(0)] short Language, [in, optional, defaultvalue(0)] short Country, "
           "[in, optional, defaultvalue(0)] short Dialect, [in, optional, defaultvalue(0)] short CodePage);",
           "[id(71), helpstring(\"method DeleteCue\")]\n    HRESULT DeleteCue();",
           "[propget, id(72), helpstring(\"property cueCount\")]\n    HRESULT cueCount([out, retval] long* pVal);",
           "HRESULT cueCodePage([in] short newVal);",
       }) {
    EXPECT_NE(idl.find(expected), std::string::npos) << expected;
  }
  // One declaration per member, in table order.
  std::size_t at = 0;
  // The search for a member starts just past the previous hit, so one declared too early is not
  // found and the test fails with its name. A get and a put that share an id and help string look
  // alike here, and each table entry then needs a hit of its own.
  for (const Member& m : InterfaceMembers()) {
    // The closing parenthesis after the number keeps id(1) from matching id(11).
    std::string declaration = "id(" + std::to_string(m.dispid) + "), helpstring(\"" + HelpString(m) + "\")]";
    std::size_t found = idl.find(declaration, at);
    // This has to stop the test: going on with npos would wrap the next start position round to 0
    // and hide the member that is out of order.
    ASSERT_NE(found, std::string::npos) << m.name;
    at = found + 1;
  }
}

// Callers reach a COM method by its position in the vtable, so a lost or extra slot would shift
// the ones after it. Counting the slots catches that even for members whose text isn't spelled out
// here.
TEST(Idl, ComHeaderHasOneSlotPerMember) {
  std::string header = GenerateComHeader();
  EXPECT_NE(header.find("struct IAudioInformation2 : public IDispatch {"), std::string::npos);
  EXPECT_NE(header.find("virtual HRESULT STDMETHODCALLTYPE get_Frequency(LONG* pVal) = 0;"), std::string::npos);
  EXPECT_NE(header.find("virtual HRESULT STDMETHODCALLTYPE put_infoGenre(SHORT newVal) = 0;"), std::string::npos);
  EXPECT_NE(header.find("virtual HRESULT STDMETHODCALLTYPE IsAudioFile(BSTR fileName, VARIANT_BOOL* Result) = 0;"),
            std::string::npos);
  // IAudioInformation2 keeps its slots, and IAudioInformation3's follow them.
  const std::size_t derived = header.find("struct IAudioInformation3 : public IAudioInformation2 {");
  // The position found splits the header into the two ranges counted below; without it the first
  // count would run over the whole text.
  ASSERT_NE(derived, std::string::npos);
  // Counts the calling convention macro from one position up to another, which works because each
  // pure virtual declaration carries it once. A failed find gives npos, which is not below any
  // end, npos included, so the loop stops.
  auto slotsIn = [&header](std::size_t from, std::size_t to) {
    std::size_t slots = 0;
    for (std::size_t at = header.find("STDMETHODCALLTYPE", from); at < to; at = header.find("STDMETHODCALLTYPE", at + 1)) {
      ++slots;
    }
    return slots;
  };
  EXPECT_EQ(slotsIn(0, derived), InterfaceMembers().size());
  EXPECT_EQ(slotsIn(derived, std::string::npos), Interface3Members().size());
  EXPECT_NE(header.find("virtual HRESULT STDMETHODCALLTYPE SetTag(BSTR name, VARIANT values) = 0;"), std::string::npos);
}

}  // namespace
}  // namespace audioinfo::server
