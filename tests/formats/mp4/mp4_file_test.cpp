// MP4 files built box by box: what a read gives, where a save puts the new
// items (in place, at the end, into the free space after the moov, or in a
// new file whose offsets moved), what a save keeps, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "audioinfo/audio_information.h"
#include "formats/mp4/mp4_file.h"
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
  ASSERT_EQ(Save(path), S_OK);
  Bytes now = ReadBytes(path);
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

}  // namespace
}  // namespace audioinfo::test
