// Saving the ID3 tags of MPEG files: ID3v1 in place, ID3v2.3 in the old
// tag's space when it fits and through a replacement file when it does not.
#include "formats/mpeg/id3_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "formats/tags/id3v2_reader.h"
#include "mpeg_fixture.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

Bytes Audio(int frames = 100) { return Frames(FrameKind{}, frames); }

// The last n bytes; b must hold at least that many. With 128 it gives the whole ID3v1 tag.
Bytes Tail(const Bytes& b, std::size_t n) { return Bytes(b.end() - static_cast<std::ptrdiff_t>(n), b.end()); }

// Collects the identifiers of all ID3v2 tags found, in file order, so a second tag left behind
// would show up as extra entries.
std::vector<std::string> FrameIdsOf(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  MemoryByteSource source(bytes);
  Diagnostics quiet;
  std::vector<std::string> ids;
  for (const Id3v2Place& place : LocateId3v2Tags(source, quiet)) {
    if (std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, Id3v2Bodies::Fields, quiet)) {
      for (const audioinfo::Id3v2Frame& f : tag->frames) ids.push_back(f.id);
    }
  }
  return ids;
}

// Decodes the tag size from bytes 6 to 9 of the header, seven bits each with the highest first: 0,
// 0, 2, 1 gives 2 * 128 + 1 = 257. The ten header bytes are not part of that size.
std::uint32_t Size7(const Bytes& tag) {
  return (std::uint32_t{tag[6]} << 21) | (std::uint32_t{tag[7]} << 14) | (std::uint32_t{tag[8]} << 7) | tag[9];
}

// Write uses a new object that has not read the file. Fields the callback does not set therefore
// go to the writer with the object's initial values, which clears what the old tag held in them.
// Tests that need the file's values kept call ReadInto first.
class Id3Writing : public ::testing::Test {
 protected:
  std::string Make(const Bytes& bytes, const std::string& name = "song.mp3") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  // Sets the texts through the object and writes with the given tag version.
  void Write(const std::string& path, int tagVersion, const std::function<void(AudioInformation2&)>& set) {
    AudioInformation2 o;
    o.put_mp3TagInfoVersion(static_cast<std::int16_t>(tagVersion));
    set(o);
    // S_OK is expected even in the tests where the disk is full or the file is missing, so it is
    // no proof of a write; those tests look at the bytes.
    EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  }
  TempDir dir_;
};

TEST_F(Id3Writing, Id3v1ReplacesAppendsAndCuts) {
  Bytes audio = Audio();
  Bytes tagged = audio;
  // The fields go by position: title, artist, album, year, comment, track, genre, and a padding
  // character where one is given.
  Append(tagged, Id3v1Bytes({"Old", "", "", "", "", 0, 1}));
  std::string withTag = Make(tagged, "with.mp3");
  std::string without = Make(audio, "without.mp3");
  auto setTitle = [](AudioInformation2& o) { o.put_infoTitle(u"New title"); };
  Write(withTag, 1, setTitle);
  Write(without, 1, setTitle);
  for (const std::string& path : {withTag, without}) {
    Bytes now = ReadBytes(path);
    // One tag's length more in both cases: the old tag was replaced, not followed by a second one.
    ASSERT_EQ(now.size(), audio.size() + 128) << path;
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin())) << "audio untouched";
    // An old tag keeps the bytes of the fields that did not change (its empty year).
    Bytes expected = Id3v1Bytes({"New title", "", "", path == withTag ? "" : "0", "", 0, 12});
    // The new object has year 0 and genre 12. A new tag gets the year as "0", while an old tag's
    // empty year already reads as 0 and stays empty. Genre 12 replaces the old 1 because that
    // value did change.
    EXPECT_EQ(Tail(now, 128), expected);
  }
  // An empty request cuts the tag off; a file without one keeps its length.
  auto clear = [](AudioInformation2&) {};
  Write(withTag, 1, clear);
  // With no text, year or track set, the remaining genre 12 is not worth a tag, and all 128 bytes
  // go.
  EXPECT_EQ(ReadBytes(withTag), audio);
  std::string plain = Make(audio, "plain.mp3");
  Write(plain, 1, clear);
  EXPECT_EQ(ReadBytes(plain), audio);
}

TEST_F(Id3Writing, Id3v1FieldLimits) {
  std::string path = Make(Audio());
  Write(path, 1, [](AudioInformation2& o) {
    o.put_infoComments(std::u16string(40, u'c'));
    o.put_infoTrack(300);
    o.put_infoGenre(255);
    o.put_infoYear(12345);
    o.put_infoArtist(u"Caf\u00e9 \u20ac \u4e2d");
  });
  Bytes tag = Tail(ReadBytes(path), 128);
  // 28 and not 30 characters: with a track number the last two comment bytes hold a zero and the
  // track, as ID3v1.1 lays them out.
  EXPECT_EQ(std::string(tag.begin() + 97, tag.begin() + 125), std::string(28, 'c'));
  EXPECT_EQ(tag[125], 0);
  // The track is cut to its low byte: 300 - 256 = 44.
  EXPECT_EQ(tag[126], 44);
  // The genre goes by the remainder of 255, not 256: 255 gives 0, and below 300 gives 45 while -1
  // stays -1, stored as 0xFF.
  EXPECT_EQ(tag[127], 0);
  EXPECT_EQ(std::string(tag.begin() + 93, tag.begin() + 97), "1234");
  // The text is stored in Windows-1252, where the euro sign is 0x80. A character outside that set
  // becomes a question mark.
  EXPECT_EQ(std::string(tag.begin() + 33, tag.begin() + 41), "Caf\xE9 \x80 ?");
  struct Case {
    std::int16_t genre;
    std::uint8_t byte;
  } genres[] = {{17, 17}, {-1, 0xFF}, {12, 12}, {254, 254}, {300, 45}};
  for (const Case& c : genres) {
    std::string fresh = Make(Audio(), "fresh.mp3");
    Write(fresh, 1, [&](AudioInformation2& o) {
      // Without a text the case with genre 12 would write no tag, and the last byte would be
      // audio.
      o.put_infoTitle(u"x");
      o.put_infoGenre(c.genre);
    });
    EXPECT_EQ(ReadBytes(fresh).back(), c.byte) << c.genre;
  }
}

TEST_F(Id3Writing, Id3v1FieldsThatDidNotChangeKeepTheirBytes) {
  // Blank padding, a year "99 ", a 30-byte comment of ID3v1.0, genre byte 255.
  Bytes old = Id3v1Bytes({"Title", "Artist", "Album", "99", std::string(30, 'c'), 0, 255, ' '});
  Bytes file = Audio();
  Append(file, old);
  std::string path = Make(file);
  AudioInformation2 o;
  // Reading first lets the writer see that the artist alone differs. A new object would change the
  // other fields too.
  ReadInto(o, path);
  o.put_infoArtist(u"Band");
  o.put_DiagnosticsEnabled(true);
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  Bytes expected = old;
  // Built to borrow its artist field, bytes 33 to 62. That field is padded with zeros, while the
  // fields around it keep their blanks.
  const Bytes band = Id3v1Bytes({"", "Band"});
  std::copy_n(band.begin() + 33, 30, expected.begin() + 33);
  EXPECT_EQ(Tail(ReadBytes(path), 128), expected);
  EXPECT_TRUE(o.Findings().empty()) << "nothing was lost";
}

TEST_F(Id3Writing, Id3v1SaysWhatItCouldNotHold) {
  std::string path = Make(Audio());
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  o.put_infoTitle(u"Caf\u00e9 \u65e5\u672c\u8a9e");
  o.put_infoComposer(u"Someone");
  // Three kinds of loss: characters the code page lacks in the title, a composer for which ID3v1
  // has no field, and 40 characters for a 30-byte album.
  o.put_infoAlbum(std::u16string(40, u'a'));
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  std::vector<std::string> messages;
  for (const Finding& f : o.Findings()) {
    EXPECT_EQ(f.code, "id3v1-field-lost");
    messages.push_back(f.message);
  }
  // One finding for each field, so the three characters lost from the title count once. The order
  // is left open: said() looks through all the messages.
  ASSERT_EQ(messages.size(), 3u);
  auto said = [&](const std::string& word) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(word) != std::string::npos; });
  };
  EXPECT_TRUE(said("title"));
  EXPECT_TRUE(said("album"));
  EXPECT_TRUE(said("composer"));
  const Bytes now = ReadBytes(path);
  // Eight bytes from the start of the title field, just after "TAG": each of the three ideographs
  // has become one question mark.
  EXPECT_EQ(std::string(now.end() - 125, now.end() - 117), "Caf\xE9 ???");
}

TEST_F(Id3Writing, Id3v1LosesNoGenreTextThatNamesTheGenreNumber) {
  // `audioinfo write --set infoGenre=Rock` sets the number and its name.
  struct Case {
    std::int16_t genre;
    const char16_t* text;
    // The text is lost unless it is the name of the number beside it. "(17)" counts as lost
    // although it points to the same genre, since the comparison is with the name.
    bool lost;
  } cases[] = {{17, u"Rock", false}, {12, u"Other", false}, {12, u"Synthwave", true}, {17, u"Pop", true},
               {17, u"(17)", true}};
  for (const Case& c : cases) {
    std::string path = Make(Audio());
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    o.put_infoTitle(u"Title");  // genre 12 alone writes no tag
    o.put_infoGenre(c.genre);
    o.put_infoGenreS(c.text);
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(o.Findings().size(), c.lost ? 1u : 0u) << Narrow(std::u16string(c.text));
    // The number is stored in each case, also when the text beside it is reported as lost.
    EXPECT_EQ(ReadBytes(path).back(), c.genre);
  }
}

TEST_F(Id3Writing, Id3v1FailedWriteKeepsTheAudio) {
  Bytes audio = Audio();
  std::string path = Make(audio);
  // 50 bytes let the write of a 128-byte tag begin but not finish. On a file without a tag the
  // started part has to be taken off again.
  SetWriteLimitForTesting(50);
  Write(path, 1, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  // The limit stays in force until it is lifted, so it must go before the next file is made.
  SetWriteLimitForTesting(-1);
  EXPECT_EQ(ReadBytes(path), audio);

  Bytes tagged = audio;
  Append(tagged, Id3v1Bytes({"Old", "", "", "", "", 0, 1}));
  std::string path2 = Make(tagged, "tagged.mp3");
  SetWriteLimitForTesting(50);
  Write(path2, 1, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  SetWriteLimitForTesting(-1);
  Bytes now = ReadBytes(path2);
  ASSERT_EQ(now.size(), tagged.size());
  // The tag's own 128 bytes are left out of the check: an overwrite that stops halfway may have
  // changed them, but must not reach the audio or the length.
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin()));
}

TEST_F(Id3Writing, NewId3v2TagHoldsWhatIsSetAndRoomForMore) {
  Bytes audio = Audio();
  std::string path = Make(audio);
  // Nothing to write and no tag to update: the file stays as it is.
  Write(path, 2, [](AudioInformation2&) {});
  EXPECT_EQ(ReadBytes(path), audio);
  Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"Title"); });
  Bytes now = ReadBytes(path);
  Bytes frame = Id3v2TextFrame("TIT2", "Title");
  // Ten bytes of header, the one frame, and 1024 bytes of padding for later edits. Larger tags get
  // more, as the long comment below shows.
  const std::size_t tagSize = 10 + frame.size() + 1024;
  ASSERT_EQ(now.size(), audio.size() + tagSize);
  // Version 3, revision 0 and no flags.
  EXPECT_EQ(Bytes(now.begin(), now.begin() + 6), (Bytes{'I', 'D', '3', 3, 0, 0}));
  EXPECT_EQ(Bytes(now.begin() + 10, now.begin() + 10 + static_cast<std::ptrdiff_t>(frame.size())), frame);
  EXPECT_TRUE(std::all_of(now.begin() + 10 + static_cast<std::ptrdiff_t>(frame.size()),
                          now.begin() + static_cast<std::ptrdiff_t>(tagSize), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin() + static_cast<std::ptrdiff_t>(tagSize)));
}

TEST_F(Id3Writing, Id3v2RoundTripThroughTheObject) {
  std::string path = Make(Audio());
  Write(path, 2, [](AudioInformation2& o) {
    o.put_infoTitle(u"Title");
    o.put_infoArtist(u"Artist");
    o.put_infoAlbum(u"Album");
    o.put_infoYear(2003);
    o.put_infoTrack(7);
    o.put_infoComments(u"Comment");
    // Number and text disagree here on purpose. The text alone goes into the tag, so the read
    // further down derives 17 from "Rock" and the 5 is gone.
    o.put_infoGenre(5);
    o.put_infoGenreS(u"Rock");
    o.put_infoComposer(u"Composer");
    o.put_infoURL(u"http://x");
    o.put_infoEncodedBy(u"Enc");
    o.put_infoCopyright(u"(c)");
    o.put_infoOriginalArtist(u"Orig");
  });
  AudioInformation2 o;
  ReadInto(o, path, {false, 2});
  EXPECT_EQ(Narrow(o.infoTitle()), "Title");
  EXPECT_EQ(Narrow(o.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  EXPECT_EQ(o.infoYear(), 2003);
  EXPECT_EQ(o.infoTrack(), 7);
  EXPECT_EQ(Narrow(o.infoComments()), "Comment");
  EXPECT_EQ(Narrow(o.infoGenreS()), "Rock");
  EXPECT_EQ(o.infoGenre(), 17) << "the genre number is not written, only the text";
  EXPECT_EQ(Narrow(o.infoComposer()), "Composer");
  EXPECT_EQ(Narrow(o.infoURL()), "http://x");
  EXPECT_EQ(Narrow(o.infoEncodedBy()), "Enc");
  EXPECT_EQ(Narrow(o.infoCopyright()), "(c)");
  EXPECT_EQ(Narrow(o.infoOriginalArtist()), "Orig");
  EXPECT_EQ(o.Frequency(), 44100);
  // The tag in front must not count as audio: 100 frames of 1152 samples, as before.
  EXPECT_EQ(o.Samples(), 100 * 1152);
  // A year and track below 1, and empty texts, write no frame.
  Write(path, 2, [](AudioInformation2& p) {
    // This object is new, so the artist, album and other texts of the first write are empty in it.
    // Their frames have to be removed from the tag, not kept as unknown ones.
    p.put_infoTitle(u"Only");
    p.put_infoYear(-3);
    p.put_infoTrack(-1);
  });
  AudioInformation2 back;
  ReadInto(back, path, {false, 2});
  EXPECT_EQ(Narrow(back.infoTitle()), "Only");
  EXPECT_EQ(back.infoYear(), 0);
  EXPECT_EQ(Narrow(back.infoArtist()), "");
  EXPECT_EQ(FrameIdsOf(path), std::vector<std::string>{"TIT2"});
}

TEST_F(Id3Writing, LongCommentKeepsSevenBitSizeDigits) {
  std::string path = Make(Audio());
  std::u16string comment(20000, u'k');
  Write(path, 2, [&](AudioInformation2& o) { o.put_infoComments(comment); });
  Bytes now = ReadBytes(path);
  // A set top bit would break the seven-bit digits and could look like the start of an MPEG frame
  // to a player.
  for (int i = 6; i < 10; ++i) EXPECT_LT(now[static_cast<std::size_t>(i)], 0x80);
  // Frame header 10, then 5 bytes before the text: encoding 1, language 3, and the zero that ends
  // the empty description.
  const std::uint32_t frames = 10 + 5 + 20000;
  // Above a certain size the padding is a tenth of the frames: 20015 + 2001 = 22016. The size
  // bytes are then 0, 1, 44, 0, since 16384 + 44 * 128 = 22016.
  EXPECT_EQ(Size7(now), frames + frames / 10);
  AudioInformation2 back;
  ReadInto(back, path, {false, 2});
  EXPECT_EQ(back.infoComments(), AutomationString(comment));
}

TEST_F(Id3Writing, OldTagOfAnyVersionIsRewrittenAndItsFramesKept) {
  Bytes audio = Audio();
  Bytes picture = Bytes(1000, 0xAB);
  struct Case {
    int version;
    Bytes frames;
  } cases[] = {
      {3, [&] { Bytes f = Id3v2TextFrame("TIT2", "Old title"); Append(f, Id3v23Frame("APIC", picture)); return f; }()},
      {4, [&] { Bytes f = Id3v24Frame("TIT2", EncodedText(3, {u"Old title"})); Append(f, Id3v24Frame("APIC", picture)); return f; }()},
      {2, [&] { Bytes f = Id3v22Frame("TT2", EncodedText(0, {u"Old title"})); Append(f, Id3v22Frame("CNT", Bytes{0, 0, 0, 9})); return f; }()},
  };
  for (const Case& c : cases) {
    // Without padding the tag may have to grow, so its end is checked in the padded round alone;
    // there even the conversion from ID3v2.2, with its longer frame headers, must fit.
    for (int padding : {0, 2000}) {
      Bytes file = Id3v2TagBytes(c.frames, padding, c.version);
      // Taken before the audio is added, so it is the whole tag with header and padding.
      const std::size_t oldSize = file.size();
      Append(file, audio);
      std::string path = Make(file, "v" + std::to_string(c.version) + ".mp3");
      // The object has not read the file, so the picture and the counter can reach the new tag
      // only through the writer's own reading of the old one.
      Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"New"); });
      Bytes now = ReadBytes(path);
      MemoryByteSource source(now);
      Diagnostics quiet;
      std::vector<Id3v2Place> places = LocateId3v2Tags(source, quiet);
      ASSERT_EQ(places.size(), 1u) << "never two tags, version " << c.version;
      EXPECT_EQ(places[0].header.majorVersion, c.version == 4 ? 4 : 3) << "ID3v2.4 stays, ID3v2.2 becomes 2.3";
      const auto tagEnd = static_cast<std::ptrdiff_t>(EndOfId3v2Tags(places));
      // The audio must start right where the tag ends, with no byte lost or left over between
      // them.
      EXPECT_EQ(Bytes(now.begin() + tagEnd, now.end()), audio);
      if (padding > 0) {
        EXPECT_EQ(static_cast<std::size_t>(tagEnd), oldSize) << "written in the old tag's space";
      }
      std::vector<std::string> ids = FrameIdsOf(path);
      // The ID3v2.2 counter CNT gets its four-letter name, and the order of the frames stays.
      EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", c.version == 2 ? "PCNT" : "APIC"})) << c.version;
      AudioInformation2 back;
      ReadInto(back, path, {false, 2});
      EXPECT_EQ(Narrow(back.infoTitle()), "New");
    }
  }
}

TEST_F(Id3Writing, TagThatFitsIsWrittenInPlace) {
  Bytes frames = Id3v2TextFrame("TIT2", "Old title");
  Append(frames, Id3v23Frame("APIC", Bytes(3000, 0xAB)));
  Bytes file = Id3v2TagBytes(frames, 500);
  const std::size_t tagSize = file.size();
  Append(file, Audio(300));
  Append(file, Id3v1Bytes({"Old title"}));
  std::string path = Make(file);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  AudioInformation2 o;
  ReadInto(o, path, {true, 2});
  o.put_infoTitle(u"New title, longer");
  // Set after reading the ID3v2 tag, so that the save updates both tags of the file; with a fixed
  // version one of them would keep the old title.
  o.put_mp3TagVersionAuto(true);
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A replacement file would be another inode, so an equal number shows that the bytes were
  // written into the file itself.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a copy";
  Bytes now = ReadBytes(path);
  ASSERT_EQ(now.size(), file.size());
  // The compared range runs from the end of the ID3v2 tag to the start of the ID3v1 tag.
  EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(tagSize), file.end() - 128,
                         now.begin() + static_cast<std::ptrdiff_t>(tagSize)))
      << "only the tags' bytes changed";
  AudioInformation2 v1, v2;
  ReadInto(v1, path, {true, 1});
  ReadInto(v2, path, {true, 2});
  EXPECT_EQ(Narrow(v1.infoTitle()), "New title, longer");
  EXPECT_EQ(Narrow(v2.infoTitle()), "New title, longer");
}

TEST_F(Id3Writing, AChangeThatMovesMostOfTheFileWritesANewFileAndOneThatDoesNotStaysInPlace) {
  // A large picture after the title: a title of another length moves it,
  // which in place would write it twice (journal and file).
  Bytes picture(200000);
  // Neighbouring bytes differ, so a shifted picture really differs from the old bytes at the same
  // offsets. With one repeated value a shift would change almost nothing.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 251);
  Bytes frames = Id3v2TextFrame("TIT2", "Old title");
  Append(frames, Id3v23Frame("APIC", picture));
  Bytes file = Id3v2TagBytes(frames, 500);
  const std::size_t tagSize = file.size();
  Append(file, Audio(20));
  std::string path = Make(file);
  struct Step {
    const char* title;
    bool newFile;
  };
  // The steps build on each other. The first title has 31 characters against 9 and pushes the
  // picture 22 bytes on; the second has 31 again, so the picture stays where the first step put
  // it.
  for (const Step& step : {Step{"A much longer title than before", true}, Step{"A much longer title than befor!", false}}) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    AudioInformation2 o;
    ReadInto(o, path, {true, 2});
    o.put_infoTitle(U16(step.title));
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino != before.st_ino, step.newFile) << step.title;
    Bytes now = ReadBytes(path);
    ASSERT_EQ(now.size(), file.size()) << "the tag keeps its room";
    EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(tagSize), file.end(),
                           now.begin() + static_cast<std::ptrdiff_t>(tagSize)));
    AudioInformation2 v2;
    ReadInto(v2, path, {true, 2});
    EXPECT_EQ(Narrow(v2.infoTitle()), step.title);
    // Neither a journal nor a temporary file may remain, whichever way the step was written.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.mp3"});
  }
}

TEST_F(Id3Writing, InPlaceAndRewrittenTagsReadAlike) {
  Bytes frames = Id3v24Frame("TIT2", EncodedText(3, {u"Old"}));
  Append(frames, Id3v24Frame("APIC", Bytes{0, 'i', 0, 3, 0, 1, 2, 3}));
  Append(frames, Id3v24Frame("TRCK", EncodedText(0, {u"2/9"})));
  // Index 0 holds the tag made without padding, index 1 the one with 4000 bytes of it.
  std::vector<Bytes> tagFrames[2];
  std::vector<std::string> tagIds[2];
  // The new title needs 12 bytes in UTF-8 against 3 for the old one, so without padding it can't
  // fit and the file is rewritten; with padding it is written in place.
  for (int padding : {0, 4000}) {
    Bytes file = Id3v2TagBytes(frames, padding, 4);
    Append(file, Audio());
    std::string path = Make(file, "alike.mp3");
    Write(path, 2, [](AudioInformation2& o) {
      o.put_infoTitle(u"New \u00e9\u00e8 \u65e5");
      o.put_infoTrack(3);
    });
    Bytes now = ReadBytes(path);
    MemoryByteSource source(now);
    Diagnostics quiet;
    std::vector<Id3v2Place> places = LocateId3v2Tags(source, quiet);
    ASSERT_EQ(places.size(), 1u);
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, places[0], Id3v2Bodies::All, quiet);
    ASSERT_TRUE(tag);
    const int i = padding == 0 ? 0 : 1;
    for (const audioinfo::Id3v2Frame& f : tag->frames) {
      tagIds[i].push_back(f.id);
      tagFrames[i].push_back(f.body);
    }
  }
  EXPECT_EQ(tagIds[0], tagIds[1]);
  // Bodies are compared as bytes and in order, which covers the picture and the track total as
  // well. The tags' sizes are not compared.
  EXPECT_EQ(tagFrames[0], tagFrames[1]);
}

TEST_F(Id3Writing, GrownTagGetsRoomForTheNextEdit) {
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "x"), 0);
  Append(file, Audio());
  std::string path = Make(file);
  // "A longer title" can't fit a tag without padding, so this write makes the new file and gives
  // it the room the next one uses.
  Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"A longer title"); });
  struct stat first {};
  ASSERT_EQ(::stat(path.c_str(), &first), 0);
  // The title is set again because Write starts with a new object; left out, it would be cleared.
  Write(path, 2, [](AudioInformation2& o) {
    o.put_infoTitle(u"An even longer title");
    o.put_infoArtist(u"Someone");
  });
  struct stat second {};
  ASSERT_EQ(::stat(path.c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino) << "the second edit fits the padding";
  EXPECT_EQ(second.st_size, first.st_size);
}

TEST_F(Id3Writing, AutomaticChoiceUpdatesTheTagsTheFileHas) {
  Bytes audio = Audio();
  Bytes v1 = Id3v1Bytes({"One"});
  Bytes v2 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Two"), 100);
  struct Case {
    const char* what;
    Bytes file;
    // Which tags the file must have after the save. A file with neither gets an ID3v2 tag and no
    // ID3v1 tag.
    bool v1, v2;
  } cases[] = {
      {"only ID3v1", [&] { Bytes f = audio; Append(f, v1); return f; }(), true, false},
      {"only ID3v2", [&] { Bytes f = v2; Append(f, audio); return f; }(), false, true},
      {"both", [&] { Bytes f = v2; Append(f, audio); Append(f, v1); return f; }(), true, true},
      {"neither", audio, false, true},
  };
  for (const Case& c : cases) {
    std::string path = Make(c.file, "auto.mp3");
    AudioInformation2 o;
    o.put_mp3TagVersionAuto(true);
    o.put_infoTitle(u"Set");
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    Bytes now = ReadBytes(path);
    const bool hasV1 = now.size() >= 128 && std::equal(now.end() - 128, now.end() - 125, "TAG");
    const bool hasV2 = std::equal(now.begin(), now.begin() + 3, "ID3");
    EXPECT_EQ(hasV1, c.v1) << c.what;
    EXPECT_EQ(hasV2, c.v2) << c.what;
    for (int version : {1, 2}) {
      // Reads back just the tags that should be there; each of them must have the new title, so in
      // the case with both neither may be left behind.
      if ((version == 1 && !c.v1) || (version == 2 && !c.v2)) continue;
      AudioInformation2 back;
      ReadInto(back, path, {true, version});
      EXPECT_EQ(Narrow(back.infoTitle()), "Set") << c.what << " " << version;
    }
  }
}

TEST_F(Id3Writing, AutomaticChoiceGivesTheId3v1TagOnlyWhatChanged) {
  // The object reads the ID3v2 tag; the ID3v1 tag keeps its own comment.
  Bytes frames = Id3v23Frame("TIT2", EncodedText(1, {u"Long title that ID3v1 can not hold whole"}));
  // The ID3v2 tag has no year, track or artist, while the ID3v1 tag below has all three. The
  // writer must not take the object's empty values for a change to them.
  Append(frames, Id3v23Frame("COMM", EncodedComment(0, "eng", u"", u"v2 comment")));
  Bytes file = Id3v2TagBytes(frames, 200);
  Append(file, Audio());
  const Bytes v1 = Id3v1Bytes({"Long title that ID3v1 can not", "Artist", "", "1999", "v1 comment", 2, 17});
  Append(file, v1);
  std::string path = Make(file);
  AudioInformation2 o;
  o.put_mp3TagVersionAuto(true);
  o.put_DiagnosticsEnabled(true);
  ReadInto(o, path, {true});
  // The rest depends on this: the object holds the ID3v2 comment, which differs from the one in
  // the ID3v1 tag.
  ASSERT_EQ(Narrow(o.infoComments()), "v2 comment");
  o.put_infoArtist(u"Band");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  Bytes expected = v1;
  const Bytes band = Id3v1Bytes({"", "Band"});
  std::copy_n(band.begin() + 33, 30, expected.begin() + 33);
  EXPECT_EQ(Tail(ReadBytes(path), 128), expected);
  // The title does not fit ID3v1 whole, but it was not changed, so its loss is not reported again.
  EXPECT_TRUE(o.Findings().empty());
  AudioInformation2 back;
  ReadInto(back, path, {true, 2});
  EXPECT_EQ(Narrow(back.infoArtist()), "Band");
  EXPECT_EQ(Narrow(back.infoComments()), "v2 comment");
}

TEST_F(Id3Writing, FilesWithoutMpegAudioOrTagsAreNotWritten) {
  // The third content begins like an MPEG frame, with eleven set bits, but its layer bits are 00,
  // which MPEG audio does not use and AAC in ADTS frames does.
  const Bytes contents[] = {TextBytes("just some text, no audio at all\n"), Bytes(5000, 0),
                            [] { Bytes aac = {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}; aac.resize(4000, 0x21); return aac; }()};
  for (const Bytes& content : contents) {
    std::string path = Make(content, "not-audio.mp3");
    for (bool automatic : {false, true}) {
      AudioInformation2 o;
      o.put_mp3TagVersionAuto(automatic);
      o.put_mp3TagInfoVersion(2);
      o.put_DiagnosticsEnabled(true);
      o.put_infoTitle(u"x");
      // A refused write still returns S_OK here; the caller learns of it from the findings.
      EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
      EXPECT_EQ(ReadBytes(path), content);
      // Asserted, since back() on an empty list is undefined.
      ASSERT_FALSE(o.Findings().empty());
      EXPECT_EQ(o.Findings().back().code, "write-refused");
      EXPECT_NE(o.Findings().back().message.find("no MPEG audio in this file"), std::string::npos);
    }
  }
}

TEST_F(Id3Writing, FilesOfOtherFormatsThatHoldMpegFramesAreNotWritten) {
  using namespace std::literals;
  // ffmpeg's WAV of MP3 data and its MP4 of MP3, named .mp3: an ID3 tag in
  // front of either would leave a file no WAV or MP4 reader opens.
  Bytes wave = TextBytes("RIFF\x10\x27\0\0WAVEfmt \x1e\0\0\0\x55\0\2\0"sv);
  // The format chunk says 0x1e = 30 bytes and its content starts at offset 20, so it ends at 50,
  // where the data chunk has to begin.
  wave.resize(50, 0);
  Append(wave, TextBytes("data"));
  // The length of the data, low byte first: 0x2710 = 10000.
  Append(wave, Bytes{0x10, 0x27, 0, 0});
  Append(wave, Audio());
  // The first box is 0x18 = 24 bytes long: these four, then "ftyp", the brand, a version and two
  // more brands of four bytes each.
  Bytes mp4 = {0, 0, 0, 0x18};
  Append(mp4, TextBytes("ftypisom\0\0\2\0isommp41\0\0\x28\x30mdat"sv));
  Append(mp4, Audio());
  for (const Bytes& content : {wave, mp4}) {
    std::string path = Make(content, "other.mp3");
    // 0 stands for the automatic choice in this loop; the object itself is given version 1 then.
    for (int version : {1, 2, 0}) {
      AudioInformation2 o;
      o.put_mp3TagVersionAuto(version == 0);
      o.put_mp3TagInfoVersion(static_cast<std::int16_t>(version == 0 ? 1 : version));
      o.put_DiagnosticsEnabled(true);
      o.put_infoTitle(u"x");
      EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
      EXPECT_EQ(ReadBytes(path), content) << version;
      ASSERT_FALSE(o.Findings().empty());
      EXPECT_EQ(o.Findings().back().code, "write-refused");
      // The reason differs from the one for files without audio: there are MPEG frames in these,
      // and the container around them decides.
      EXPECT_NE(o.Findings().back().message.find("another format"), std::string::npos);
    }
  }
}

TEST_F(Id3Writing, UnreadableTagIsNotReplaced) {
  Bytes file = Id3v2TagBytes(Id3v22Frame("TT2", EncodedText(0, {u"x"})), 10, 2, 0x40);
  Append(file, Audio());
  std::string path = Make(file);
  AudioInformation2 o;
  o.put_mp3TagInfoVersion(2);
  o.put_DiagnosticsEnabled(true);
  o.put_infoTitle(u"x");
  // The result code is not checked. What counts is that the file is unchanged, with no second tag
  // put before the one that could not be read.
  o.SetAudioInformation(HostName(path));
  EXPECT_EQ(ReadBytes(path), file);
  ASSERT_FALSE(o.Findings().empty());
  EXPECT_EQ(o.Findings().back().code, "write-refused");
}

TEST_F(Id3Writing, SecondSaveChangesNothing) {
  for (int version : {1, 2}) {
    Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "x"), 50);
    Append(file, Audio());
    Append(file, Id3v1Bytes({"y", "", "", "", "", 0, 2}));
    std::string path = Make(file, "twice" + std::to_string(version) + ".mp3");
    // The file has both tags, and each round writes the one its version names with these values.
    auto set = [](AudioInformation2& o) {
      o.put_infoTitle(u"Twice");
      o.put_infoYear(1999);
      o.put_infoGenreS(u"Pop");
    };
    Write(path, version, set);
    Bytes first = ReadBytes(path);
    // Read it back, write the object's own values again.
    AudioInformation2 o;
    ReadInto(o, path, {false, version});
    EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    // Equal bytes mean that padding does not grow from save to save and that no value changes form
    // between writing and reading.
    EXPECT_EQ(ReadBytes(path), first) << "tag version " << version;
  }
}

TEST_F(Id3Writing, UsersTildeFileIsNeverTouchedAndNoTemporaryIsLeft) {
  std::string path = Make(Audio());
  Bytes mine = TextBytes("a user's own backup");
  // A backup under this name is common, so the writer must not use it for its own temporary file.
  WriteBytes(path + "~", mine);
  ::chmod(path.c_str(), 0640);
  // The file has no tag and so no room for one, which forces the way through a replacement file;
  // an in-place write would prove nothing about temporaries or permissions.
  Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  EXPECT_EQ(ReadBytes(path + "~"), mine);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"song.mp3", "song.mp3~"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type. A new file would get its bits from the process defaults, so 0640
  // has to be carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the original's permission bits";
}

TEST_F(Id3Writing, Id3v2DiskFullAtEveryStageLeavesTheOriginal) {
  // No padding: the new title does not fit, and the file is copied.
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Keep"), 0);
  Append(file, Audio(300));
  std::string path = Make(file);
  auto size = static_cast<std::int64_t>(file.size());
  // The limits stop the copy at different stages, from before the first byte to near the end. Even
  // size + 900 is too little, because the new tag's padding makes the copy larger than the
  // original by more than that.
  for (std::int64_t limit : std::initializer_list<std::int64_t>{0, 10, 500, 1114, 1115, 2000, 60000, size + 900}) {
    SetWriteLimitForTesting(limit);
    Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"Lost again"); });
    // Lifted within each round, so the next one starts from a limit of its own.
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(ReadBytes(path), file) << "limit " << limit;
    // The unfinished copy must be gone too, not just kept away from the original's name.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.mp3"}) << "limit " << limit;
  }
}

TEST_F(Id3Writing, MissingFileGetsNothing) {
  std::string path = dir_.File("missing.mp3");
  // Both versions are tried because ID3v1 is written into the file itself and ID3v2 may go through
  // a new one; neither may create the missing file.
  for (int version : {1, 2}) {
    Write(path, version, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(dir_.Entries().empty());
  }
}

}  // namespace
}  // namespace audioinfo::test
