// What a WAV save keeps and what it refuses: the id3 chunk read and kept up
// to date, no empty INFO list, malformed INFO items, whole chunks after the
// RIFF's end, saves that settle after one, and a format chunk whose bounds
// the file does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_save_plan.h"
#include "formats/riff/wave_writer.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "support/byte_builder.h"
#include "support/id3_builder.h"
#include "support/test_files.h"
#include "support/wave_builder.h"

namespace audioinfo::test {
namespace {

// Builds small WAV files in memory, saves them through AudioInformation2 and checks the bytes,
// chunk order and findings that result. A test puts a file on disk and hands its path to
// ReadChangeSave, which reads it, applies a change and saves through the same object; the read has
// to come first, because the save works from what the object holds. After that the bytes on disk
// are compared, or a new object reads them back. The two constants here, a one-channel 8-bit
// format and ten bytes of audio, are the common base of the files.
const Bytes kFmt = FormatChunk(1, 1, 8000, 8000, 1, 8);
const Bytes kData = Chunk("data", Bytes(10, 0x33));

// An "id3 " chunk of an ID3v2.3 tag with the frames and some padding.
Bytes Id3Chunk(const Bytes& frames, std::string_view id = "id3 ", int padding = 64) {
  return Chunk(id, Id3v2TagBytes(frames, padding));
}

// Byte for byte, at any offset and without regard to chunk borders. An empty needle counts as
// found in a non-empty haystack, so a builder that returned nothing would make a positive check
// pass.
bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

bool Contains(const Bytes& haystack, std::string_view text) { return Contains(haystack, Bytes(text.begin(), text.end())); }

bool Noted(const std::vector<Finding>& findings, std::string_view code) {
  return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.code == code; });
}

class WaveSaveRules : public ::testing::Test {
 protected:
  // The name is the same on each call, so within one test a new file replaces the last one. Finish
  // with a path before the next Put.
  std::string Put(const Bytes& bytes) {
    std::string path = dir_.File("r.wav");
    WriteBytes(path, bytes);
    return path;
  }
  // Reads through the object, lets the change act, saves: the object for its findings.
  template <typename Change>
  void ReadChangeSave(const std::string& path, Change change, AudioInformation2& o) {
    o.put_DiagnosticsEnabled(true);
    // A failed ASSERT here leaves only this helper; the calling test goes on and compares whatever
    // is on disk.
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    change(o);
    // S_OK does not prove that anything was written: SetAudioInformation also answers S_OK where
    // the save was refused, as the refusal cases in wave_save_test.cpp assert. Callers therefore
    // look at the file or the findings.
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  }
  template <typename Change>
  void ReadChangeSave(const std::string& path, Change change) {
    AudioInformation2 o;
    ReadChangeSave(path, change, o);
  }
  TempDir dir_;
};

TEST_F(WaveSaveRules, Id3ChunkFillsWhatInfoLacksAndInfoWins) {
  struct Case {
    const char* name;
    Bytes file;
    std::u16string artist, title, album;
    std::int32_t year;
  };
  const Bytes frames = ByteBuilder()
                           .Bytes(Id3v2TextFrame("TPE1", "id3 artist"))
                           .Bytes(Id3v2TextFrame("TIT2", "id3 title"))
                           .Bytes(Id3v2TextFrame("TALB", "id3 album"))
                           .Bytes(Id3v2TextFrame("TYER", "1999"))
                           .Build();
  // Precedence goes field by field. In the third case artist and year come from INFO and the title
  // from DISP, while the album, which neither holds, still comes from the id3 chunk. An IART of
  // just its terminating zero counts as absent, so the id3 artist shows through. In the last case
  // 20 bytes of 0xFF don't begin with "ID3", so nothing is read from them.
  const Case cases[] = {
      {"id3 alone", Riff("WAVE", {kFmt, kData, Id3Chunk(frames)}), u"id3 artist", u"id3 title", u"id3 album", 1999},
      {"ID3 spelling, before data", Riff("WAVE", {kFmt, Id3Chunk(frames, "ID3 "), kData}), u"id3 artist", u"id3 title",
       u"id3 album", 1999},
      {"INFO and DISP win",
       Riff("WAVE", {kFmt, InfoList({{"IART", "info artist"}, {"ICRD", "2020"}}), kData, DispChunk("disp title"),
                     Id3Chunk(frames)}),
       u"info artist", u"disp title", u"id3 album", 2020},
      {"an empty INFO item is no value", Riff("WAVE", {kFmt, InfoList({{"IART", ""}}), kData, Id3Chunk(frames)}),
       u"id3 artist", u"id3 title", u"id3 album", 1999},
      {"not a tag", Riff("WAVE", {kFmt, kData, Chunk("id3 ", Bytes(20, 0xFF))}), u"", u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioInformation2 o;
    ASSERT_EQ(o.GetAudioInformation(HostName(Put(c.file))), S_OK);
    EXPECT_EQ(o.infoArtist(), c.artist);
    EXPECT_EQ(o.infoTitle(), c.title);
    EXPECT_EQ(o.infoAlbum(), c.album);
    EXPECT_EQ(o.infoYear(), c.year);
  }
}

TEST_F(WaveSaveRules, ASaveChangesTheSameFieldsInTheId3Chunk) {
  // A whole picture frame: encoding byte, MIME text with its zero, picture type, empty
  // description, then 300 data bytes, 313 in all. It is searched for as one block later, so a tag
  // that was rebuilt without it, or with it altered, fails.
  const Bytes apic = Id3v23Frame("APIC", ByteBuilder().U8(0).Text("image/png").U8(0).U8(3).U8(0).Zeros(300).Build());
  const Bytes frames = ByteBuilder()
                           .Bytes(Id3v2TextFrame("TPE1", "id3 artist"))
                           .Bytes(Id3v2TextFrame("TIT2", "id3 title"))
                           .Bytes(apic)
                           .Build();
  struct Case {
    const char* name;
    void (*change)(AudioInformation2&);
    std::string artistIn, titleIn;  // what the id3 tag holds after the save
  };
  const Case cases[] = {
      {"title", [](AudioInformation2& o) { o.put_infoTitle(u"new title"); }, "id3 artist", "new title"},
      // INFO held the artist: the id3 chunk keeps its own until the caller changes it.
      {"comment only", [](AudioInformation2& o) { o.put_infoComments(u"note"); }, "id3 artist", "id3 title"},
      {"artist", [](AudioInformation2& o) { o.put_infoArtist(u"new artist"); }, "new artist", "id3 title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // INFO and the id3 tag disagree on the artist on purpose: the object shows "info artist", and
    // a save that copied the object's values into the tag, not just the changed ones, would
    // overwrite "id3 artist".
    const std::string path =
        Put(Riff("WAVE", {kFmt, InfoList({{"IART", "info artist"}}), kData, Id3Chunk(frames), Chunk("zzzz", Bytes(3, 7))}));
    ReadChangeSave(path, c.change);
    const Bytes after = ReadBytes(path);
    EXPECT_TRUE(Contains(after, Id3v2TextFrame("TPE1", c.artistIn)));
    EXPECT_TRUE(Contains(after, Id3v2TextFrame("TIT2", c.titleIn)));
    EXPECT_TRUE(Contains(after, apic)) << "the picture is kept";
    EXPECT_EQ(RiffChunkIds(after).back(), "zzzz") << "the chunk after the id3 chunk keeps its place";
    AudioInformation2 r;
    ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(r.Type(), FileTypeWav);
  }
}

TEST_F(WaveSaveRules, AnUnchangedId3ChunkKeepsItsBytes) {
  const Bytes id3 = Id3Chunk(ByteBuilder().Bytes(Id3v2TextFrame("TPE1", "a")).Build());
  const std::string path = Put(Riff("WAVE", {kFmt, InfoList({{"ICMT", "c"}}), kData, id3}));
  // Only cues change: the tag's chunk keeps its bytes.
  ReadChangeSave(path, [](AudioInformation2& o) { o.InsertCue(3, 0, u"l", u"", u""); });
  EXPECT_TRUE(Contains(ReadBytes(path), id3));
  // A title that only the id3 chunk held stays there: no DISP is added for it.
  const std::string titled = Put(Riff("WAVE", {kFmt, kData, Id3Chunk(Id3v2TextFrame("TIT2", "t"))}));
  const Bytes before = ReadBytes(titled);
  ReadChangeSave(titled, [](AudioInformation2&) {});
  EXPECT_EQ(ReadBytes(titled), before);
}

TEST_F(WaveSaveRules, NoEmptyInfoListIsAdded) {
  struct Case {
    const char* name;
    void (*change)(AudioInformation2&);
    std::vector<std::string> chunks;
  };
  // Shows which chunk a field lands in: the title goes to DISP, a labelled cue to "cue " plus an
  // adtl list, and only the artist needs LIST INFO. A title or a cue alone must not bring an INFO
  // list along.
  const Case cases[] = {
      {"nothing changed", [](AudioInformation2&) {}, {"fmt ", "data"}},
      {"a title", [](AudioInformation2& o) { o.put_infoTitle(u"t"); }, {"fmt ", "data", "DISP"}},
      {"a cue", [](AudioInformation2& o) { o.InsertCue(4, 0, u"l", u"", u""); },
       {"fmt ", "data", "cue ", "LIST:adtl"}},
      {"an artist", [](AudioInformation2& o) { o.put_infoArtist(u"a"); }, {"fmt ", "data", "LIST:INFO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put(Riff("WAVE", {kFmt, kData}));
    ReadChangeSave(path, c.change);
    EXPECT_EQ(RiffChunkIds(ReadBytes(path)), c.chunks);
  }
  // A list emptied by the caller goes.
  const std::string path = Put(Riff("WAVE", {kFmt, kData, InfoList({{"IART", "a"}})}));
  // An empty string removes the item. IART was the only one, so the list goes with it and isn't
  // left behind with no items.
  ReadChangeSave(path, [](AudioInformation2& o) { o.put_infoArtist(u""); });
  EXPECT_EQ(RiffChunkIds(ReadBytes(path)), (std::vector<std::string>{"fmt ", "data"}));
}

// A LIST INFO whose second item claims far more than the list holds.
Bytes BrokenInfoList() {
  // The list's own size is true: 4 for "INFO", 10 for IART (8 + "a" and its zero) and 12 for ICMT
  // (8 + "xyzw") make 26. Only the ICMT size lies. With header and pad byte it comes to
  // 0xFFFFFFF8, which in 32-bit arithmetic is a step back of 8 bytes, so offsets need a wider
  // type.
  return ByteBuilder().Text("LIST").U32LE(4 + 10 + 12).Text("INFO").Bytes(Chunk("IART", ZText("a")))
      .Text("ICMT").U32LE(0xFFFFFFEFu).Text("xyzw").Build();
}

TEST_F(WaveSaveRules, AMalformedInfoItemIsNeverCopiedIntoANewList) {
  struct Case {
    const char* name;
    bool before;  // the list lies before "data"
    void (*change)(AudioInformation2&);
    bool untouched;  // the list keeps its bytes
  };
  // Whether the list is rebuilt depends on its place as well as on the change. A new title goes to
  // DISP after "data", so a list before "data" isn't touched; a list after "data" is laid out
  // again with its neighbours and loses the broken item though no INFO field changed.
  const Case cases[] = {
      {"before data, INFO changed", true, [](AudioInformation2& o) { o.put_infoArtist(u"b"); }, false},
      {"before data, INFO unchanged", true, [](AudioInformation2& o) { o.put_infoTitle(u"t"); }, true},
      {"after data, INFO changed", false, [](AudioInformation2& o) { o.put_infoArtist(u"b"); }, false},
      {"after data, the chunks laid out again", false, [](AudioInformation2& o) { o.put_infoTitle(u"t"); }, false},
      {"after data, nothing changed", false, [](AudioInformation2&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.before ? Riff("WAVE", {kFmt, BrokenInfoList(), kData}) : Riff("WAVE", {kFmt, kData, BrokenInfoList()});
    const std::string path = Put(file);
    AudioInformation2 o;
    ReadChangeSave(path, c.change, o);
    const Bytes after = ReadBytes(path);
    EXPECT_EQ(Contains(after, BrokenInfoList()), c.untouched);
    // Looks for the item's data on its own, so remains of it in the old list's room fail too, even
    // where the list as a whole no longer matches.
    EXPECT_EQ(Contains(after, "xyzw"), c.untouched);
    EXPECT_EQ(Noted(o.Findings(), "info-item-dropped"), !c.untouched);
    AudioInformation2 r;
    ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(r.Type(), FileTypeWav);
  }
}

TEST_F(WaveSaveRules, WholeChunksAfterTheRiffEndAreKeptInsideIt) {
  const Bytes id3 = Id3Chunk(Id3v2TextFrame("TPE1", "tail artist"));
  const Bytes bext = Chunk("bext", Bytes(31, 0x42));
  struct Case {
    const char* name;
    std::vector<Bytes> after;  // what follows the RIFF
    std::vector<std::string> chunks;  // the chunks after the save
    bool cut;                          // bytes that are no whole chunk were cut
  };
  // The title changes in each case, hence the DISP. The LIST found after the RIFF joins the
  // managed chunks right behind "data", ahead of the bext it followed. Five bytes can't hold an
  // 8-byte chunk header, and the short bext claims 100 bytes but has 10, so both are cut. A second
  // RIFF is cut too, although its size is true.
  const Case cases[] = {
      {"an id3 chunk at the RIFF end", {id3}, {"fmt ", "data", "DISP", "id3 "}, false},
      {"bext and a LIST", {bext, InfoList({{"ICMT", "c"}})}, {"fmt ", "data", "LIST:INFO", "DISP", "bext"}, false},
      {"a chunk, then bytes that are none", {bext, Bytes(5, 0xEE)}, {"fmt ", "data", "DISP", "bext"}, true},
      {"a chunk cut short", {ChunkWithSize("bext", 100, Bytes(10, 1))}, {"fmt ", "data", "DISP"}, true},
      {"a second RIFF", {Riff("WAVE", {kFmt, kData})}, {"fmt ", "data", "DISP"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Riff("WAVE", {kFmt, kData});
    // Appended behind the finished RIFF, whose size field stays as it was, so these bytes lie
    // outside it.
    for (const Bytes& bytes : c.after) file.insert(file.end(), bytes.begin(), bytes.end());
    const std::string path = Put(file);
    AudioInformation2 o;
    ReadChangeSave(path, [](AudioInformation2& x) { x.put_infoTitle(u"t"); }, o);
    const Bytes saved = ReadBytes(path);
    EXPECT_EQ(RiffChunkIds(saved), c.chunks);
    // The size field leaves out the 8 bytes of "RIFF" and the field itself: a file of 100 bytes
    // has 92 there.
    EXPECT_EQ(LoadLe32(saved.data() + 4) + 8u, saved.size()) << "the RIFF covers the file";
    EXPECT_EQ(Noted(o.Findings(), "trailing-bytes-dropped"), c.cut);
  }
  // The id3 chunk's values are read before and after.
  Bytes file = Riff("WAVE", {kFmt, kData});
  file.insert(file.end(), id3.begin(), id3.end());
  const std::string path = Put(file);
  AudioInformation2 r;
  ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(r.infoArtist(), u"tail artist");
  ReadChangeSave(path, [](AudioInformation2& x) { x.put_infoComments(u"c"); });
  ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(r.infoArtist(), u"tail artist");
  EXPECT_EQ(r.infoComments(), u"c");
}

// Odd chunks without their pad byte, chunks after the RIFF, an id3 chunk:
// the first save settles the file, the next ones write nothing.
TEST_F(WaveSaveRules, EverySaveAfterTheFirstWritesNothing) {
  // Three data bytes and their pad make 12 bytes; without the pad it is 11, and the "data" header
  // that follows starts at an odd offset.
  Bytes unpaddedBefore = Chunk("zzzz", Bytes(3, 7));
  unpaddedBefore.pop_back();
  Bytes unpaddedData = Chunk("data", Bytes(9, 1));
  unpaddedData.pop_back();
  Bytes trailing = Riff("WAVE", {kFmt, kData});
  const Bytes id3 = Id3Chunk(Id3v2TextFrame("TPE1", "x"));
  trailing.insert(trailing.end(), id3.begin(), id3.end());
  const Bytes files[] = {
      Riff("WAVE", {kFmt, unpaddedBefore, kData}),
      Riff("WAVE", {kFmt, unpaddedData}),
      Riff("WAVE", {kFmt, kData, Chunk("odd ", Bytes(5, 2)), Id3Chunk(Id3v2TextFrame("TIT2", "x"))}),
      Riff("WAVE", {kFmt, Id3Chunk(Id3v2TextFrame("TIT2", "x"), "id3 ", 0), kData}),
      trailing,
      Riff("WAVE", {kFmt, BrokenInfoList(), kData}),
  };
  int n = 0;
  for (const Bytes& file : files) {
    SCOPED_TRACE(n++);
    const std::string path = Put(file);
    // Touches title, artist and cues together, so the first save has to write DISP, LIST INFO,
    // "cue " and the adtl list, and the id3 tags must take values longer than their own.
    ReadChangeSave(path, [](AudioInformation2& o) {
      o.put_infoTitle(u"a longer title than before");
      o.put_infoArtist(u"artist");
      o.InsertCue(2, 0, u"l", u"", u"");
    });
    const Bytes first = ReadBytes(path);
    // A new object reads the saved file in each round, so a difference means that the writer's own
    // output doesn't count as settled. The loop starts at save 2, hence i + 2.
    for (int i = 0; i < 3; ++i) {
      ReadChangeSave(path, [](AudioInformation2&) {});
      EXPECT_EQ(ReadBytes(path), first) << "save " << i + 2;
    }
  }
}

// An RF64 file whose data chunk defers its size to "ds64" and a format
// chunk that starts inside a RIFF nested in the audio and claims more than
// the file holds: a save would write inside what that chunk claims.
const char kRf64NestedRiff[] =
    "UkY2NP/Uv/9XQVZFZHM2NBwAAAAAKgAAAAAAACEAAAAAAAAAIQAAAAAAAAAAAGR1ZSB0IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0Yf////9VU0kA"
    "AAAAAAAAAAAAAAAAAAAAAAAAUklGRjQEAABXQVZFZm10IBQQAAARAAEAIlYAAFwrAAAAAgQAAAAAAI8CAAAAAAAAAAAAAAAAAFJJRkaIAAAAV0FW"
    "RWZtdCAQAAAAAQABAEAfAABAHwAAAQAIAExJU1QiAAAASU5GT0lBUlQVAAAAQ2Fmw6kg5pel5pys6Krl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl"
    "5eXl5eXl5eXl5eXl5eXl5QAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAniDwnwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAI"
    "AEsFAAAAADEvMZiAAAAyAABkYXRhIQAAAAABAgMEBQYHCAkKCwwNDg8AAA==";

// Collects 6 bits per character and emits a byte once 8 are there. For "TWFu": T (19) and W (22)
// give 12 bits, the upper 8 are 77 ('M') and 4 stay; F adds 6, giving 'a' with 2 left; u completes
// 'n'.
Bytes FromBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  Bytes out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    // Padding and any other character outside the alphabet are skipped without an error.
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Bits already emitted are still above these in the word; the cast to 8 bits drops them.
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

TEST_F(WaveSaveRules, AFormatChunkTheFileCutsShortRefusesTheSave) {
  const Bytes rf64 = FromBase64(kRf64NestedRiff);
  // The decoder skips what it doesn't know, so a damaged literal would show up only in this
  // length.
  ASSERT_EQ(rf64.size(), 379u);
  // Here "fmt " comes after "data" and claims 4000 bytes, with only the format fields and 300
  // zeros behind it. The + 8 drops kFmt's own header, as a new one with the false size is written.
  const Bytes cutFormat = ByteBuilder().Text("RIFF").U32LE(0xFFFFFFF0u).Text("WAVE").Bytes(kData)
                              .Text("fmt ").U32LE(4000).Bytes(Bytes(kFmt.begin() + 8, kFmt.end())).Zeros(300).Build();
  for (const Bytes& file : {rf64, cutFormat}) {
    const std::string path = Put(file);
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    o.put_infoTitle(u"fuzz");
    o.InsertCue(1, 0, u"l", u"", u"");
    // SaveAudioInformation reports the refusal in its result, unlike SetAudioInformation. The read
    // still succeeds and finds a WAV file; only writing is turned down, and the bytes must stay
    // exactly as they were.
    EXPECT_NE(o.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), file);
    EXPECT_EQ(o.Type(), FileTypeWav);
    AudioInformation2 r;
    ASSERT_EQ(r.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(r.Type(), FileTypeWav);
  }
}

}  // namespace
}  // namespace audioinfo::test
