// MP4 files built box by box: what a read gives, where a save puts the new
// items (in place, at the end, into the free space after the moov, or in a
// new file whose offsets moved), what a save keeps, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

#include "audioinfo/audio_information.h"
#include "formats/mp4/mp4_file.h"
#include "formats/mp4/mp4_save_plan.h"
#include "platform/file.h"
#include "platform/bytes.h"
#include "platform/byte_source.h"
#include "support/mp4_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

const std::string kCopy = "\xA9";

Mp4Layout Tagged() {
  Mp4Layout l;
  l.items = {Mp4TextItem(kCopy + "nam", "Title"), Mp4TextItem(kCopy + "ART", "Artist"),
             Mp4TrackItem(3, 12), Mp4TextItem(kCopy + "day", "1999-05-01"),
             Mp4CoverItem(Bytes(300, 0xCC)),
             Mp4FreeformItem("com.apple.iTunes", "MusicBrainz Track Id", "abc-123"),
             Mp4TextItem("aART", "Album Artist")};
  return l;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The chunk offset in the file's one stco, and the bytes it points at.
std::uint32_t ChunkOffset(const Bytes& file) {
  static const std::string kStco = "stco";
  auto at = std::search(file.begin(), file.end(), kStco.begin(), kStco.end()) - file.begin();
  const std::uint8_t* p = file.data() + at + 12;
  return static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

class Mp4FileTest : public ::testing::Test {
 protected:
  std::string Write(const Bytes& bytes, const std::string& name = "song.m4a") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  void Read(const std::string& path) { ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK); }
  HRESULT Save(const std::string& path) { return object_.SaveAudioInformation(HostName(path)); }

  TempDir dir_;
  AudioInformation2 object_;
};

TEST_F(Mp4FileTest, ReadsTheTrackAndTheItems) {
  Mp4Layout l = Tagged();
  l.neroChapters = {{0, "One"}, {1.5, "Zwei \xC3\xBC"}};
  auto path = Write(BuildMp4(l));
  Read(path);
  EXPECT_EQ(object_.Type(), FileTypeMp4);
  EXPECT_EQ(object_.Frequency(), 44100);
  EXPECT_EQ(object_.Channels(), 2);
  EXPECT_EQ(object_.Samples(), 102400);
  EXPECT_EQ(object_.Duration(), 2322);
  EXPECT_EQ(object_.Bitrate(), 200 * 8 * 44100 / 1024);
  EXPECT_EQ(object_.infoTitle(), u"Title");
  EXPECT_EQ(object_.infoArtist(), u"Artist");
  EXPECT_EQ(object_.infoTrack(), 3);
  EXPECT_EQ(object_.infoYear(), 1999);
  EXPECT_EQ(object_.infoURL(), u"");
  EXPECT_NE(object_.FormatString()->find(u"AAC LC"), std::u16string::npos);
  ASSERT_EQ(object_.cueCount(), 2);
  object_.put_cueNum(2);
  EXPECT_EQ(object_.cuePosition(), 66150);
  EXPECT_EQ(object_.cueLabel(), u"Zwei \u00FC");
}

TEST_F(Mp4FileTest, ReadsAlacFromItsCookie) {
  Mp4Layout l;
  l.alac = true;
  l.rate = 48000;
  l.channels = 1;
  Read(Write(BuildMp4(l)));
  EXPECT_EQ(object_.Frequency(), 48000);
  EXPECT_EQ(object_.Channels(), 1);
  EXPECT_EQ(object_.BitsPerSample(), 16);
  EXPECT_EQ(object_.Samples(), 409600);
}

TEST_F(Mp4FileTest, ASaveThatChangesNothingWritesNothing) {
  auto path = Write(BuildMp4(Tagged()));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  Bytes old = ReadBytes(path);
  Read(path);
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_EQ(ReadBytes(path), old);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

struct PlaceCase {
  const char* name;
  bool moovFirst;
  std::uint32_t freeInMeta;
  std::uint32_t freeAfterMoov;
  bool sizeKept;     // the file keeps its length
  bool offsetMoves;  // the chunk offset moves
  bool largeMdat = false;  // the mdat's header with a 64-bit size
  bool moovToEnd = false;  // the moov's size 0, "to the end of the file"
  bool copyTooLarge = false;  // more bytes after the moov than a save copies: the new moov goes to the end
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Mp4SavePlaces : public Mp4FileTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Mp4SavePlaces, TheNewItemsGoWhereTheyFitAndTheAudioStays) {
  const PlaceCase& c = GetParam();
  Mp4Layout l = Tagged();
  l.moovFirst = c.moovFirst;
  l.freeInMeta = c.freeInMeta;
  l.freeAfterMoov = c.freeAfterMoov;
  l.largeMdat = c.largeMdat;
  l.moovToEnd = c.moovToEnd;
  Bytes old = BuildMp4(l);
  auto path = Write(old);
  Read(path);
  object_.put_infoTitle(U16("A much longer title \xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9"));
  object_.put_infoComments(U16("Comment"));
  std::optional<ScopedMp4CopyLimitForTesting> limit;
  if (c.copyTooLarge) limit.emplace(0);
  ASSERT_EQ(Save(path), S_OK);
  Bytes now = ReadBytes(path);
  if (c.copyTooLarge) {
    // The old moov is a free box of its size; the new one ends the file.
    const std::string moov = "moov";
    const auto at = std::search(old.begin(), old.end(), moov.begin(), moov.end()) - old.begin();
    EXPECT_EQ(std::string(now.begin() + at, now.begin() + at + 4), "free");
    const auto last = std::search(now.begin(), now.end(), moov.begin(), moov.end()) - now.begin();
    EXPECT_EQ(LoadBe32(now.data() + last - 4), now.size() - static_cast<std::size_t>(last - 4));
  }
  EXPECT_EQ(now.size() == old.size(), c.sizeKept);
  EXPECT_EQ(ChunkOffset(now) != ChunkOffset(old), c.offsetMoves);
  // The audio is where the chunk offset says, byte for byte.
  const std::size_t audioBytes = 100 * 200;
  EXPECT_TRUE(std::equal(old.begin() + ChunkOffset(old), old.begin() + ChunkOffset(old) + audioBytes,
                         now.begin() + ChunkOffset(now)));
  // Items the object does not manage keep their bytes.
  EXPECT_TRUE(Contains(now, Mp4CoverItem(Bytes(300, 0xCC))));
  EXPECT_TRUE(Contains(now, Mp4FreeformItem("com.apple.iTunes", "MusicBrainz Track Id", "abc-123")));
  EXPECT_TRUE(Contains(now, Mp4TextItem("aART", "Album Artist")));
  EXPECT_TRUE(Contains(now, Mp4TextItem(kCopy + "day", "1999-05-01")));
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.infoTitle(), U16("A much longer title \xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9"));
  EXPECT_EQ(again.infoComments(), u"Comment");
  EXPECT_EQ(again.infoArtist(), u"Artist");
  EXPECT_EQ(again.Samples(), 102400);
  // A second save of the same values changes nothing.
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), now);
}

const PlaceCase kPlaces[] = {
    {"FreeInMeta", true, 200, 0, true, false},
    {"FreeAfterMoov", true, 0, 4000, true, false},
    {"MoovAtTheEnd", false, 0, 0, false, false},
    {"MoovFirstWithoutRoom", true, 0, 0, false, true},
    {"LargeMdatMoovFirst", true, 0, 0, false, true, true},
    {"LargeMdatMoovLast", false, 0, 0, false, false, true},
    {"MoovSizeToTheEnd", false, 0, 0, false, false, false, true},
    {"MoovFirstWithoutRoomGoesToTheEnd", true, 0, 0, false, false, false, false, true},
    {"LargeMdatMoovFirstGoesToTheEnd", true, 0, 0, false, false, true, false, true},
};
INSTANTIATE_TEST_SUITE_P(Places, Mp4SavePlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& place) { return std::string(place.param.name); });

TEST_F(Mp4FileTest, ATrackChangeKeepsTheTotal) {
  auto path = Write(BuildMp4(Tagged()));
  Read(path);
  object_.put_infoTrack(7);
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_TRUE(Contains(ReadBytes(path), Mp4TrackItem(7, 12)));
}

TEST_F(Mp4FileTest, AFileWithoutItemsGetsThemAndAnEmptyFieldRemovesItsItem) {
  Mp4Layout l;
  l.withIlst = false;
  auto path = Write(BuildMp4(l));
  Read(path);
  object_.put_infoAlbum(U16("Album"));
  object_.put_infoURL(U16("http://example.org/"));
  ASSERT_EQ(Save(path), S_OK);
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.infoAlbum(), u"Album");
  EXPECT_EQ(again.infoURL(), u"http://example.org/");
  again.put_infoAlbum(U16(""));
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_FALSE(Contains(ReadBytes(path), Mp4TextItem(kCopy + "alb", "Album")));
}

// An item whose size 0 ran to the end of the ilst gets its size, so that a
// new item after it is not taken into it.
TEST_F(Mp4FileTest, AnItemOfSizeZeroStaysItself) {
  Mp4Layout l = Tagged();
  Bytes last = Mp4TextItem("aART", "Album Artist");
  l.items.back() = last;
  Bytes bytes = BuildMp4(l);
  auto at = std::search(bytes.begin(), bytes.end(), last.begin(), last.end()) - bytes.begin();
  std::fill(bytes.begin() + at, bytes.begin() + at + 4, 0);
  auto path = Write(bytes);
  Read(path);
  object_.put_infoURL(U16("http://example.org/"));
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_TRUE(Contains(ReadBytes(path), last));
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.infoURL(), u"http://example.org/");
}

// Cut copies and boxes whose sizes lie: a clear reason, and no save.
TEST_F(Mp4FileTest, DamagedFilesAreRefusedAndNeverWritten) {
  Bytes whole = BuildMp4(Tagged());
  std::vector<Bytes> damaged;
  for (std::size_t cut : {std::size_t{7}, std::size_t{30}, std::size_t{100}, whole.size() - 5000, whole.size() - 1}) {
    damaged.emplace_back(whole.begin(), whole.begin() + static_cast<long>(cut));
  }
  Bytes lying = whole;
  lying[28 + 3] = 0xF0;  // the moov claims more than the file holds
  damaged.push_back(lying);
  for (const Bytes& bytes : damaged) {
    auto path = Write(bytes);
    AudioInformation2 object;
    object.GetAudioInformation(HostName(path));
    EXPECT_NE(object.Type(), FileTypeMp4) << bytes.size();
    object.put_infoTitle(U16("X"));
    EXPECT_NE(object.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

TEST_F(Mp4FileTest, SizesAreCheckedAgainstTheirParents) {
  Bytes whole = BuildMp4(Tagged());
  // A child of the moov that claims more than the moov holds.
  static const std::string kTrak = "trak";
  auto at = std::search(whole.begin(), whole.end(), kTrak.begin(), kTrak.end()) - whole.begin() - 4;
  whole[static_cast<std::size_t>(at)] = 0x7F;
  MemoryByteSource source(whole);
  std::string error;
  EXPECT_FALSE(OpenMp4File(source, error));
  EXPECT_NE(error.find("trak"), std::string::npos) << error;
}

// Chapters written back from the cue list as Nero's chpl list.
struct ChapterCase {
  const char* name;
  std::vector<std::pair<double, std::string>> before;  // chpl in the file, (seconds, title)
  bool withUdta;
  std::vector<std::pair<std::uint32_t, std::string>> cues;  // (sample frame, label)
};
void PrintTo(const ChapterCase& c, std::ostream* os) { *os << c.name; }

class Mp4ChapterSaves : public Mp4FileTest, public ::testing::WithParamInterface<ChapterCase> {};

TEST_P(Mp4ChapterSaves, TheCueListBecomesTheChpl) {
  const ChapterCase& c = GetParam();
  Mp4Layout l = Tagged();
  l.neroChapters = c.before;
  l.withIlst = c.withUdta;
  if (!c.withUdta) l.items.clear();
  Bytes old = BuildMp4(l);
  auto path = Write(old);
  Read(path);
  while (object_.cueCount() > 0) {
    object_.put_cueNum(1);
    object_.DeleteCue();
  }
  for (const auto& [frame, label] : c.cues) object_.InsertCue(static_cast<std::int32_t>(frame), 0, U16(label));
  object_.put_DiagnosticsEnabled(true);
  ASSERT_EQ(Save(path), S_OK);
  for (const Finding& f : object_.Findings()) EXPECT_NE(f.code, "mp4-cues-not-written") << f.message;
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  const auto& read = again.Cues();
  ASSERT_EQ(read.size(), c.cues.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].position, c.cues[i].first);
    EXPECT_EQ(read[i].label, U16(c.cues[i].second));
  }
  EXPECT_EQ(again.infoTitle(), c.withUdta ? std::optional<std::u16string>(u"Title") : again.infoTitle());
  EXPECT_EQ(again.Samples(), 102400);
  const Bytes now = ReadBytes(path);
  const std::string chpl = "chpl";
  EXPECT_EQ(std::search(now.begin(), now.end(), chpl.begin(), chpl.end()) != now.end(), !c.cues.empty());
  // The audio is where the chunk offset says, byte for byte.
  EXPECT_TRUE(std::equal(old.begin() + ChunkOffset(old), old.begin() + ChunkOffset(old) + 100 * 200,
                         now.begin() + ChunkOffset(now)));
  // Saved again unchanged, nothing is written.
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), now);
}

const ChapterCase kChapterCases[] = {
    {"Replaced", {{0, "One"}, {1.0, "Two"}}, true, {{0, "Eins"}, {22050, "Zwei \xC3\xBC"}, {66150, "Drei"}}},
    {"AddedToUdta", {}, true, {{0, "Start"}, {44100, "\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0"}}},
    {"AddedWithAUdta", {}, false, {{0, "Start"}, {1000, "Next"}}},
    {"Cleared", {{0, "One"}, {1.0, "Two"}}, true, {}},
};
INSTANTIATE_TEST_SUITE_P(Chapters, Mp4ChapterSaves, ::testing::ValuesIn(kChapterCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Mp4FileTest, CuesPastWhatChplHoldsAreSaid) {
  auto path = Write(BuildMp4(Tagged()));
  Read(path);
  for (std::int32_t i = 0; i < 300; ++i) object_.InsertCue(i * 100, 0, u"c");
  object_.put_DiagnosticsEnabled(true);
  ASSERT_EQ(Save(path), S_OK);
  bool said = false;
  for (const Finding& f : object_.Findings()) {
    said = said || (f.code == "mp4-cues-not-written" && f.message.find("45 cue") != std::string::npos);
  }
  EXPECT_TRUE(said);
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.Cues().size(), 255u);
}

// The new moov at the end is one journaled save: a disk that fills at any
// byte of it leaves the old file, byte for byte.
TEST_F(Mp4FileTest, AMoovGoingToTheEndIsAllOrNothing) {
  Mp4Layout l = Tagged();
  const Bytes old = BuildMp4(l);
  ScopedMp4CopyLimitForTesting limit(0);
  for (std::int64_t allowed : {0, 1, 8, 100, 1000, 3000, 6000}) {
    SCOPED_TRACE(allowed);
    auto path = Write(old);
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    object.put_infoComments(U16(std::string(3000, 'c')));
    SetWriteLimitForTesting(allowed);
    const HRESULT saved = object.SaveAudioInformation(HostName(path));
    SetWriteLimitForTesting(-1);
    if (saved == S_OK) {
      AudioInformation2 again;
      ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
      EXPECT_EQ(again.infoComments(), U16(std::string(3000, 'c')));
    } else {
      EXPECT_EQ(ReadBytes(path), old);
    }
  }
}


// A covr image stores only its format: a picture's type (but front cover
// and "other"), description or another MIME type is said lost on the save,
// and the object then holds the pictures as a read of the file gives them.
struct CoverCase {
  const char* name;
  std::int32_t type;
  const char* description;
  const char* mime;
  const char* lost;      // what the finding names; empty: no finding
  const char* mimeBack;  // as a read gives it
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class Mp4Covers : public Mp4FileTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(Mp4Covers, WhatACovrCantHoldIsSaid) {
  auto path = Write(BuildMp4(Tagged()));
  Read(path);
  object_.put_DiagnosticsEnabled(true);
  Picture picture;
  picture.type = GetParam().type;
  picture.description = GetParam().description;
  picture.mime = GetParam().mime;
  picture.data = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
  ASSERT_EQ(object_.SetPictures({picture}), S_OK);
  ASSERT_EQ(Save(path), S_OK);
  std::string said;
  for (const Finding& f : object_.Findings()) {
    if (f.code == "picture-field-lost") said = f.message;
  }
  if (*GetParam().lost) {
    EXPECT_NE(said.find(std::string("picture 0: ") + GetParam().lost), std::string::npos) << said;
  } else {
    EXPECT_EQ(said, "");
  }
  for (const PictureList& pictures : {object_.Pictures(), [&] {
         AudioInformation2 again;
         EXPECT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
         return again.Pictures();
       }()}) {
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].type, PictureFrontCover);
    EXPECT_EQ(pictures[0].description, "");
  }
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.Pictures()[0].mime, GetParam().mimeBack);
  // The state is the file's now: a second save writes nothing.
  const Bytes once = ReadBytes(path);
  ASSERT_EQ(Save(path), S_OK);
  EXPECT_EQ(ReadBytes(path), once);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Mp4Covers,
    ::testing::Values(CoverCase{"front", PictureFrontCover, "", "image/gif", "", "image/gif"},
                      CoverCase{"other", PictureOther, "", "image/gif", "", "image/gif"},
                      CoverCase{"back", PictureBackCover, "", "image/gif", "type", "image/gif"},
                      CoverCase{"described", PictureFrontCover, "Front", "image/gif", "description", "image/gif"},
                      CoverCase{"both", PictureArtist, "Band", "image/gif", "type, description", "image/gif"},
                      CoverCase{"webp", PictureFrontCover, "", "image/webp", "MIME type", "image/gif"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace audioinfo::test
