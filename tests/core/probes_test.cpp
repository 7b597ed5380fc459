// The probe methods and the search of IsAudioFile over the formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "core/dispatch.h"
#include "support/fake_handlers.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Each format's probe answers what the test sets and logs that it ran.
struct ProbeScript {
  // Indexed by the file type's number. In the search a 0 is a no that goes on to the next probe, a
  // 1 is a yes, and a -1 is a no that can end the search.
  static inline int answers[kAudioFileTypeCount] = {};
  static inline std::string log;
};

// A probe is a plain function with no room for data of its own, so the type is a template
// argument: every row gets a separate function that knows which answer is its own.
template <int Type>
int ScriptedProbe(AudioState&, const ByteSource&) {
  // One digit per run, so the log reads as the order of the probes: "21" is type 2, then type 1.
  // This holds while the type numbers stay below 10.
  ProbeScript::log += static_cast<char>('0' + Type);
  return ProbeScript::answers[Type];
}

class ProbeChain : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_.File("x.mp3"), {0});
    test::WriteBytes(dir_.File("x.txt"), {0});
    test::WriteBytes(dir_.File("x.avi"), {0});
    test::WriteBytes(dir_.File("x.wma"), {0});
    test::WriteBytes(dir_.File("x.wav"), {0});
    ProbeScript::log.clear();
    // The script is static and outlives a test, so the answers and the log of the test before
    // would otherwise leak into this one.
    for (int& a : ProbeScript::answers) a = 0;
  }

  // Besides returning the answer, this checks that the call succeeded and that the result is one
  // of the two VariantBool values, not a raw probe answer such as -1.
  bool IsAudioFile(const std::string& name) {
    VariantBool result = kTrue;
    EXPECT_EQ(object_.IsAudioFile(test::HostName(dir_.File(name)), result), S_OK);
    EXPECT_TRUE(result == kTrue || result == kFalse);
    return result == kTrue;
  }

  test::TempDir dir_;
  // Row 0 is empty so that the index equals the type number. The rows must stay declared above the
  // ScopedHandlers members, whose initializers use them: members are initialized in the order of
  // declaration.
  FormatHandlers rows_[kAudioFileTypeCount] = {
      {}, {.probe = ScriptedProbe<1>}, {.probe = ScriptedProbe<2>}, {.probe = ScriptedProbe<3>},
      {.probe = ScriptedProbe<4>}, {.probe = ScriptedProbe<5>}, {.probe = ScriptedProbe<6>}};
  // This is the key to the digits in the log: 1 WAV, 2 MPEG, 3 Ogg Vorbis, 4 MPC, 5 AVI, 6 WMA.
  test::ScopedHandlers wav_{FileTypeWav, rows_[1]}, mpeg_{FileTypeMpeg, rows_[2]}, ogg_{FileTypeOggVorbis, rows_[3]},
      mpc_{FileTypeMpc, rows_[4]}, avi_{FileTypeAvi, rows_[5]}, wma_{FileTypeWma, rows_[6]};
  AudioInformation2 object_;
};

TEST_F(ProbeChain, StartsWithTheTypeOfTheExtensionAndStopsAtAYes) {
  ProbeScript::answers[FileTypeWav] = 1;
  EXPECT_TRUE(IsAudioFile("x.mp3")) << "a WAV file named x.mp3";
  // The extension's type 2 runs first and says no, then the search starts over at 1, which says
  // yes; 3 to 6 don't run.
  EXPECT_EQ(ProbeScript::log, "21");
}

TEST_F(ProbeChain, WithoutATypeRunsEveryProbeInOrderUntilOneAnswers) {
  ProbeScript::answers[FileTypeAvi] = -1;
  EXPECT_FALSE(IsAudioFile("x.txt"));
  EXPECT_EQ(ProbeScript::log, "12345") << "the AVI probe's -1 ends the search";
  EXPECT_EQ(object_.Type(), FileTypeNone);
}

TEST_F(ProbeChain, ANegativeAnswerEndsTheSearchAsANo) {
  ProbeScript::answers[FileTypeAvi] = -1;
  ProbeScript::answers[FileTypeWma] = 1;
  EXPECT_FALSE(IsAudioFile("x.mp3"));
  // After 2 the others follow in order without a second run of 2. The -1 of probe 5 stops the
  // search before probe 6, which would have said yes.
  EXPECT_EQ(ProbeScript::log, "21345");
}

TEST_F(ProbeChain, AFirstProbeThatSaysNoGoesOnWithTheOthers) {
  ProbeScript::answers[FileTypeAvi] = -1;
  ProbeScript::answers[FileTypeWma] = 1;
  EXPECT_TRUE(IsAudioFile("x.wma"));
  // The extension puts probe 6 first, so its yes comes before the AVI probe's -1 can end anything.
  EXPECT_EQ(ProbeScript::log, "6");
  ProbeScript::log.clear();
  EXPECT_TRUE(IsAudioFile("x.avi"));
  // A -1 from the probe that runs first doesn't end the search: 5 answers -1, then 1 to 4 say no,
  // 5 is left out, and 6 says yes. The two literals join to "512346".
  EXPECT_EQ(ProbeScript::log, "51234" "6");
}

TEST_F(ProbeChain, AllNoAnswersNo) {
  EXPECT_FALSE(IsAudioFile("x.wav"));
  EXPECT_EQ(ProbeScript::log, "123456");
  // The type comes from the extension and stays, although no probe said yes.
  EXPECT_EQ(object_.Type(), FileTypeWav);
}

// The MPEG probe answers with the layer, so 3 is a yes for IsMP3File and a no for IsMP2File, and 2
// the other way round. For the other methods here 1 is the yes, and 2, 0 or -1 a no.
TEST_F(ProbeChain, SingleFormatProbesReadTheirAnswer) {
  struct Case {
    HRESULT (AudioInformation2::*method)(const AutomationString&, VariantBool&);
    int type;
    int answer;
    bool yes;
  };
  const Case cases[] = {
      {&AudioInformation2::IsWAVFile, FileTypeWav, 1, true},    {&AudioInformation2::IsWAVFile, FileTypeWav, 2, false},
      {&AudioInformation2::IsMP3File, FileTypeMpeg, 3, true},   {&AudioInformation2::IsMP3File, FileTypeMpeg, 2, false},
      {&AudioInformation2::IsMP2File, FileTypeMpeg, 2, true},   {&AudioInformation2::IsMP2File, FileTypeMpeg, 3, false},
      {&AudioInformation2::IsMPCFile, FileTypeMpc, 1, true},    {&AudioInformation2::IsMPCFile, FileTypeMpc, -1, false},
      {&AudioInformation2::IsAVIFile, FileTypeAvi, 1, true},    {&AudioInformation2::IsAVIFile, FileTypeAvi, -1, false},
      {&AudioInformation2::IsOggVorbisFile, FileTypeOggVorbis, 1, true},
      {&AudioInformation2::IsOggVorbisFile, FileTypeOggVorbis, 0, false},
  };
  // Sets Type to none from the .txt name first, so that the check after the loop can tell whether
  // a probe method changed it.
  object_.GetAudioInformation(test::HostName(dir_.File("x.txt")));
  for (const Case& c : cases) {
    for (int& a : ProbeScript::answers) a = 0;
    ProbeScript::answers[c.type] = c.answer;
    // 7 is neither answer, so a method that returned without setting the result would fail the
    // check.
    VariantBool result = 7;
    // The name is x.wma for all the methods, which shows that the method picks the probe and the
    // extension has no say.
    EXPECT_EQ((object_.*c.method)(test::HostName(dir_.File("x.wma")), result), S_OK);
    EXPECT_EQ(result, c.yes ? 1 : 0) << c.type << " answered " << c.answer;
  }
  EXPECT_EQ(object_.Type(), FileTypeNone) << "single-format probes leave Type alone";
}

TEST_F(ProbeChain, IsInfoSupportedRunsOnlyTheProbeOfReadableTypes) {
  // With every probe saying yes, a no below can come only from a type that isn't probed; the empty
  // log confirms it.
  for (int& a : ProbeScript::answers) a = 1;
  struct Case {
    const char* name;
    bool yes;
    const char* log;
  };
  for (Case c : {Case{"x.wav", true, "1"}, Case{"x.mp3", true, "2"}, Case{"x.avi", false, ""},
                 Case{"x.wma", false, ""}, Case{"x.txt", false, ""}}) {
    ProbeScript::log.clear();
    VariantBool result = 7;
    EXPECT_EQ(object_.IsInfoSupported(test::HostName(dir_.File(c.name)), result), S_OK);
    EXPECT_EQ(result, c.yes ? 1 : 0) << c.name;
    EXPECT_EQ(ProbeScript::log, c.log) << c.name;
  }
  VariantBool result = 7;
  // The file doesn't exist, yet the call succeeds and takes the type from the name. The
  // IsAudioFile test below gets an error for such a path.
  EXPECT_EQ(object_.IsInfoSupported(std::u16string(u"/nonexistent/x.ogg"), result), S_OK) << "no size check";
  EXPECT_EQ(object_.Type(), FileTypeOggVorbis);
}

TEST_F(ProbeChain, IsAudioFileSetsTheTypeEvenWhenTheSizeCheckFails) {
  VariantBool result = 7;
  // HRESULT is signed and failure codes have the top bit set, so the cast makes the value
  // comparable with the unsigned literal.
  EXPECT_EQ(static_cast<std::uint32_t>(object_.IsAudioFile(std::u16string(u"/nonexistent/x.mpc"), result)),
            0x80040309u);
  EXPECT_EQ(result, kFalse);
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  // The empty log shows that the size check comes before the first probe.
  EXPECT_EQ(ProbeScript::log, "");
}

TEST(IsWMAFile, WithoutAnEditorAnswersNoWithoutTouchingTheFile) {
  test::ScopedWmaEditorFactory noEditor(/*succeeds=*/false);
  AudioInformation2 o;
  VariantBool result = 7;
  // S_OK for a path that doesn't exist shows that the missing editor settles the answer first.
  // With an editor, the next test gets 0x80040309 for the same path.
  EXPECT_EQ(o.IsWMAFile(std::u16string(u"/nonexistent/x.wma"), result), S_OK);
  EXPECT_EQ(result, kFalse);
}

TEST(IsWMAFile, WithAnEditorChecksTheSize) {
  test::ScopedWmaEditorFactory editor(/*succeeds=*/true);
  AudioInformation2 o;
  VariantBool result = 7;
  EXPECT_EQ(static_cast<std::uint32_t>(o.IsWMAFile(std::u16string(u"/nonexistent/x.wma"), result)), 0x80040309u);
  EXPECT_EQ(result, kFalse);
}

TEST(ProbeWaveFile, FindsATopLevelRiffWaveChunk) {
  test::TempDir dir;
  struct Case {
    const char* name;
    test::Bytes bytes;
    bool yes;
  };
  // These run the WAV probe itself, not a scripted one. It walks the top-level chunks, so a WAVE
  // form may follow other chunks. In the last case the first chunk claims 0xFFFFFFFF bytes, which
  // puts the next chunk past the end of the file, and the WAVE form right behind its header isn't
  // found.
  const Case cases[] = {
      {"plain", test::PcmWave(2, 44100, 16, 16), true},
      {"after junk", test::Concat({test::Chunk("JUNK", test::Bytes(3, 0)), test::PcmWave(1, 8000, 8, 4)}), true},
      {"after another riff", test::Concat({test::Riff("AVI ", {}), test::Riff("WAVE", {})}), true},
      {"avi", test::Riff("AVI ", {}), false},
      {"text", test::Bytes{'h', 'e', 'l', 'l', 'o'}, false},
      {"empty", {}, false},
      {"huge chunk first", test::Concat({test::ChunkWithSize("JUNK", 0xFFFFFFFF, {}), test::Riff("WAVE", {})}), false},
  };
  for (const Case& c : cases) {
    test::WriteBytes(dir.File("f.bin"), c.bytes);
    AudioInformation2 o;
    VariantBool result = 7;
    EXPECT_EQ(o.IsWAVFile(test::HostName(dir.File("f.bin")), result), S_OK);
    EXPECT_EQ(result, c.yes ? 1 : 0) << c.name;
  }
}

}  // namespace
}  // namespace audioinfo
