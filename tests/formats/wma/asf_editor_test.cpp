// The ASF tag editor on files built byte by byte: what open reads, how the
// texts map, the markers, and what open makes of damaged headers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "formats/wma/asf_header.h"
#include "formats/wma/asf_tag_editor.h"
#include "support/asf_builder.h"
#include "support/byte_builder.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using test::AsfAttributeValue;
using test::Bytes;
using test::TempDir;
namespace g = test::asf_guid;

// Writes the bytes to a fresh directory and opens them. The result of Open is kept apart from the
// editor's error code, because a readable file with a damaged header gives 0 for the first and an
// error for the second. The directory is declared before the editor and so is destroyed after it.
struct Opened {
  TempDir dir;
  std::string path;
  WmaTagEditorInitial editor;
  std::int32_t result = 0;

  explicit Opened(const Bytes& bytes, const std::string& name = "x.wma") {
    path = dir.File(name);
    test::WriteBytes(path, bytes);
    result = editor.Open(test::HostName(path));
  }
};

TEST(AsfEditor, ReadsTechnicalValues) {
  test::AsfAudioStreamOptions audio;
  audio.channels = 1;
  audio.rate = 22050;
  audio.bytesPerSecond = 4000;
  audio.bits = 16;
  Bytes file = test::SimpleWma({}, audio);
  Opened o(file);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  EXPECT_EQ(o.editor.GetFrequency(), 22050);
  EXPECT_EQ(o.editor.GetChannels(), 1);
  EXPECT_EQ(o.editor.GetBitsPerSample(), 16);
  // The format's 4,000 bytes per second times 8 give 32,000 bit/s, which the format text shows as
  // 32 kbps.
  EXPECT_EQ(o.editor.GetBitrate(), 32000);
  EXPECT_EQ(o.editor.GetDuration(), 3000);  // 3.5 s play time less 500 ms preroll
  // 22,050 Hz over the 3 s that remain after the preroll: 66,150.
  EXPECT_EQ(o.editor.GetSamples(), 66150);
  EXPECT_EQ(o.editor.GetSize(), static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(o.editor.GetFormatText(), u"Windows Media Audio V2, 32 kbps, 22050 Hz, mono");
  EXPECT_EQ(o.editor.GetMarkerCount(), 0);
}

// MP3 in ASF as ffmpeg writes it: no byte rate in the format, the file's
// maximum bit rate unknown (all ones).
TEST(AsfEditor, BitrateWithoutAByteRateComesFromTheFile) {
  test::AsfAudioStreamOptions mp3;
  mp3.formatTag = 0x55;
  mp3.bytesPerSecond = 0;
  test::AsfFilePropertiesOptions fp;
  // Play time counts units of 100 ns and preroll counts milliseconds, so 35,000,000 is 3.5 s and
  // 500 takes off half a second.
  fp.playDuration = 35000000;
  fp.preroll = 500;
  fp.dataPackets = 12;
  fp.packetSize = 3200;
  // A maximum bit rate of 0 or all ones counts as unknown and the rate is worked out from the
  // packets and the duration; a real value such as 128,000 is taken as it is.
  struct Case {
    std::uint32_t maxBitrate;
    std::int32_t bitrate;
  };
  // 12 packets of 3,200 bytes in 3 s: 102,400 bit/s.
  for (const Case& c : {Case{0xFFFFFFFFu, 102400}, Case{0, 102400}, Case{128000, 128000}}) {
    SCOPED_TRACE(c.maxBitrate);
    fp.maxBitrate = c.maxBitrate;
    Opened o(test::AsfFile({test::AsfFileProperties(fp), test::AsfStreamProperties(mp3)},
                           test::AsfDataObject(fp.dataPackets, fp.packetSize)));
    EXPECT_EQ(o.editor.GetBitrate(), c.bitrate);
  }
}

TEST(AsfEditor, FilesOfTwoGibibytesOrMoreGiveTheLargestSize) {
  Bytes small = test::SimpleWma();
  TempDir dir;
  const std::string path = dir.File("big.asf");
  // Both lengths are past what a signed 32-bit size can hold, and they would go wrong in different
  // ways if cut to 32 bits: 3 GiB would turn negative, while 4 GiB and 100 bytes would look like a
  // file of 100 bytes.
  for (const std::int64_t length : {std::int64_t{3} << 30, (std::int64_t{4} << 30) + 100}) {
    SCOPED_TRACE(length);
    // Sparse: the header, then zeros up to the length.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, small.data(), small.size()), static_cast<ssize_t>(small.size()));
    // Extends the file without writing the gigabytes out. The header still describes the small
    // file, so the duration below stays at 3 s.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    ::close(fd);
    WmaTagEditorInitial e;
    EXPECT_EQ(e.Open(test::HostName(path)), 0);
    EXPECT_EQ(e.GetSize(), 0x7FFFFFFF);
    EXPECT_EQ(e.GetDuration(), 3000);
  }
}

TEST(AsfEditor, FormatTextComesFromTheCodecList) {
  Opened o(test::SimpleWma({test::AsfCodecList(u"Windows Media Audio 9.2", u"64 kbps, 44 kHz, stereo", 0x161)}));
  EXPECT_EQ(o.editor.GetFormatText(), u"Windows Media Audio 9.2, 64 kbps, 44 kHz, stereo");
  // With an empty description the name stands alone, without the comma that joins the two parts
  // above.
  Opened bare(test::SimpleWma({test::AsfCodecList(u"Some Codec", u"", 0x161)}));
  EXPECT_EQ(bare.editor.GetFormatText(), u"Some Codec");
}

TEST(AsfEditor, AudioStreamInsideHeaderExtension) {
  // An Extended Stream Properties Object carrying the Stream Properties Object.
  test::ByteBuilder esp;
  // The fixed part of this object is 64 bytes: 48 of times, rates and flags, then 16 that start
  // with stream number 1. The last two fields count stream names and payload extensions; both are
  // 0, so the Stream Properties Object may follow at once.
  esp.Zeros(8 + 8 + 4 * 8).U16LE(1).U16LE(0).U64LE(0).U16LE(0).U16LE(0);
  test::AsfAudioStreamOptions audio;
  audio.rate = 48000;
  esp.Bytes(test::AsfStreamProperties(audio));
  Bytes ext = test::AsfHeaderExtension({test::AsfObject(g::kExtendedStreamProperties, esp.Build())});
  test::AsfFilePropertiesOptions fp;
  fp.playDuration = 20000000;
  // The stream object sits only inside the extension, not among the header's direct children, so
  // the rate of 48,000 can be found only by looking in there. The 20,000,000 units of play time
  // make the full 2 s, as no preroll is set.
  Opened o(test::AsfFile({test::AsfFileProperties(fp), ext}, test::AsfDataObject(1, 64)));
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  EXPECT_EQ(o.editor.GetFrequency(), 48000);
  EXPECT_EQ(o.editor.GetDuration(), 2000);
}

TEST(AsfEditor, ReadsTheTwelveTexts) {
  Opened o(test::SimpleWma({
      test::AsfContentDescription(u"Title", u"Artist", u"Copyright", u"Comments", u"Rating"),
      test::AsfExtendedContentDescription({
          test::TextAttribute(u"WM/AlbumTitle", u"Album"),
          test::TextAttribute(u"WM/Genre", u"Genre"),
          test::TextAttribute(u"WM/Year", u"1999"),
          test::TextAttribute(u"WM/AuthorURL", u"http://x"),
          test::DwordAttribute(u"WM/TrackNumber", 12),
          test::TextAttribute(u"WM/EncodedBy", u"Encoder"),
          test::TextAttribute(u"WM/Composer", u"Composer"),
          test::TextAttribute(u"WM/OriginalArtist", u"Original"),
          test::TextAttribute(u"Unmapped", u"kept"),
      }),
  }));
  WmaTagEditor& e = o.editor;
  EXPECT_EQ(e.GetTitle(), u"Title");
  EXPECT_EQ(e.GetArtist(), u"Artist");
  EXPECT_EQ(e.GetCopyright(), u"Copyright");
  EXPECT_EQ(e.GetComments(), u"Comments");
  EXPECT_EQ(e.GetAlbum(), u"Album");
  EXPECT_EQ(e.GetGenre(), u"Genre");
  EXPECT_EQ(e.GetYear(), u"1999");
  EXPECT_EQ(e.GetURL(), u"http://x");
  EXPECT_EQ(e.GetTrack(), u"12");
  EXPECT_EQ(e.GetEncodedBy(), u"Encoder");
  EXPECT_EQ(e.GetComposer(), u"Composer");
  EXPECT_EQ(e.GetOriginalArtist(), u"Original");
}

// One form of the track attribute and the text it must read as. The what text also becomes part of
// the test's name, so it has to stay unique after the generator below has replaced its spaces.
struct TrackCase {
  const char* what;
  AsfAttributeValue attribute;
  std::u16string expected;
};

class AsfTrackNumber : public testing::TestWithParam<TrackCase> {};

// Numbers are unsigned: 4,000,000,000 would be negative as a signed DWORD. A value whose width
// does not fit its type, or a byte array, gives empty text and not a number made from part of the
// bytes. The attribute's name matches in any letter case.
TEST_P(AsfTrackNumber, ReadsAsDecimalText) {
  Opened o(test::SimpleWma({test::AsfExtendedContentDescription({GetParam().attribute})}));
  EXPECT_EQ(o.editor.GetTrack(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AsfTrackNumber,
    testing::Values(TrackCase{"string", test::TextAttribute(u"WM/TrackNumber", u"7"), u"7"},
                    TrackCase{"dword", test::DwordAttribute(u"WM/TrackNumber", 4000000000u), u"4000000000"},
                    TrackCase{"word", test::WordAttribute(u"WM/TrackNumber", 65535), u"65535"},
                    TrackCase{"qword", {u"WM/TrackNumber", 4, test::ByteBuilder().U64LE(42).Build()}, u"42"},
                    TrackCase{"dword of wrong width", {u"WM/TrackNumber", 3, {1, 2}}, u""},
                    TrackCase{"byte array", {u"WM/TrackNumber", 1, {1, 2, 3}}, u""},
                    TrackCase{"other case", test::TextAttribute(u"wm/tracknumber", u"3"), u"3"}),
    [](const auto& param) {
      std::string name = param.param.what;
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "other case"
      // becomes "other_case". The cast is needed because isalnum is undefined for negative char
      // values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(AsfEditor, TextsFallBackToAttributesAndMetadata) {
  // Writers that keep the description texts as attributes, the year as
  // "date", and values in the Metadata and Metadata Library Objects.
  Opened o(test::SimpleWma({
      test::AsfContentDescription(u"Title", u"", u"", u""),
      test::AsfExtendedContentDescription({
          test::TextAttribute(u"title", u"other title"),
          test::TextAttribute(u"Description", u"From attribute"),
          test::TextAttribute(u"date", u"2004-05-06"),
          test::TextAttribute(u"WM/Genre", u""),
      }),
      test::AsfHeaderExtension({
          test::AsfMetadataObject({test::TextAttribute(u"WM/Genre", u"Metadata genre")}),
          test::AsfMetadataObject({test::TextAttribute(u"WM/Composer", u"Library composer"),
                                   test::TextAttribute(u"WM/Genre", u"Library genre")},
                                  true),
      }),
  }));
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  // The Content Description wins over an attribute of the same meaning; its empty comments let the
  // Description attribute through.
  EXPECT_EQ(o.editor.GetTitle(), u"Title");
  EXPECT_EQ(o.editor.GetComments(), u"From attribute");
  EXPECT_EQ(o.editor.GetYear(), u"2004-05-06");
  // An empty WM/Genre attribute does not end the search. The Metadata Object is asked next and
  // wins over the Metadata Library Object, which supplies the composer because nothing before it
  // has one.
  EXPECT_EQ(o.editor.GetGenre(), u"Metadata genre");
  EXPECT_EQ(o.editor.GetComposer(), u"Library composer");
}

TEST(AsfEditor, TextsEndAtTheirTerminatorAndOddBytesAreDropped) {
  test::ByteBuilder cd;
  // Title of 5 bytes: "AB" and a stray byte; author "C", zero, "D".
  cd.U16LE(5).U16LE(6).U16LE(0).U16LE(0).U16LE(0);
  // The stray byte belongs to the title's 5 bytes. The reader drops it from the text but must
  // still step over it, or the author would start one byte early and its characters would be read
  // from shifted bytes.
  cd.U16LE('A').U16LE('B').U8('Z');
  cd.U16LE('C').U16LE(0).U16LE('D');
  Opened o(test::SimpleWma({test::AsfObject(g::kContentDescription, cd.Build())}));
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  EXPECT_EQ(o.editor.GetTitle(), u"AB");
  EXPECT_EQ(o.editor.GetArtist(), u"C");
}

TEST(AsfEditor, MarkersInWholeSecondsWithoutPreroll) {
  Opened o(test::SimpleWma({test::AsfMarkerObject({
      {5000000, u"Start"},              // at the preroll: 0 s
      {5000000 + 125000000, u"Twelve"}, // 12.5 s
      {1000, u"Before preroll"},
  })}));
  WmaTagEditor& e = o.editor;
  ASSERT_EQ(e.GetMarkerCount(), 3);
  // Markers are numbered from 1, and 0 or a number past the count selects none.
  e.SelectMarker(1);
  EXPECT_EQ(e.GetMarkerName(), u"Start");
  EXPECT_EQ(e.GetMarkerTime(), 0);
  e.SelectMarker(2);
  EXPECT_EQ(e.GetMarkerName(), u"Twelve");
  // 12.5 s is cut to 12, not rounded to 13.
  EXPECT_EQ(e.GetMarkerTime(), 12);
  e.SelectMarker(3);
  // The stored time of 1,000 units lies before the preroll of 5,000,000; taking one from the other
  // gives 0 and not a negative time.
  EXPECT_EQ(e.GetMarkerTime(), 0);
  e.SelectMarker(4);  // out of range: nothing selected
  EXPECT_EQ(e.GetMarkerName(), u"");
  EXPECT_EQ(e.GetMarkerTime(), 0);
}

TEST(AsfEditor, MarkerEditing) {
  Opened o(test::SimpleWma());
  WmaTagEditor& e = o.editor;
  // AddMarker keeps the list in order of time, whatever the order of the calls. The missing name
  // becomes an empty one and the time of -3 becomes 0, which puts that marker first.
  e.AddMarker(u"b", 5);
  e.AddMarker(u"a", 2);
  e.AddMarker(u"c", 5);  // after the marker of equal time
  e.AddMarker(std::nullopt, -3);
  ASSERT_EQ(e.GetMarkerCount(), 4);
  const char16_t* names[] = {u"", u"a", u"b", u"c"};
  const int times[] = {0, 2, 5, 5};
  for (int i = 0; i < 4; ++i) {
    e.SelectMarker(i + 1);
    EXPECT_EQ(e.GetMarkerName(), names[i]);
    EXPECT_EQ(e.GetMarkerTime(), times[i]);
  }
  e.SelectMarker(2);
  e.RemoveMarker();  // the selected one
  // Removing "a" leaves "", b and c, so number 2 is now b.
  e.SelectMarker(2);
  EXPECT_EQ(e.GetMarkerName(), u"b");
  e.SelectMarker(0);
  e.RemoveMarker();  // none selected: the last one
  EXPECT_EQ(e.GetMarkerCount(), 2);
  // Two markers are left for three calls; the last call finds an empty list and must do nothing.
  e.RemoveMarker();
  e.RemoveMarker();
  e.RemoveMarker();
  EXPECT_EQ(e.GetMarkerCount(), 0);
}

TEST(AsfEditor, OpenClearsWhatTheLastFileSet) {
  TempDir dir;
  std::string first = dir.File("a.wma"), second = dir.File("b.wma");
  test::WriteBytes(first, test::SimpleWma({test::AsfContentDescription(u"T", u"", u"", u""),
                                           test::AsfMarkerObject({{5000000, u"m"}})}));
  test::WriteBytes(second, {'n', 'o'});
  // Before the first Open the error code already says that nothing is open, so 0 cannot be
  // mistaken for a starting value.
  WmaTagEditorOnEnable e;
  EXPECT_EQ(e.GetErrorCode(), AsfErrNotOpened);
  ASSERT_EQ(e.Open(test::HostName(first)), 0);
  // A value that was put but not saved belongs to the file it was put for. The next Open has to
  // drop it, or a later save would write it into a different file.
  e.PutAlbum(u"pending");
  EXPECT_EQ(e.GetAlbum(), u"pending");
  // The two-byte file can be read, so Open returns 0 and the complaint about its contents is found
  // in GetErrorCode. A missing file fails in both places.
  EXPECT_EQ(e.Open(test::HostName(second)), 0);
  EXPECT_NE(e.GetErrorCode(), 0);
  EXPECT_EQ(e.GetTitle(), u"");
  EXPECT_EQ(e.GetAlbum(), u"");
  EXPECT_EQ(e.GetMarkerCount(), 0);
  EXPECT_EQ(e.GetFrequency(), 0);
  EXPECT_NE(e.Open(test::HostName(dir.File("missing.wma"))), 0);
  EXPECT_EQ(e.GetErrorCode(), AsfErrFileAccess);
  EXPECT_NE(e.Open(std::nullopt), 0);
}

// Damaged headers: open reads nothing and reports an error.
struct BadCase {
  const char* what;
  Bytes file;
  std::int32_t error;
};

// Overwrites width bytes at the given place, lowest byte first, as ASF stores its numbers. The
// array comes by value, so the caller's copy stays good for the next case. There is no range
// check: at plus width must lie within the array.
Bytes Patched(Bytes b, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  return b;
}

std::vector<BadCase> BadCases() {
  Bytes good = test::SimpleWma();
  // The header's own fields are 30 bytes: GUID 16, size 8, child count 4 and 2 reserved. Its size
  // is therefore at byte 16, and the first child's size at byte 46, behind that child's GUID.
  const std::size_t firstChild = 30;
  std::vector<BadCase> cases;
  cases.push_back({"empty", {}, AsfErrNotAsf});
  cases.push_back({"not ASF", test::ByteBuilder().Text("RIFF....WAVEfmt ").Zeros(64).Build(), AsfErrNotAsf});
  cases.push_back({"header size past the file", Patched(good, 16, good.size() + 1, 8), AsfErrMalformed});
  cases.push_back({"header size below its fields", Patched(good, 16, 29, 8), AsfErrMalformed});
  cases.push_back({"header size huge", Patched(good, 16, ~std::uint64_t{0}, 8), AsfErrMalformed});
  // A walk that steps ahead by the child's size would stand still on 0. The smallest valid size is
  // 24, the GUID and the size itself, so 23 in the next case is one short.
  cases.push_back({"child size 0", Patched(good, firstChild + 16, 0, 8), AsfErrMalformed});
  cases.push_back({"child size 23", Patched(good, firstChild + 16, 23, 8), AsfErrMalformed});
  cases.push_back({"child past its parent", Patched(good, firstChild + 16, 104 + 200, 8), AsfErrMalformed});
  // This size is 2^64 - 11. Added to the child's offset of 30 it wraps around to 19, so a check
  // that compares the plain sum with the end would let it pass.
  cases.push_back({"child size huge", Patched(good, firstChild + 16, ~std::uint64_t{0} - 10, 8), AsfErrMalformed});
  // Cuts the file inside its header while the size field still claims the whole of it.
  Bytes truncated(good.begin(), good.begin() + 100);
  cases.push_back({"truncated header", truncated, AsfErrMalformed});
  cases.push_back({"no audio stream",
                   test::AsfFile({test::AsfFileProperties({})}, test::AsfDataObject(1, 32)), AsfErrNoAudioStream});
  test::AsfAudioStreamOptions video;
  video.streamType = g::kVideoMedia;
  cases.push_back({"video stream only", test::SimpleWma({}, video), AsfErrNoAudioStream});
  {
    test::ByteBuilder cd;
    // The title claims 200 bytes, but just one character of 2 bytes follows the five lengths.
    cd.U16LE(200).U16LE(0).U16LE(0).U16LE(0).U16LE(0).U16LE('A');
    cases.push_back({"string past its object", test::SimpleWma({test::AsfObject(g::kContentDescription, cd.Build())}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder ecd;
    // Three descriptors are claimed and one complete one is there, so the fault shows up only when
    // the second is read.
    ecd.U16LE(3).U16LE(4).U16LE('a').U16LE(0).U16LE(0).U16LE(2).U16LE('x');
    cases.push_back({"descriptor count past its object",
                     test::SimpleWma({test::AsfObject(g::kExtendedContentDescription, ecd.Build())}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder ecd;
    ecd.U16LE(1).U16LE(60000).U16LE('a');
    cases.push_back({"descriptor name past its object",
                     test::SimpleWma({test::AsfObject(g::kExtendedContentDescription, ecd.Build())}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder mk;
    // A count of 5,000,000 with 40 bytes behind it. A marker takes at least 30 bytes, so the count
    // can be refused before room is made for that many entries.
    mk.Bytes(test::GuidBytes(g::kMarkerReserved)).U32LE(5000000).U16LE(0).U16LE(0).Zeros(40);
    cases.push_back({"thousands of markers claimed", test::SimpleWma({test::AsfObject(g::kMarker, mk.Build())}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder mk;
    mk.Bytes(test::GuidBytes(g::kMarkerReserved)).U32LE(1).U16LE(0).U16LE(0);
    // The marker's fixed 30 bytes are complete and its name length is the fault. It counts
    // characters, so the length in bytes is twice 0x7FFFFFFF, more than a signed 32-bit number
    // holds.
    mk.U64LE(0).U64LE(0).U16LE(12).U32LE(0).U32LE(0).U32LE(0x7FFFFFFF).U16LE('a');
    cases.push_back({"marker name past its object", test::SimpleWma({test::AsfObject(g::kMarker, mk.Build())}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder ext;
    ext.Bytes(test::GuidBytes(g::kReserved1)).U16LE(6).U32LE(1000);
    cases.push_back({"extension data past its object",
                     test::SimpleWma({test::AsfObject(g::kHeaderExtension, ext.Build())}), AsfErrMalformed});
  }
  {
    test::ByteBuilder md;
    // The value length is so close to 2^32 that adding it to an offset in 32 bits would wrap
    // around and seem to fit.
    md.U16LE(1).U16LE(0).U16LE(0).U16LE(2).U16LE(0).U32LE(0xFFFFFFF0u).U16LE(0);
    cases.push_back({"metadata value past its object",
                     test::SimpleWma({test::AsfHeaderExtension({test::AsfObject(g::kMetadata, md.Build())})}),
                     AsfErrMalformed});
  }
  {
    test::ByteBuilder sp;
    sp.Bytes(test::GuidBytes(g::kAudioMedia)).Bytes(test::GuidBytes(g::kNoErrorCorrection)).U64LE(0);
    // The format data claims 5,000 bytes, of which 18 are there.
    sp.U32LE(5000).U32LE(0).U16LE(1).U32LE(0).Zeros(18);
    cases.push_back({"stream format past its object",
                     test::AsfFile({test::AsfFileProperties({}), test::AsfObject(g::kStreamProperties, sp.Build())},
                                   test::AsfDataObject(1, 32)),
                     AsfErrMalformed});
  }
  return cases;
}

TEST(AsfEditor, DamagedHeadersReportAnError) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.what);
    Opened o(c.file);
    EXPECT_EQ(o.result, 0);  // the file itself opened
    EXPECT_EQ(o.editor.GetErrorCode(), c.error);
    // A header without an audio stream is otherwise well formed, so the checks for nothing read
    // are made just for the other errors.
    if (c.error != AsfErrNoAudioStream) {
      EXPECT_EQ(o.editor.GetFrequency(), 0);
      EXPECT_EQ(o.editor.GetMarkerCount(), 0);
    }
    // Nothing is written into such a file.
    o.editor.PutTitle(u"new");
    // With a title and a marker pending the save has something to write, and it must still leave
    // the bytes alone and no second file in the directory.
    o.editor.AddMarker(u"m", 1);
    o.editor.Save(test::HostName(o.path));
    EXPECT_EQ(test::ReadBytes(o.path), c.file);
    EXPECT_EQ(o.dir.Entries(), std::vector<std::string>{"x.wma"});
  }
}

TEST(AsfEditor, ThousandsOfMarkersAndDescriptorsAreRead) {
  std::vector<test::AsfMarkerEntry> markers;
  // Markers stand one second apart from the preroll on, so number 3,000, with i at 2,999, is at
  // 2,999 s.
  for (int i = 0; i < 3000; ++i) markers.push_back({5000000 + std::uint64_t(i) * 10000000, u"m"});
  std::vector<AsfAttributeValue> descriptors;
  // The names run through 26 letters and then repeat, so duplicates are among the 3,000
  // descriptors and must not count as damage.
  for (int i = 0; i < 3000; ++i) descriptors.push_back(test::TextAttribute(u"X" + std::u16string(1, char16_t(u'a' + i % 26)), u"v"));
  Opened o(test::SimpleWma({test::AsfMarkerObject(markers), test::AsfExtendedContentDescription(descriptors)}));
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  EXPECT_EQ(o.editor.GetMarkerCount(), 3000);
  o.editor.SelectMarker(3000);
  EXPECT_EQ(o.editor.GetMarkerTime(), 2999);
}

TEST(AsfEditor, MarkersWithoutNames) {
  // Entries of 30 bytes with no description at all, as some writers make them.
  test::ByteBuilder mk;
  mk.Bytes(test::GuidBytes(g::kMarkerReserved)).U32LE(100).U16LE(0).U16LE(0);
  // The last field is the name length of 0. The 12 is the entry length, which covers the three
  // 32-bit fields after it and would also cover a name.
  for (int i = 0; i < 100; ++i) mk.U64LE(0).U64LE(5000000 + std::uint64_t(i) * 10000000).U16LE(12).U32LE(0).U32LE(0).U32LE(0);
  Opened o(test::SimpleWma({test::AsfObject(g::kMarker, mk.Build())}));
  EXPECT_EQ(o.editor.GetErrorCode(), 0);
  ASSERT_EQ(o.editor.GetMarkerCount(), 100);
  o.editor.SelectMarker(100);
  EXPECT_EQ(o.editor.GetMarkerTime(), 99);
  EXPECT_EQ(o.editor.GetMarkerName(), u"");
}

}  // namespace
}  // namespace audioinfo
