// The registry of formats: a new format is one row, and the object finds it
// by extension, reads, writes and probes with it, and names it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "core/format_registry.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

constexpr std::int16_t kTestType = 99;  // no format's type

// The row's functions capture nothing, so they report through this static string. It outlives each
// test and only grows, so a test clears it before the calls whose log it compares.
struct Script {
  static inline std::string log;
};

constexpr std::array<std::u16string_view, 2> kTestExtensions = {u".tst", u".test"};

// Each function leaves a trace a test can check: the read gives the file's size as the frequency
// and adds one finding, the write refuses every time, and the probe takes only sources of exactly
// three bytes. A file of {1, 2, 3} therefore reads as frequency 3 and is recognised by its
// content.
const FormatRow kTestRow{
    .type = kTestType,
    .name = "Test format",
    .typeName = "FileTypeTest",
    .extensions = kTestExtensions,
    .read =
        [](AudioState& state, const ByteSource& source) {
          Script::log += "read;";
          state.Frequency = static_cast<std::int32_t>(source.Size());
          state.diagnostics.Note("test-read", 0, "read by the scripted row");
        },
    .write =
        [](AudioState&, const Path&) {
          Script::log += "write;";
          return WriteOutcome::Refused("scripted refusal");
        },
    .probe =
        [](AudioState&, const ByteSource& source) {
          Script::log += "probe;";
          return source.Size() == 3 ? 1 : 0;
        },
    .probeRank = 1,
    .carriesText = true,
};

TEST(FormatRegistry, KnowsEveryFormatByTypeNameAndExtension) {
  EXPECT_EQ(FormatName(FileTypeWav), "WAV");
  EXPECT_EQ(FormatName(FileTypeOggVorbis), "Ogg Vorbis");
  EXPECT_EQ(FormatName(FileTypeNone), "none");
  EXPECT_EQ(FormatRowOfType(FileTypeNone), nullptr);
  for (const FormatRow* row : FormatRows()) {
    // A format without an extension of its own (Ogg FLAC) is found by its content.
    if (row->extensions.empty()) {
      EXPECT_NE(row->probe, nullptr) << row->name;
    }
    EXPECT_TRUE(row->typeName.starts_with("FileType")) << row->name;
    // Goes from each extension back to its type. Two rows of different types claiming one
    // extension would fail here, as a name can give only one type.
    for (std::u16string_view extension : row->extensions) {
      EXPECT_EQ(FormatTypeOfName(u"x" + std::u16string(extension)), row->type) << row->name;
    }
  }
}

TEST(FormatRegistry, AScriptedRowIsDispatchedProbedAndNamed) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.TeSt"), {1, 2, 3});
  test::WriteBytes(dir.File("a.bin"), {1, 2, 3});
  // Registers the row for the rest of this test; its destructor takes it out again, so other tests
  // see the ordinary registry.
  ScopedFormatRowForTesting scope(kTestRow);
  Script::log.clear();

  EXPECT_EQ(FileTypeOfName(std::u16string(u"song.TST")), kTestType);
  EXPECT_EQ(FormatName(kTestType), "Test format");

  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  EXPECT_EQ(o.GetAudioInformation(test::HostName(dir.File("a.TeSt"))), S_OK);
  EXPECT_EQ(o.Type(), kTestType);
  EXPECT_EQ(o.Frequency(), 3);
  ASSERT_EQ(o.Findings().size(), 1u);
  EXPECT_EQ(o.Findings()[0].code, "test-read");

  o.put_infoTitle(std::u16string(u"changed"));
  // The writer's refusal doesn't turn into an error code: the call returns S_OK, and the finding
  // is what reports that nothing was written.
  EXPECT_EQ(o.SetAudioInformation(test::HostName(dir.File("a.TeSt"))), S_OK);
  ASSERT_EQ(o.Findings().size(), 1u) << "the findings are those of the last call";
  EXPECT_EQ(o.Findings()[0].code, "write-refused");
  EXPECT_EQ(o.Findings()[0].message, "writer refused: scripted refusal");

  VariantBool result = kFalse;
  Script::log.clear();
  // The name ends in \".bin\", which the row doesn't claim, so the yes comes from its probe.
  EXPECT_EQ(o.IsAudioFile(test::HostName(dir.File("a.bin")), result), S_OK);
  EXPECT_EQ(result, kTrue);
  EXPECT_EQ(Script::log, "probe;") << "its rank puts it before the formats' own probes";
  EXPECT_EQ(o.IsInfoSupported(test::HostName(dir.File("a.TeSt")), result), S_OK);
  EXPECT_EQ(result, kTrue);
  // The log was not cleared after IsAudioFile, so the second entry belongs to IsInfoSupported,
  // which probes the content once even though the extension matches.
  EXPECT_EQ(Script::log, "probe;probe;");
}

TEST(FormatRegistry, AScriptedRowOfAKnownTypeReplacesItsRowForTheScope) {
  // A copy, so that only the name differs and the registry's own row stays as it is for the check
  // after the scope.
  FormatRow row = *FormatRowOfType(FileTypeMpc);
  row.name = "replaced";
  {
    ScopedFormatRowForTesting scope(row);
    EXPECT_EQ(FormatName(FileTypeMpc), "replaced");
    int rowsOfType = 0;
    // Adds 1 for each row of the type. A total of 1 shows that the row took the old one's place; a
    // row merely added would give 2.
    for (const FormatRow* r : FormatRows()) rowsOfType += r->type == FileTypeMpc;
    EXPECT_EQ(rowsOfType, 1);
  }
  EXPECT_EQ(FormatName(FileTypeMpc), "Musepack");
}

}  // namespace
}  // namespace audioinfo
