// Saving WAV files as tools write them: one copy of each managed chunk,
// every other chunk kept, old bytes kept where nothing changed, no stale
// bytes after the RIFF, streamed and 64-bit files, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_save_plan.h"
#include "formats/riff/wave_writer.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "support/byte_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Drives the WAV reader, save planner and writer directly, mostly below the AudioInformation2
// object, and compares whole files byte for byte. Most tests build a file, let ReadWave fill an
// AudioState from it, change fields and pass the state to WriteWaveFile, then compare the result
// with a second built file. Some start from an empty state, in which case the file's own texts
// count as cleared. The last ones call PlanWaveSave on bytes in memory and look at its patches and
// findings, so nothing is written there.
const Bytes kFmt = FormatChunk(1, 1, 8000, 8000, 1, 8);
const Bytes kData = Chunk("data", Bytes(10, 0x33));

void ReadWave(AudioState& state, const std::string& path) {
  auto file = File::Open(path, File::Access::Read);
  // The file object lives only in this function, so it isn't held while a later save works on the
  // same path.
  ASSERT_TRUE(file);
  state.Type = FileTypeWav;
  ReadWaveFile(state, *file);
}

// Reads the file, lets the change act on the state, saves; the outcome.
template <typename Change>
WriteOutcome ReadChangeSave(const std::string& path, Change change) {
  // A new state on each call, filled from the file as it is now, so calls in a row build on what
  // is on disk and not on an earlier call's fields. Expectations inside the change callback see
  // the values as read.
  AudioState state;
  ReadWave(state, path);
  change(state);
  return WriteWaveFile(state, path);
}

class WaveSaveTest : public ::testing::Test {
 protected:
  // One fixed name per test directory: a second Put in the same test replaces the first file.
  std::string Put(const Bytes& bytes) {
    std::string path = dir_.File("s.wav");
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

TEST_F(WaveSaveTest, ChunksTheWriterDoesNotMakeStayInTheirOrder) {
  // An "id3 " chunk that holds no ID3v2 tag is one more chunk the writer does not make.
  const Bytes id3 = Chunk("id3 ", ByteBuilder().Text("ID4").U8(3).Zeros(6).Text("APIC-ish").Build());
  const Bytes bext = Chunk("bext", Bytes(602, 0x42));
  const Bytes ixml = Chunk("iXML", ByteBuilder().Text("<BWFXML/>").Build());
  const Bytes junk = Chunk("JUNK", Bytes(5, 0));  // odd size, with its pad byte
  const Bytes unknown = Chunk("zzzz", Bytes(3, 7));
  std::string path = Put(Riff("WAVE", {kFmt, bext, kData, id3, InfoList({{"IART", "old"}}), ixml, junk, unknown,
                                       DispChunk("old title")}));
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoArtist = u"new"; }).ok());
  // INFO and DISP move up to stand right behind "data", in that order, although DISP was last in
  // the file. The other chunks after "data" keep their order among themselves, and bext, which
  // lies before "data", doesn't move.
  EXPECT_EQ(ReadBytes(path), Riff("WAVE", {kFmt, bext, kData, InfoList({{"IART", "new"}}), DispChunk("old title"),
                                           id3, ixml, junk, unknown}));
}

TEST_F(WaveSaveTest, UnmanagedInfoItemsFollowTheManagedOnesAndUnchangedItemsKeepTheirBytes) {
  // ICRD and ITRK read as 2020 and 3; the user changes only the artist.
  std::string path = Put(Riff("WAVE", {kFmt, kData, InfoList({{"IENG", "engineer"}, {"ICRD", "2020-01-01"},
                                                              {"ISRC", "source"}, {"IART", "old"},
                                                              {"ITRK", "3/12"}, {"IKEY", "a; b"}})}));
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) {
                EXPECT_EQ(s.infoYear, 2020);
                EXPECT_EQ(s.infoTrack, 3);
                s.infoArtist = u"new";
              }).ok());
  // Fields come first in the writer's order (artist, track, date), then the other items in file
  // order. ITRK and ICRD keep "3/12" and "2020-01-01" because their numbers didn't change; written
  // from the state they would be just 3 and 2020, and the track total, month and day would be
  // lost.
  EXPECT_EQ(ReadBytes(path), Riff("WAVE", {kFmt, kData, InfoList({{"IART", "new"}, {"ITRK", "3/12"},
                                                                  {"ICRD", "2020-01-01"}, {"IENG", "engineer"},
                                                                  {"ISRC", "source"}, {"IKEY", "a; b"}})}));
  // A changed number is written as the writer writes numbers.
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoYear = 2021; }).ok());
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.infoYear, 2021);
  EXPECT_EQ(r.infoTrack, 3);
  const Bytes after = ReadBytes(path);
  // Now the year did change, so the item is written anew from the number and the old month and day
  // go.
  const Bytes icrd = Chunk("ICRD", ZText("2021"));
  EXPECT_NE(std::search(after.begin(), after.end(), icrd.begin(), icrd.end()), after.end());
}

// An odd-sized chunk without its pad byte, as some writers leave them.
Bytes Unpadded(std::string_view id, const Bytes& data) {
  // Chunk pads odd data, so only then is there a byte to remove; with even data, popping would cut
  // off real content.
  Bytes chunk = Chunk(id, data);
  if (data.size() % 2 == 1) chunk.pop_back();
  return chunk;
}

TEST_F(WaveSaveTest, ChunksWithoutTheirPadByteAreReadAndSavedWhole) {
  // An INFO item before "data" and an odd "data" chunk, each without its pad byte.
  const Bytes info = List("LIST", "INFO", {Unpadded("IART", ZText("ab")), Chunk("ICMT", ZText("comment")),
                                           Chunk("INAM", ZText("Album"))});
  const Bytes data = Bytes(9, 0x44);
  // Both "data" (9 bytes) and "zzzz" (3 bytes) lack their pad, so a reader that always skipped one
  // would miss the header that follows.
  const Bytes file = Riff("WAVE", {kFmt, info, Unpadded("data", data), Unpadded("zzzz", Bytes(3, 7)),
                                   DispChunk("title")});
  std::string path = Put(file);
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) {
                EXPECT_EQ(s.infoArtist, u"ab");
                EXPECT_EQ(s.infoComments, u"comment");
                EXPECT_EQ(s.infoAlbum, u"Album");
                EXPECT_EQ(s.infoTitle, u"title");
                s.infoArtist = u"new";
              }).ok());
  // The new INFO list fills the old one's room (its items padded now); every chunk gets its pad byte.
  const Bytes newInfo = List("LIST", "INFO", {Chunk("IART", ZText("new")), Chunk("ICMT", ZText("comment")),
                                              Chunk("INAM", ZText("Album"))});
  ASSERT_EQ(newInfo.size(), info.size());
  EXPECT_EQ(ReadBytes(path), Riff("WAVE", {kFmt, newInfo, Chunk("data", data), DispChunk("title"),
                                           Chunk("zzzz", Bytes(3, 7))}));
}

TEST_F(WaveSaveTest, NothingChangedLeavesTheFileAsItWas) {
  // Full of things a rebuild would be likely to disturb: a list before "data", cue positions out
  // of order, a cue without a label and a "file" entry inside the adtl list. With no change they
  // must come through untouched.
  const Bytes file = Riff("WAVE", {kFmt, InfoList({{"ISFT", "Lavf59"}, {"IART", "a"}}), kData, CueChunk({4, 2}),
                                   AdtlList({CueTextChunk("labl", 2, "two"), Chunk("file", Bytes(8, 1))}),
                                   DispChunk("t"), Chunk("smpl", Bytes(36, 0))});
  std::string path = Put(file);
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState&) {}).ok());
  EXPECT_EQ(ReadBytes(path), file);
}

// The chunks saved before "data" must add up to the same size as those that stood there, since the
// audio keeps its offset; what the new list doesn't need is filled with JUNK.
struct BeforeDataCase {
  const char* name;
  std::vector<Bytes> before;        // chunks between "fmt " and "data"
  std::vector<Bytes> after;         // chunks after "data"
  std::vector<Bytes> beforeSaved;   // what stands there after the save
  std::vector<Bytes> afterSaved;
};

TEST_F(WaveSaveTest, ManagedChunksBeforeDataAreReplacedWhereTheyFitOrBecomeJunk) {
  const Bytes bigInfo = InfoList({{"IART", "a rather long artist name"}});
  const Bytes newInfo = InfoList({{"IART", "Bo"}});
  // The long list takes 46 bytes and the new one 24, leaving 22: a JUNK header of 8 and 14 zeros.
  // With "B" the old list has only 22 bytes, 2 too few, so it turns into JUNK and the list goes
  // after "data". With a JUNK chunk of 16 bytes behind it there are 38, enough for the list and a
  // JUNK of 8 + 6.
  const BeforeDataCase cases[] = {
      {"fits: the rest is JUNK", {bigInfo}, {}, {newInfo, Chunk("JUNK", Bytes(14, 0))}, {}},
      {"fits exactly", {InfoList({{"IART", "Al"}})}, {}, {newInfo}, {}},
      {"does not fit: JUNK and the list after data",
       {InfoList({{"IART", "B"}})},
       {},
       {Chunk("JUNK", Bytes(14, 0))},
       {newInfo}},
      {"JUNK after it gives room", {InfoList({{"IART", "B"}}), Chunk("JUNK", Bytes(8, 1))}, {},
       {newInfo, Chunk("JUNK", Bytes(6, 0))}, {}},
      {"a second list before data becomes JUNK", {bigInfo, InfoList({{"ICMT", "c"}})}, {},
       {newInfo, Chunk("JUNK", Bytes(14, 0)), Chunk("JUNK", Bytes(14, 0))}, {}},
      {"the list after data goes", {bigInfo}, {InfoList({{"ICOP", "x"}}), Chunk("smpl", Bytes(4, 0))},
       {newInfo, Chunk("JUNK", Bytes(14, 0))}, {Chunk("smpl", Bytes(4, 0))}},
  };
  for (const BeforeDataCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> chunks = {kFmt};
    chunks.insert(chunks.end(), c.before.begin(), c.before.end());
    chunks.push_back(kData);
    chunks.insert(chunks.end(), c.after.begin(), c.after.end());
    std::string path = Put(Riff("WAVE", chunks));
    // Not read from the file, so every field but the artist is empty and that emptiness is saved:
    // the ICMT "c" and ICOP "x" of the cases must be gone afterwards.
    AudioState s;
    s.infoArtist = u"Bo";
    ASSERT_TRUE(WriteWaveFile(s, path).ok());
    std::vector<Bytes> expected = {kFmt};
    expected.insert(expected.end(), c.beforeSaved.begin(), c.beforeSaved.end());
    expected.push_back(kData);
    expected.insert(expected.end(), c.afterSaved.begin(), c.afterSaved.end());
    EXPECT_EQ(ReadBytes(path), Riff("WAVE", expected));
    AudioState r;
    ReadWave(r, path);
    EXPECT_EQ(r.infoArtist, u"Bo");
    EXPECT_EQ(r.infoComments, u"");
    EXPECT_EQ(r.infoCopyright, u"");
  }
}

TEST_F(WaveSaveTest, EveryManagedKindKeepsOneCopy) {
  // Two of everything, before and after data; the cues change, so both go.
  std::string path = Put(Riff("WAVE", {kFmt, InfoList({{"IART", "one"}}), DispChunk("one"), CueChunk({1}),
                                       AdtlList({CueTextChunk("labl", 1, "one")}), kData, InfoList({{"ICMT", "two"}}),
                                       DispChunk("two"), CueChunk({2}), AdtlList({CueTextChunk("note", 1, "two")})}));
  AudioState s;
  ReadWave(s, path);
  // The two cue chunks add up to two cues. Label and note sit in different adtl lists, but both
  // name cue 1, so they meet on the same cue, as the check of cues()[0] below shows.
  ASSERT_EQ(s.cues.cueCount(), 2);
  EXPECT_EQ(s.infoArtist, u"one");
  EXPECT_EQ(s.infoComments, u"two");
  // The lists are merged item by item, but a title is a single value, and here the later DISP
  // wins.
  EXPECT_EQ(s.infoTitle, u"two");
  // No field was edited since the read, yet the save still has to bring the copies down to one
  // each.
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  const std::vector<std::string> ids = RiffChunkIds(ReadBytes(path));
  for (const char* id : {"LIST:INFO", "DISP", "cue ", "LIST:adtl"}) {
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
  }
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.infoArtist, u"one");
  EXPECT_EQ(r.infoComments, u"two");
  EXPECT_EQ(r.infoTitle, u"two");
  ASSERT_EQ(r.cues.cueCount(), 2);
  EXPECT_EQ(r.cues.cues()[0].label, u"one");
  EXPECT_EQ(r.cues.cues()[0].note, u"two");
}

TEST_F(WaveSaveTest, AClearedFieldStaysCleared) {
  std::string path = Put(Riff("WAVE", {kFmt, InfoList({{"ICMT", "secret words"}, {"IART", "a"}}), kData}));
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoComments = u""; }).ok());
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.infoComments, u"");
  EXPECT_EQ(r.infoArtist, u"a");
  const Bytes after = ReadBytes(path);
  const std::string secret = "secret";
  // The list lies before "data", so the shorter one leaves room behind. That room must be
  // overwritten, not just relabelled as JUNK, or the cleared text would remain in the file.
  EXPECT_EQ(std::search(after.begin(), after.end(), secret.begin(), secret.end()), after.end());
}

TEST_F(WaveSaveTest, TheFileEndsWhereTheRiffEnds) {
  // A long old tail, and bytes after the RIFF an older writer left there.
  Bytes file = Riff("WAVE", {kFmt, kData, InfoList({{"ICMT", std::string(300, 'x')}})});
  file.insert(file.end(), 50, 0xEE);
  std::string path = Put(file);
  // An empty state again: the 300-character comment goes, the list shrinks, and the file has to be
  // cut to the new RIFF's end.
  AudioState s;
  s.infoAlbum = u"short";
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  const Bytes expected = Riff("WAVE", {kFmt, kData, InfoList({{"INAM", "short"}})});
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadBytes(path).size(), LoadLe32(expected.data() + 4) + 8u);
}

TEST_F(WaveSaveTest, FiveSavesInARowChangeNothingAfterTheFirst) {
  std::string path = Put(Riff("WAVE", {kFmt, InfoList({{"ISFT", "Lavf"}}), kData, Chunk("id3 ", Bytes(20, 1))}));
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) {
                s.infoArtist = u"X";
                CuePoint cue;
                cue.position = 3;
                cue.label = u"c";
                s.cues.InsertCueSorted(std::move(cue));
              }).ok());
  const Bytes first = ReadBytes(path);
  // The first save went through the state, these go through AudioInformation2 with a new object
  // each time, so both routes have to agree that nothing changed.
  for (int i = 0; i < 5; ++i) {
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(o.cueCount(), 1);
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), first) << "save " << i + 2;
  }
}

TEST_F(WaveSaveTest, ACopiedChunksPadByteIsZeroSoTheSavedFileReadsTheSameAgain) {
  // An odd chunk whose pad byte is "m", then a chunk that claims more than
  // the file holds, in a RIFF that claims more still. Kept as it was, the
  // pad byte and the bytes after it would read, in the saved file's true
  // RIFF, as a chunk right after the odd one's data: its pad byte "missing",
  // which the next save would add.
  Bytes odd = Chunk("zzzz", Bytes(5, 7));
  odd.back() = 'm';
  // With 'm' before it, this would read as a chunk "mAem" whose size bytes are 'M', 0, 0, 0, that
  // is 77, and 101 bytes follow: a believable chunk at an odd offset. With a zero there, the four
  // bytes at that place no longer begin with a letter.
  const Bytes claims = ByteBuilder().Text("AemM").U32LE(0x41000000).Bytes(Bytes(100, 0x81)).Build();
  Bytes file = Riff("WAVE", {kFmt, kData, odd, claims});
  StoreLe32(file.data() + 4, 0xF9000082u);
  std::string path = Put(file);
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoTitle = u"fuzz"; }).ok());
  const Bytes first = ReadBytes(path);
  Bytes zeroPadded = Chunk("zzzz", Bytes(5, 7));
  EXPECT_NE(std::search(first.begin(), first.end(), zeroPadded.begin(), zeroPadded.end()), first.end());
  // A change and its undoing lay the chunks out again: the same bytes.
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoTitle = u"other"; }).ok());
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoTitle = u"fuzz"; }).ok());
  EXPECT_EQ(ReadBytes(path), first);
}

TEST_F(WaveSaveTest, StreamedFilesReadTheirRealLengthAndGetTrueSizes) {
  struct Case {
    const char* name;
    std::uint32_t riffSize, dataSize;
  };
  // In each case at least one size is a placeholder, 0xFFFFFFFF or 0, and the audio runs to the
  // end of the file. "data open" has a true RIFF size and only the data size left open.
  for (Case c : {Case{"pipe", 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{"zeros", 0, 0}, Case{"riff open", 0xFFFFFFFFu, 4001},
                 Case{"data open", static_cast<std::uint32_t>(4 + kFmt.size() + 8 + 4001), 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.name);
    Bytes file = ByteBuilder().Text("RIFF").U32LE(c.riffSize).Text("WAVE").Bytes(kFmt).Text("data").U32LE(c.dataSize)
                     .Zeros(4001).Build();
    std::string path = Put(file);
    AudioState s;
    ReadWave(s, path);
    EXPECT_EQ(s.Type, FileTypeWav);
    EXPECT_EQ(s.Samples, 4001);
    // 4001 one-byte samples at 8000 per second last 500.125 ms, and the fraction is dropped.
    EXPECT_EQ(s.Duration, 500);
    s.infoTitle = u"t";
    ASSERT_TRUE(WriteWaveFile(s, path).ok());
    // Both sizes are now the real ones, and the odd audio has gained the pad byte that the
    // streamed file lacked.
    const Bytes expected = Riff("WAVE", {kFmt, Chunk("data", Bytes(4001, 0)), DispChunk("t")});
    EXPECT_EQ(ReadBytes(path), expected);
  }
}

TEST_F(WaveSaveTest, ADataSizeOfZeroWithChunksAfterItIsEmptyAudio) {
  // The counterpart to the "zeros" case above: here a chunk follows the empty "data", so the 0 is
  // a true size and not a placeholder. Taking the rest as audio would swallow the INFO list.
  std::string path = Put(Riff("WAVE", {kFmt, Chunk("data", {}), InfoList({{"IART", "a"}})}));
  AudioState s;
  ReadWave(s, path);
  EXPECT_EQ(s.Samples, 0);
  EXPECT_EQ(s.infoArtist, u"a");
}

// An RF64 file: "ds64" holds the RIFF and data sizes.
Bytes Rf64(std::uint64_t riffSize, std::uint64_t dataSize, std::uint32_t dataBytes, const std::vector<Bytes>& tail = {}) {
  ByteBuilder ds64;
  // RIFF size, data size, sample count and a table length of 0 make 28 bytes. The sample count
  // follows the bytes really written, one per sample, so a test can make dataSize lie without
  // changing it.
  ds64.U64LE(riffSize).U64LE(dataSize).U64LE(dataBytes).U32LE(0);
  ByteBuilder b;
  b.Text("RF64").U32LE(0xFFFFFFFFu).Text("WAVE").Bytes(Chunk("ds64", ds64.Build())).Bytes(kFmt);
  b.Text("data").U32LE(0xFFFFFFFFu).Zeros(dataBytes);
  if (dataBytes % 2 == 1) b.U8(0);
  for (const Bytes& chunk : tail) b.Bytes(chunk);
  return b.Build();
}

TEST_F(WaveSaveTest, Rf64ReadsItsSizesFromDs64AndSavesThemThere) {
  // What the RIFF size covers ahead of the audio: "WAVE", the ds64 chunk (8 + 28), the format
  // chunk and the header of "data".
  const std::uint64_t head = 4 + 8 + 28 + kFmt.size() + 8;
  const Bytes oldInfo = InfoList({{"IART", "a"}});
  std::string path = Put(Rf64(head + 1000 + oldInfo.size(), 1000, 1000, {oldInfo}));
  AudioState s;
  ReadWave(s, path);
  ASSERT_EQ(s.Type, FileTypeWav);
  EXPECT_EQ(s.Samples, 1000);
  EXPECT_EQ(s.infoArtist, u"a");
  s.infoArtist = u"a longer artist";
  ASSERT_TRUE(WriteWaveFile(s, path).ok());
  const Bytes info = InfoList({{"IART", "a longer artist"}});
  // The list grows from 22 to 36 bytes, so the RIFF size in ds64 must grow by 14. Both 32-bit
  // fields stay 0xFFFFFFFF, and the data size and sample count don't change.
  EXPECT_EQ(ReadBytes(path), Rf64(head + 1000 + info.size(), 1000, 1000, {info}));
  AudioState r;
  ReadWave(r, path);
  EXPECT_EQ(r.infoArtist, u"a longer artist");
  EXPECT_EQ(r.Samples, 1000);
}

TEST_F(WaveSaveTest, AWideFileWhoseFieldsHoldTheirSizesKeepsThemTrue) {
  // BW64 that fits 32 bits: the fields hold the sizes, "ds64" repeats them.
  const Bytes info = InfoList({{"IART", "a"}});
  auto file = [&](const Bytes& tail) {
    // The 36 is the ds64 chunk with its header. This one value goes into the RIFF field and into
    // ds64, so a save that updated only one of them fails the comparison.
    const auto riffSize = static_cast<std::uint32_t>(4 + 36 + kFmt.size() + kData.size() + tail.size());
    ByteBuilder ds64;
    ds64.U64LE(riffSize).U64LE(10).U64LE(10).U32LE(0);
    return ByteBuilder().Text("BW64").U32LE(riffSize).Text("WAVE").Bytes(Chunk("ds64", ds64.Build())).Bytes(kFmt)
        .Bytes(kData).Bytes(tail).Build();
  };
  std::string path = Put(file(info));
  ASSERT_TRUE(ReadChangeSave(path, [](AudioState& s) { s.infoArtist = u"a longer one"; }).ok());
  EXPECT_EQ(ReadBytes(path), file(InfoList({{"IART", "a longer one"}})));
}

TEST_F(WaveSaveTest, BadInputNeverLosesAudioAndRefusalsSayWhy) {
  const Bytes ds64Lies = Rf64(std::uint64_t{1} << 41, std::uint64_t{1} << 40, 100);
  // As sox leaves a file it wrote to a pipe: sizes of almost 2 GiB.
  const auto soxRiff = static_cast<std::uint32_t>(0x7FFFF000u + 4 + kFmt.size() + 8);
  const Bytes soxPipe = ByteBuilder().Text("RIFF").U32LE(soxRiff).Text("WAVE").Bytes(kFmt).Text("data")
                            .U32LE(0x7FFFF000u).Zeros(10).Build();
  struct Case {
    const char* name;
    Bytes file;
    const char* refusal;  // null: the save goes through
  };
  // Damage outside the audio doesn't stop a save; doubt about where the audio ends, or whether it
  // is there, does. The two 0x7FFFF000 cases differ in the RIFF: in soxPipe it claims as much as
  // "data" does, in the other its size is true and "data" runs past it. In the "fact of 0" format,
  // a 512-byte mono block holds 1017 samples: one in its 4-byte header and two in each of the
  // other 508 bytes.
  const Case cases[] = {
      {"chunk overruns its parent", Riff("WAVE", {kFmt, kData, ChunkWithSize("zzzz", 1000, Bytes(4, 0))}), nullptr},
      {"INFO item overruns its list",
       Riff("WAVE", {kFmt, kData, List("LIST", "INFO", {ChunkWithSize("IART", 99, ZText("a"))})}), nullptr},
      {"odd JUNK", Riff("WAVE", {kFmt, Chunk("JUNK", Bytes(3, 1)), kData, Chunk("JUNK", Bytes(1, 1))}), nullptr},
      {"garbage id3 chunk", Riff("WAVE", {kFmt, kData, Chunk("id3 ", Bytes(17, 0xFF))}), nullptr},
      {"fact of 0", Riff("WAVE", {FormatChunk(0x11, 1, 22050, 11100, 512, 4, ByteBuilder().U16LE(1017).Build()),
                                  Chunk("fact", Bytes(4, 0)), Chunk("data", Bytes(1024, 0))}),
       nullptr},
      {"ds64 claims more than the file holds", ds64Lies, "data chunk claims more than the file holds"},
      {"data claims more than the file holds", soxPipe, "data chunk claims more than the file holds"},
      {"data runs past the RIFF", Riff("WAVE", {kFmt, ChunkWithSize("data", 0x7FFFF000u, Bytes(10, 0))}),
       "the data chunk runs past the RIFF chunk"},
      {"not RIFF", ByteBuilder().Text("RIFX").U32LE(4).Text("WAVE").Build(), "the read found no WAV audio"},
      {"no data", Riff("WAVE", {kFmt}), "the WAV file has no data chunk"},
      // ffmpeg's Yamaha ADPCM: the read gives it up, so a save would clear its texts.
      {"a format no codec decodes",
       Riff("WAVE", {FormatChunk(0x20, 2, 44100, 16000, 1024, 4), InfoList({{"INAM", "Title"}, {"IART", "Artist"}}),
                     Chunk("data", Bytes(2048, 0))}),
       "the read found no WAV audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Put(c.file);
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    o.put_infoTitle(u"new");
    const AudioState& before = o.state();
    // Copied now, because `before` is a reference and the save goes through the same object.
    const std::int32_t samples = before.Samples;
    // S_OK is expected for the refused cases as well; only the "write-refused" finding and the
    // unchanged bytes tell them apart.
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    if (c.refusal) {
      EXPECT_EQ(ReadBytes(path), c.file);
      bool said = false;
      for (const Finding& f : o.Findings()) said = said || (f.code == "write-refused" && f.message.find(c.refusal) != std::string::npos);
      EXPECT_TRUE(said);
      continue;
    }
    AudioInformation2 r;
    ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(r.Type(), FileTypeWav);
    EXPECT_EQ(r.infoTitle(), u"new");
    EXPECT_EQ(r.Samples(), samples);
  }
}

TEST_F(WaveSaveTest, FindingsSayWhatTheSaveMovedMergedKeptOrCut) {
  Bytes trailing = Riff("WAVE", {kFmt, kData});
  // Seven bytes, one too few for a chunk header.
  trailing.insert(trailing.end(), 7, 0xEE);
  struct Case {
    const char* code;
    Bytes file;
  };
  // In the first case the new list needs 36 bytes and the old one before "data" has 22, so it has
  // to move. The last chunk claims 999 bytes and has 2; it still lies inside the RIFF, so its
  // bytes are kept, where those after the RIFF are dropped.
  const Case cases[] = {
      {"chunk-moved", Riff("WAVE", {kFmt, InfoList({{"IART", "a"}}), kData})},
      {"chunk-merged", Riff("WAVE", {kFmt, InfoList({{"IART", "a"}}), InfoList({{"ICMT", "b"}}), kData})},
      {"trailing-bytes-dropped", trailing},
      {"bytes-kept", Riff("WAVE", {kFmt, kData, ChunkWithSize("zzzz", 999, Bytes(2, 0))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MemoryByteSource source(c.file);
    AudioState s;
    s.infoArtist = u"a longer artist";
    Diagnostics diagnostics;
    diagnostics.Enable(true);
    ASSERT_TRUE(PlanWaveSave(source, s, diagnostics).outcome.ok());
    bool found = false;
    for (const Finding& f : diagnostics.findings()) found = found || f.code == c.code;
    EXPECT_TRUE(found);
  }
}

TEST_F(WaveSaveTest, ChunksThatClaimMoreThanTheFileHoldsAreNotCopiedWhole) {
  // The RIFF and a LIST INFO after "data" claim far more than the file holds.
  const Bytes file = ByteBuilder().Text("RIFF").U32LE(0xFFFFFFF0u).Text("WAVE").Bytes(kFmt).Bytes(kData)
                         .Text("LIST").U32LE(100 << 20).Text("INFO").Bytes(Chunk("IART", ZText("a")))
                         .Text("zzzz").U32LE(50 << 20).Zeros(8).Build();
  MemoryByteSource source(file);
  AudioState s;
  s.Type = FileTypeWav;
  ReadWaveFile(s, source);
  ASSERT_EQ(s.infoArtist, u"a");
  Diagnostics diagnostics;
  // The two false sizes claim 100 MiB and 50 MiB in a file of about 90 bytes. A plan that took its
  // copy lengths from the headers, not from the bytes that exist, would go far past the limits
  // below.
  WaveSavePlan plan = PlanWaveSave(source, s, diagnostics);
  ASSERT_TRUE(plan.outcome.ok());
  std::size_t written = 0;
  for (const FilePatch& patch : plan.patches.patches) written += patch.bytes.size();
  EXPECT_LT(written, 1000u);
  EXPECT_LT(plan.patches.newLength, 1000);
}

TEST_F(WaveSaveTest, PlanLeavesTheAudioAlone) {
  Bytes audio(3001);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 13);
  // The new artist is too long for the room before "data", which tempts a plan to shift what
  // follows. An odd audio length puts a pad byte right behind it.
  const Bytes file = Riff("WAVE", {kFmt, InfoList({{"IART", "x"}}), Chunk("data", audio), Chunk("smpl", Bytes(8, 0))});
  MemoryByteSource source(file);
  AudioState s;
  s.infoArtist = u"a much longer artist than before";
  s.infoTitle = u"t";
  Diagnostics diagnostics;
  WaveSavePlan plan = PlanWaveSave(source, s, diagnostics);
  ASSERT_TRUE(plan.outcome.ok());
  const auto audioStart = static_cast<std::int64_t>(12 + kFmt.size() + InfoList({{"IART", "x"}}).size() + 8);
  for (const FilePatch& patch : plan.patches.patches) {
    const std::int64_t end = patch.offset + static_cast<std::int64_t>(patch.bytes.size());
    // A patch may touch the audio's borders but not enter it: it ends at or before the first
    // sample or starts at or after the pad byte, which isn't audio.
    EXPECT_TRUE(end <= audioStart || patch.offset >= audioStart + 3001) << patch.offset;
  }
}

}  // namespace
}  // namespace audioinfo::test
