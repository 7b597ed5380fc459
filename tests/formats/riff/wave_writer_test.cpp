// Writing WAV files in place: the layout of the new tail, round trips,
// repeated saves, files left alone, and failed saves.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_writer.h"
#include "platform/file.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Stops simulated failures at the end of a test whatever happens in it.
struct FaultReset {
  // A failed ASSERT returns from the test body at once, so a reset at the end of the body could be
  // skipped. The destructor runs on that path too, and -1 lifts the limit.
  ~FaultReset() { SetWriteLimitForTesting(-1); }
};

// A failed ASSERT here leaves only this helper, and the caller goes on with a state that was not
// read. Type is set before reading, so a later check of Type shows whether the reader let it
// stand.
void ReadWave(AudioState& state, const std::string& path) {
  auto file = File::Open(path, File::Access::Read);
  ASSERT_TRUE(file);
  state.Type = FileTypeWav;
  ReadWaveFile(state, *file);
}

// Header, "fmt " and an odd-sized "data" chunk with its pad byte.
Bytes Head() {
  // Mono with 8 bits gives one byte per sample, so the 101 data bytes are also the 101 samples
  // that the read-back test expects.
  return Concat({FormatChunk(1, 1, 8000, 8000, 1, 8), Chunk("data", Bytes(101, 0x55))});
}

// The tail chunks go after "data" in the order given. With an empty tail this is the bare file
// that most tests start from or compare with.
Bytes WaveWith(const std::vector<Bytes>& tail) {
  std::vector<Bytes> chunks = {Head()};
  chunks.insert(chunks.end(), tail.begin(), tail.end());
  return Riff("WAVE", chunks);
}

// The four language fields get consecutive values from base, so two swapped fields show up in a
// comparison: base 1 gives language 1, country 2, dialect 3 and code page 4. A nullopt text is
// absent, which is not the same as an empty one.
void Insert(AudioState& s, std::uint32_t position, std::int32_t length, AutomationString label,
            AutomationString note, AutomationString text, std::int16_t base = 0) {
  CuePoint cue;
  cue.position = position;
  cue.length = length;
  cue.label = std::move(label);
  cue.note = std::move(note);
  cue.text = std::move(text);
  cue.language = base;
  cue.country = static_cast<std::int16_t>(base + 1);
  cue.dialect = static_cast<std::int16_t>(base + 2);
  cue.codePage = static_cast<std::int16_t>(base + 3);
  s.cues.InsertCueSorted(std::move(cue));
}

// The cues go in as 100, 50, 200 and are sorted by position, so they end up as numbers 2, 1 and 3.
// Between them they cover present, absent and empty texts. Their language values include negative
// ones, and 0x7FF0 + 3 still fits 16 bits.
void FillState(AudioState& s) {
  s.infoArtist = u"Artist";
  s.infoComments = u"Comment";
  s.infoCopyright = u"(c)";
  s.infoAlbum = u"Album";
  s.infoGenreS = u"Rock";
  s.infoEncodedBy = u"Enc";
  s.infoComposer = u"Composer";
  s.infoURL = u"http://u";
  s.infoOriginalArtist = u"Orig";
  s.infoTrack = 7;
  s.infoYear = 2001;
  s.infoTitle = u"The title";
  Insert(s, 100, 10, u"one", std::nullopt, u"text one", 1);
  Insert(s, 50, 0, std::nullopt, u"note two", std::nullopt, -2);
  Insert(s, 200, 3, u"", u"", u"", 0x7FF0);
}

class WaveWriterTest : public ::testing::Test {
 protected:
  // The name is the same on each call, so a test that loops over cases replaces its previous file.
  std::string Put(const Bytes& bytes) {
    std::string path = dir_.File("w.wav");
    WriteBytes(path, bytes);
    return path;
  }

  // Members are destroyed in reverse order, so reset_ lifts the write limit before dir_ goes away.
  // Keep dir_ declared first.
  TempDir dir_;
  FaultReset reset_;
};

// The state is not read from the file, so its artist is unset. Saving it removes the old list
// instead of merging with it, and JUNK moves up to follow "data".
TEST_F(WaveWriterTest, EmptyStateLeavesNoInfoList) {
  std::string path = Put(WaveWith({InfoList({{"IART", "old"}}), Chunk("JUNK", Bytes(3, 9))}));
  AudioState s;
  EXPECT_TRUE(WriteWaveFile(s, path).ok());
  // The chunk the writer does not make stays; the file ends with the RIFF.
  EXPECT_EQ(ReadBytes(path), WaveWith({Chunk("JUNK", Bytes(3, 9))}));
}

// This pins the order of chunks and of entries byte for byte. The album goes to INAM, while the
// title gets a DISP chunk of its own.
TEST_F(WaveWriterTest, TailIsLaidOutChunkByChunk) {
  std::string path = Put(WaveWith({}));
  AudioState s;
  FillState(s);
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  const std::string textOne = "text one";
  const std::string empty;
  // Cues are numbered by position, so 50, 100, 200 become 1, 2, 3. Each cue has an ltxt chunk even
  // without a text, as cue 1 shows, and its numbers are cue, length, country, language, dialect,
  // code page. The notes follow, then the labels. An absent one has no chunk (no labl for cue 1,
  // no note for cue 2), but an empty one does, as for cue 3.
  Bytes expected = WaveWith({
      InfoList({{"IART", "Artist"},
                {"ICMT", "Comment"},
                {"ICOP", "(c)"},
                {"INAM", "Album"},
                {"IGNR", "Rock"},
                {"ISFT", "Enc"},
                {"ICMS", "Composer"},
                {"IURL", "http://u"},
                {"IOAR", "Orig"},
                {"ITRK", "7"},
                {"ICRD", "2001"}}),
      DispChunk("The title"),
      CueChunk({50, 100, 200}),
      AdtlList({LtxtChunk({1, 0, static_cast<std::uint16_t>(-1), static_cast<std::uint16_t>(-2),
                           static_cast<std::uint16_t>(0), static_cast<std::uint16_t>(1)}),
                LtxtChunk({2, 10, 2, 1, 3, 4}, &textOne),
                LtxtChunk({3, 3, 0x7FF1, 0x7FF0, 0x7FF2, 0x7FF3}, &empty),
                CueTextChunk("note", 1, "note two"), CueTextChunk("note", 3, ""),
                CueTextChunk("labl", 2, "one"), CueTextChunk("labl", 3, "")}),
  });
  EXPECT_EQ(ReadBytes(path), expected);
  // Selecting cues one by one leaves the last one current.
  EXPECT_EQ(s.cues.cueNum(), 3);
}

TEST_F(WaveWriterTest, NumbersAndPadBytes) {
  struct Case {
    std::int16_t track;
    std::int32_t year;
    std::vector<std::pair<std::string, std::string>> info;
  };
  // A track or year of zero or below gets no entry, so the first two cases leave just the album in
  // the list.
  const Case cases[] = {
      {0, 0, {}},
      {-3, -1999, {}},
      {7, 0, {{"ITRK", "7"}}},
      {12, 1999, {{"ITRK", "12"}, {"ICRD", "1999"}}},
  };
  for (const Case& c : cases) {
    std::string path = Put(WaveWith({}));
    AudioState s;
    s.infoTrack = c.track;
    s.infoYear = c.year;
    s.infoAlbum = u"ab";  // 2 bytes and a zero: odd, so a pad byte follows
    ASSERT_TRUE(WriteWaveFile(s, path).ok());
    // The album comes first because the writer puts ITRK and ICRD after the text entries.
    std::vector<std::pair<std::string, std::string>> info = {{"INAM", "ab"}};
    info.insert(info.end(), c.info.begin(), c.info.end());
    EXPECT_EQ(ReadBytes(path), WaveWith({InfoList(info)})) << c.track;
  }
}

TEST_F(WaveWriterTest, ReadingBackGivesWhatWasWritten) {
  std::string path = Put(WaveWith({}));
  AudioState s;
  FillState(s);
  // The euro sign lies outside Latin-1, so a writer or reader limited to that set would fail the
  // comparison below.
  s.infoArtist = u"caf\u00e9 \u20ac";
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  AudioState r;
  ReadWave(r, path);
  ASSERT_EQ(r.Type, FileTypeWav);
  EXPECT_EQ(r.Samples, 101);
  for (auto field : {&AudioState::infoArtist, &AudioState::infoComments, &AudioState::infoCopyright,
                     &AudioState::infoAlbum, &AudioState::infoGenreS, &AudioState::infoEncodedBy,
                     &AudioState::infoComposer, &AudioState::infoURL, &AudioState::infoOriginalArtist,
                     &AudioState::infoTitle}) {
    EXPECT_EQ(r.*field, s.*field);
  }
  EXPECT_EQ(r.infoTrack, 7);
  EXPECT_EQ(r.infoYear, 2001);
  ASSERT_EQ(r.cues.cueCount(), 3);
  // Both sides are sorted by position, so equal indexes mean the same cue. Labels and notes must
  // keep the difference between absent and empty.
  for (std::size_t i = 0; i < 3; ++i) {
    const CuePoint& a = s.cues.cues()[i];
    const CuePoint& b = r.cues.cues()[i];
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.note, b.note);
    // An absent cue text comes back present and empty.
    EXPECT_EQ(a.text.value_or(u""), b.text);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.country, b.country);
    EXPECT_EQ(a.dialect, b.dialect);
    EXPECT_EQ(a.codePage, b.codePage);
  }
}

// The second save starts from what was read back, not from the values set by hand. A value that
// changed on its way through the file would therefore show up as different bytes.
TEST_F(WaveWriterTest, SavingTwiceChangesNothingTheSecondTime) {
  std::string path = Put(WaveWith({InfoList({{"IART", "a much longer old artist text"}})}));
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  o.put_infoArtist(u"New");
  o.InsertCue(5, 1, u"l", u"n", u"t");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  const Bytes once = ReadBytes(path);
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(o.infoArtist(), u"New");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), once);
}

// The old list takes 32 bytes: 12 of list header, 8 of entry header and 12 for "before data" with
// its zero. The new one takes 12 + 8 + 2 = 22. The 10 bytes left over are exactly a JUNK header of
// 8 and 2 bytes of filling, so "data" does not move.
TEST_F(WaveWriterTest, InfoBeforeDataIsReplacedWhereItIsAndChunksAfterDataStay) {
  Bytes file = Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), InfoList({{"ICMT", "before data"}}),
                             Chunk("data", Bytes(10, 1)), Chunk("smpl", Bytes(36, 0))});
  std::string path = Put(file);
  // This state never saw the file, so the old comment is not carried over.
  AudioState s;
  s.infoArtist = u"x";
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.infoComments, u"");
  EXPECT_EQ(r.infoArtist, u"x");
  // The new list is smaller than the old one: the rest of its room is JUNK.
  EXPECT_EQ(ReadBytes(path), Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), InfoList({{"IART", "x"}}),
                                           Chunk("JUNK", Bytes(2, 0)), Chunk("data", Bytes(10, 1)),
                                           Chunk("smpl", Bytes(36, 0))}));
}

TEST_F(WaveWriterTest, CueChunkBeforeDataStaysTheOnlyOne) {
  std::string path = Put(Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), CueChunk({5}),
                                       Chunk("data", Bytes(10, 1))}));
  const Bytes before = ReadBytes(path);
  AudioState s;
  ReadWave(s, path);
  ASSERT_EQ(s.cues.cueCount(), 1);
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.cues.cueCount(), 1);
  // Nothing is new: the cue chunk kept its place and bytes, and no empty INFO list is added.
  EXPECT_EQ(ReadBytes(path), before);
  // The state r already holds the cue at 5 from the file, so the saved file must give two cues:
  // neither a lost old one nor a doubled one.
  Insert(r, 9, 0, u"new", std::nullopt, std::nullopt);
  ASSERT_TRUE(WriteWaveFile(r, path).ok());
  AudioState again;
  ReadWave(again, path);
  EXPECT_EQ(again.cues.cueCount(), 2);
}

TEST_F(WaveWriterTest, FilesWithoutWaveOrDataAreLeftAlone) {
  const Bytes cases[] = {
      Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8)}),
      Riff("AVI ", {Chunk("data", Bytes(4, 0))}),
      ByteBuilder().Text("plain text, not RIFF").Build(),
      Riff("WAVE", {Chunk("data", Bytes(4, 0))}),
      // A "data" chunk that claims more than the file holds.
      Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), ChunkWithSize("data", 0x7FFFFFF0u, Bytes(4, 0))}),
      Bytes{},
  };
  // The state is full, so a save that went ahead despite the bad layout would change the bytes.
  for (const Bytes& bytes : cases) {
    std::string path = Put(bytes);
    AudioState s;
    FillState(s);
    WriteOutcome outcome = WriteWaveFile(s, path);
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.reason.empty());
    EXPECT_EQ(ReadBytes(path), bytes);
  }
  // A save needs an existing file: a missing one gives ENOENT and must not be created.
  AudioState s;
  WriteOutcome missing = WriteWaveFile(s, dir_.File("missing.wav"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.systemError, ENOENT);
  EXPECT_FALSE(Exists(dir_.File("missing.wav")));
}

// The new list goes straight after "data", ahead of the format chunk, which moves back. The reader
// must still find the format there.
TEST_F(WaveWriterTest, FormatChunkAfterDataIsKept) {
  Bytes file = Riff("WAVE", {Chunk("data", Bytes(4, 0)), FormatChunk(1, 1, 8000, 8000, 1, 8)});
  std::string path = Put(file);
  AudioState s;
  s.infoAlbum = u"a";
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  EXPECT_EQ(ReadBytes(path), Riff("WAVE", {Chunk("data", Bytes(4, 0)), InfoList({{"INAM", "a"}}),
                                           FormatChunk(1, 1, 8000, 8000, 1, 8)}));
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.Type, FileTypeWav);
  EXPECT_EQ(r.infoAlbum, u"a");
}

// The state is empty, so the pad byte is the whole difference between the file before and after
// the save.
TEST_F(WaveWriterTest, DataChunkAtTheEndWithoutItsPadByteGetsOne) {
  Bytes file = WaveWith({});
  file.pop_back();  // the pad byte after the 101 data bytes
  std::string path = Put(file);
  AudioState s;
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  EXPECT_EQ(ReadBytes(path), WaveWith({}));
}

// A full disk while the file grows: every prefix of the growth fails the
// write, and the file stays byte for byte as it was.
TEST_F(WaveWriterTest, FullDiskWhileGrowingLeavesTheFileAsItWas) {
  const Bytes original = WaveWith({});
  // One save without a limit shows how many bytes the file grows by, which bounds the limits tried
  // below.
  AudioState s;
  FillState(s);
  std::string path = Put(original);
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  const Bytes written = ReadBytes(path);
  const auto growth = static_cast<std::int64_t>(written.size() - original.size());
  // Limits go up by one to 40, then by 37 (77, 114 and so on), which tries the first bytes closely
  // and samples the rest.
  for (std::int64_t limit = 0; limit < growth; limit += (limit < 40 ? 1 : 37)) {
    SCOPED_TRACE(limit);
    WriteBytes(path, original);
    // The limit is set after the original is put back and lifted before the file is read, so it is
    // in force just for the save.
    SetWriteLimitForTesting(limit);
    EXPECT_FALSE(WriteWaveFile(s, path).ok());
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(ReadBytes(path), original);
  }
}

// A save that fails at its first write, growing or shrinking the file, says
// so and leaves the file as it was.
TEST_F(WaveWriterTest, FailedSaveSaysWhyAndLeavesTheFileAsItWas) {
  // The filled state needs more room than the first file's short list, but far less than the
  // 2000-byte comment of the second, so one save grows the file and the other shrinks it.
  const Bytes cases[] = {
      WaveWith({InfoList({{"IART", "short"}})}),
      WaveWith({InfoList({{"ICMT", std::string(2000, 'c')}}), Chunk("JUNK", Bytes(99, 7))}),
  };
  for (const Bytes& original : cases) {
    SCOPED_TRACE(original.size());
    std::string path = Put(original);
    AudioState s;
    FillState(s);
    SetWriteLimitForTesting(0);
    WriteOutcome outcome = WriteWaveFile(s, path);
    SetWriteLimitForTesting(-1);
    EXPECT_FALSE(outcome.ok());
    EXPECT_NE(outcome.reason.find("writing"), std::string::npos) << outcome.reason;
    EXPECT_EQ(ReadBytes(path), original);
  }
}

TEST_F(WaveWriterTest, AudioBytesAreNeverTouched) {
  Bytes samples(1001);
  // Multiples of 7 modulo 256 repeat only after 256 bytes, so samples shifted by a few bytes would
  // not compare equal.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
  Bytes file = Riff("WAVE", {FormatChunk(1, 1, 8000, 8000, 1, 8), Chunk("data", samples)});
  std::string path = Put(file);
  AudioState s;
  FillState(s);
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  Bytes got = ReadBytes(path);
  // The RIFF header takes 12 bytes, the format chunk 26 and the "data" header 8, so the first
  // sample is at offset 46.
  const std::size_t dataStart = 12 + 26 + 8;
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), got.begin() + dataStart));
}

}  // namespace
}  // namespace audioinfo::test
