// The tag model through FLAC, Ogg Vorbis, Ogg Opus and MP4 files: files
// tagged by metaflac, vorbiscomment and mutagen read by ours (every entry,
// multiple values, pictures byte for byte), every name of the tag name table
// written by ours and read back by mutagen and ffprobe, pictures written by
// ours seen by both, and saves that write only what changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "audioinfo/audio_information.h"
#include "model/tag_names.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/tag_peers.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Runs tag and picture round trips between AudioInformation2 and outside tools on sine files that
// ffmpeg encodes for the test. The TagFiles tests run once per Kind: they read a file, set tags or
// pictures, save, and then check the result through a fresh AudioInformation2 and through mutagen,
// in part also ffprobe. The PeerTagged tests go the other way: metaflac, vorbiscomment or mutagen
// write the tags and AudioInformation2 reads them. The family of a Kind decides which native keys
// and values a test expects. Each test first skips itself if a tool is missing, and then works in
// a temporary folder of its own.
struct Kind {
  const char* name;
  const char* codec;      // ffmpeg's encoder
  const char* extension;
  TagFamily family;
};

// The name becomes the suffix of the generated test names, as in
// TagFiles.EveryTableNameRoundTrips/Flac, so it has to be unique among the kinds and made of
// letters, digits or underscores only.
const Kind kFlac{"Flac", "flac", "flac", TagFamily::Vorbis};
const Kind kOpus{"Opus", "libopus", "opus", TagFamily::Vorbis};
// Opus and Vorbis share the Ogg container and the tag family but have different codecs and
// extensions, so both go through the same expectations.
const Kind kVorbis{"Vorbis", "libvorbis", "ogg", TagFamily::Vorbis};
const Kind kMp4{"Mp4", "aac", "m4a", TagFamily::Mp4};

// An empty result of MutagenPython() counts as mutagen being absent.
bool HaveTools() {
  return HaveTool("ffmpeg") && HaveTool("ffprobe") && !MutagenPython().empty();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would go on. It has to come before the first
// encode.
#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg, ffprobe and python3-mutagen"

// Needed for tag texts and paths on a command line, and above all for metaflac's picture
// specifications, whose '|' separators the shell would otherwise take as pipes.
std::string Q(const std::string& s) { return ShellQuote(s); }

// Null means that the key has no entry, which is how the Opus test checks that a key is absent.
const std::vector<std::string>* Values(const TagList& tags, std::string_view key) { return TagValuesOf(tags, key); }

// Returns a copy, so callers can pass the temporary list that Tags() or NativeTags() returns. A
// missing key gives an empty vector, and the comparison in the test then fails with a readable
// message.
std::vector<std::string> ValuesOr(const TagList& tags, std::string_view key) {
  const std::vector<std::string>* values = Values(tags, key);
  return values ? *values : std::vector<std::string>();
}

// A value for each unified name that every format holds as text.
std::string ValueFor(std::string_view name) {
  // These names get plain numbers, dates or a known genre, and the tests rely on the exact values:
  // "3" with "12" and "1" with "2" become "3/12" and "1/2" where they share a value, and the date
  // gives infoYear 2013. The std::less<> comparator lets find() take the string_view as it is.
  static const std::map<std::string, std::string, std::less<>> kNumbers = {
      {"TRACKNUMBER", "3"}, {"TRACKTOTAL", "12"},     {"DISCNUMBER", "1"}, {"DISCTOTAL", "2"},
      {"BPM", "120"},       {"COMPILATION", "1"},     {"DATE", "2013-08-30"}, {"ORIGINALDATE", "2001"},
      {"GENRE", "Jazz"},
  };
  if (auto it = kNumbers.find(name); it != kNumbers.end()) return it->second;
  // The name is part of the value, so every such row has a different text and a value that lands
  // under another row's key is noticed. The mixed scripts check the text encoding at the same
  // time.
  return "v " + std::string(name) + " " + kManyScriptsUtf8;
}

// The native key a unified name is written under: the table cell's first
// spelling (without "#1"/"#2"), or the family's free-form key.
std::string NativeKeyFor(const TagNameRow& row, TagFamily family) {
  // An empty cell means that the table has no native key for this name in this family.
  std::string_view cell = NativeCellOf(row, family);
  if (cell.empty()) {
    return family == TagFamily::Mp4 ? "----:com.apple.iTunes:" + std::string(row.unified) : std::string(row.unified);
  }
  // Without a '|' find() gives npos, and substr then keeps the whole cell. The cut comes first so
  // that the '#' test below looks at the end of the first spelling and not of the last one.
  cell = cell.substr(0, cell.find('|'));
  // A cell "trkn#1" gives "trkn". The length test keeps the index in range and leaves at least one
  // character of the key.
  if (cell.size() > 2 && cell[cell.size() - 2] == '#') cell.remove_suffix(2);
  return std::string(cell);
}

// Whether a number or total is written as the number and the total of one
// "n/t" value: where the total has no key of its own (MP4 trkn); Vorbis
// comments give a new total its own TRACKTOTAL.
bool SharesOneValue(const TagNameRow& row, TagFamily family) {
  const std::string_view cell = NativeCellOf(row, family);
  // Rows without a part mark hold a value of their own, whatever their name is.
  if (!cell.ends_with("#1") && !cell.ends_with("#2")) return false;
  // A marked row whose name does not start with TRACK is taken as a disc row. The table has to
  // hold both total rows, because the result is dereferenced on the next line.
  const TagNameRow* total = TagNameRowOf(row.unified.starts_with("TRACK") ? "TRACKTOTAL" : "DISCTOTAL");
  const std::string_view totalCell = NativeCellOf(*total, family);
  // Only the first spelling of the total counts, since that is the one written. A total cell
  // "trkn#2" gives true; for a cell such as "TRACKTOTAL|TRACKNUMBER#2" the first spelling is
  // TRACKTOTAL and the result is false, although the number's own cell is marked.
  return totalCell.substr(0, totalCell.find('|')).ends_with("#2");
}

// The 1x1 PNG as a front cover a host adds.
Picture PngCover(std::string description = "") {
  // The type is not set here, so the picture keeps the default of Picture. A test that wants
  // another kind of picture sets the type on its copy.
  Picture picture;
  picture.mime = "image/png";
  picture.description = std::move(description);
  picture.width = picture.height = 1;
  picture.depth = 24;
  picture.data = OnePixelPng();
  return picture;
}

// GoogleTest builds a new fixture object for every test and every Kind, so no file of one run is
// seen by another.
class TagFiles : public ::testing::TestWithParam<Kind> {
 protected:
  // Makes song.<extension> for the current Kind. It uses EXPECT because an ASSERT can't stand in a
  // function that returns a value; after a failed encode the path is still returned, and Read() is
  // then expected to report the failure as well.
  std::string Encoded() {
    const std::string path = dir.File(std::string("song.") + GetParam().extension);
    EXPECT_TRUE(EncodeSine(GetParam().codec, path));
    return path;
  }
  // The ASSERT needs a void function. When it fails it leaves this helper only: the test is marked
  // as failed, but its body goes on.
  void Read(AudioInformation2& o, const std::string& path) { ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK); }
  TempDir dir;
};

// Every unified name of the table, written by ours, reads back in mutagen
// under the native key the table gives, in ours under its name, and the
// main ones in ffprobe.
TEST_P(TagFiles, EveryTableNameRoundTrips) {
  REQUIRE_TOOLS();
  const std::string path = Encoded();
  AudioInformation2 o;
  Read(o, path);
  TagList unified;
  // All rows go into one list and one save, so the test also covers names that share a native key,
  // such as a number and its total.
  for (const TagNameRow& row : TagNameTable()) unified.push_back({std::string(row.unified), {ValueFor(row.unified)}});
  std::vector<std::string> notHeld;
  // The second argument receives the names that the format can't hold. The next check wants it
  // empty: the free-form keys give every name of the table a place in all four formats.
  ASSERT_EQ(o.SetTags(unified, &notHeld), S_OK);
  EXPECT_TRUE(notHeld.empty());
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

  // A second object, so that the values come from the saved file and not from what the first one
  // still has in memory.
  AudioInformation2 again;
  Read(again, path);
  const TagList back = again.Tags();
  for (const TagNameRow& row : TagNameTable()) {
    // Without the trace a failure in the loop would not say which row it belongs to.
    SCOPED_TRACE(std::string(row.unified));
    EXPECT_EQ(ValuesOr(back, row.unified), std::vector<std::string>{ValueFor(row.unified)});
  }
  EXPECT_EQ(*again.infoTitle(), U16(ValueFor("TITLE")));
  // The info properties are numbers derived from the texts: "3" gives 3, and of "2013-08-30" only
  // the year is kept.
  EXPECT_EQ(again.infoTrack(), 3);
  EXPECT_EQ(again.infoYear(), 2013);

  const MutagenView peer = MutagenDump(path);
  ASSERT_TRUE(peer.ok);
  for (const TagNameRow& row : TagNameTable()) {
    // Two rows can give the same key. In MP4 the track number and the track total both lead to the
    // one "n/t" entry and both expect "3/12" from it.
    const std::string key = NativeKeyFor(row, GetParam().family);
    SCOPED_TRACE(std::string(row.unified) + " as " + key);
    auto found = peer.tags.find(key);
    // Fatal, because the checks below dereference the iterator.
    ASSERT_NE(found, peer.tags.end());
    if (SharesOneValue(row, GetParam().family)) {
      // The number and the total share one "n/t" value.
      EXPECT_EQ(found->second, std::vector<std::string>{row.unified.starts_with("TRACK") ? "3/12" : "1/2"});
    } else {
      EXPECT_EQ(found->second, std::vector<std::string>{ValueFor(row.unified)});
    }
  }
  EXPECT_EQ(FfprobeEntry(path, "tags:title"), ValueFor("TITLE"));
  EXPECT_EQ(FfprobeEntry(path, "tags:artist"), ValueFor("ARTIST"));
  EXPECT_EQ(FfprobeEntry(path, "tags:album"), ValueFor("ALBUM"));
}

TEST_P(TagFiles, SeveralValuesOfANameAreSeveralValuesInThePeer) {
  REQUIRE_TOOLS();
  const std::string path = Encoded();
  AudioInformation2 o;
  Read(o, path);
  // ARTIST and GENRE have native MP4 keys of their own, while MOOD goes to a free-form key there,
  // so both ways of storing several values are covered.
  ASSERT_EQ(o.SetTags({{"ARTIST", {"Alice", "Bob"}}, {"GENRE", {"Jazz", "Soul"}}, {"MOOD", {"calm", "warm"}}}), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const MutagenView peer = MutagenDump(path);
  const bool mp4 = GetParam().family == TagFamily::Mp4;
  EXPECT_EQ(peer.tags.at(mp4 ? "\xC2\xA9" "ART" : "ARTIST"), (std::vector<std::string>{"Alice", "Bob"}));
  EXPECT_EQ(peer.tags.at(mp4 ? "\xC2\xA9gen" : "GENRE"), (std::vector<std::string>{"Jazz", "Soul"}));
  EXPECT_EQ(peer.tags.at(mp4 ? "----:com.apple.iTunes:MOOD" : "MOOD"), (std::vector<std::string>{"calm", "warm"}));
  AudioInformation2 again;
  Read(again, path);
  EXPECT_EQ(ValuesOr(again.Tags(), "ARTIST"), (std::vector<std::string>{"Alice", "Bob"}));
  // The property holds one text, so it gives the first of the values, while Tags() gives them all.
  EXPECT_EQ(*again.infoArtist(), u"Alice");
}

// Pictures written by ours show in mutagen byte for byte and in ffprobe as an
// attached picture; read back by ours the same.
TEST_P(TagFiles, PicturesWrittenByOursShowInThePeers) {
  REQUIRE_TOOLS();
  const std::string path = Encoded();
  AudioInformation2 o;
  Read(o, path);
  // An MP4 cover is stored as image data and its format, without a description or a picture type.
  // For MP4 the test therefore sets no description here and the same type for both pictures below.
  const Picture front = PngCover(GetParam().family == TagFamily::Mp4 ? "" : "Front");
  Picture back = front;
  back.type = GetParam().family == TagFamily::Mp4 ? PictureFrontCover : PictureBackCover;
  back.data.push_back(0);  // another image
  ASSERT_EQ(o.SetPictures({front, back}), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

  const MutagenView peer = MutagenDump(path);
  // Fatal, because the checks below index both pictures.
  ASSERT_EQ(peer.pictures.size(), 2u);
  EXPECT_EQ(peer.pictures[0].data, front.data);
  EXPECT_EQ(peer.pictures[0].mime, "image/png");
  EXPECT_EQ(peer.pictures[1].data, back.data);
  // For MP4 this expects the front cover type for the second picture too, as set above.
  EXPECT_EQ(peer.pictures[1].type, back.type);
  if (GetParam().family != TagFamily::Mp4) {
    EXPECT_EQ(peer.pictures[0].description, "Front");
  }
  EXPECT_TRUE(FfprobeSeesAttachedPicture(path));

  AudioInformation2 again;
  Read(again, path);
  const PictureList pictures = again.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].mime, "image/png");
  // The list gives the size of the image, and the bytes are fetched by index with PictureData().
  EXPECT_EQ(pictures[0].size, front.data.size());
  std::vector<std::uint8_t> data;
  ASSERT_EQ(again.PictureData(1, data), S_OK);
  EXPECT_EQ(data, back.data);

  // Removing one keeps the other's bytes.
  PictureList kept = {pictures[1]};
  // The entry goes back as Pictures() returned it, and it moves from index 1 to index 0. The save
  // therefore has to find its bytes by the picture and not by the position in the new list.
  ASSERT_EQ(again.SetPictures(kept), S_OK);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  const MutagenView after = MutagenDump(path);
  ASSERT_EQ(after.pictures.size(), 1u);
  EXPECT_EQ(after.pictures[0].data, back.data);
}

// The save rule: a save that changes nothing writes nothing, nor does a
// second save of the same state; one changed key changes only its entries.
TEST_P(TagFiles, SavesWriteOnlyWhatChanged) {
  REQUIRE_TOOLS();
  const std::string path = Encoded();
  {
    // This object lives only in the inner block. The saves that are measured below start from a
    // new read of the finished file, not from the state that wrote it.
    AudioInformation2 o;
    Read(o, path);
    ASSERT_EQ(o.SetTags({{"TITLE", {"Song"}}, {"ARTIST", {"A", "B"}}, {"ALBUM", {"Disc"}}, {"MOOD", {"calm"}}}), S_OK);
    ASSERT_EQ(o.SetPictures({PngCover()}), S_OK);
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  }
  // Taken after the block has ended, so bytes and time stamp describe the finished file.
  const Bytes before = ReadBytes(path);
  const auto stamp = std::filesystem::last_write_time(path);
  const MutagenView peerBefore = MutagenDump(path);

  AudioInformation2 o;
  Read(o, path);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), before);
  // Equal bytes alone would also be seen if the file had been rewritten with the same content; the
  // unchanged time stamp shows that it was not written at all.
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

  TagList native = o.NativeTags();
  const std::string moodKey = GetParam().family == TagFamily::Mp4 ? "----:com.apple.iTunes:MOOD" : "MOOD";
  for (TagEntry& entry : native) {
    // "mild" has four bytes like "calm", which is what lets the test demand an unchanged file
    // size.
    if (entry.key == moodKey) entry.values = {"mild"};
  }
  ASSERT_EQ(o.SetNativeTags(native), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const Bytes once = ReadBytes(path);
  EXPECT_NE(once, before);
  ASSERT_EQ(once.size(), before.size());  // a value of the same length: nothing moves
  // The same object saves again: after a save it has to take the new state as the stored one, or
  // it would write a second time.
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), once);

  MutagenView peerAfter = MutagenDump(path);
  EXPECT_EQ(peerAfter.tags.at(moodKey), std::vector<std::string>{"mild"});
  // Puts the old value back into the copy of mutagen's view, so that one comparison of the maps
  // covers all other keys, including keys that were added or lost.
  peerAfter.tags[moodKey] = peerBefore.tags.at(moodKey);
  EXPECT_EQ(peerAfter.tags, peerBefore.tags);
  ASSERT_EQ(peerAfter.pictures.size(), 1u);
  EXPECT_EQ(peerAfter.pictures[0].data, OnePixelPng());
  // Only the value's bytes differ (and an Ogg page's checksum).
  std::size_t differing = 0;
  // Each comparison adds 0 or 1. The sizes were asserted equal above, so the index is valid in
  // both buffers.
  for (std::size_t i = 0; i < once.size(); ++i) differing += once[i] != before[i];
  // Of "calm" and "mild" three bytes differ, as the l stays in place. An Ogg page checksum adds up
  // to four, which makes 7 and stays within the limit of 8.
  EXPECT_LE(differing, 8u);
}


// Files tagged by peers, read by ours: every comment as an entry (repeated
// keys as several values, keys as stored), pictures byte for byte.
class PeerTagged : public ::testing::Test {
 protected:
  void Read(AudioInformation2& o, const std::string& path) { ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK); }
  TempDir dir;
};

TEST_F(PeerTagged, FlacByMetaflac) {
  REQUIRE_TOOLS();
  if (!HaveTool("metaflac")) GTEST_SKIP() << "needs metaflac (flac)";
  const std::string path = dir.File("a.flac");
  ASSERT_TRUE(EncodeSine("flac", path));
  // Not a picture that can be decoded: only the start marker, an application marker, four filler
  // bytes and the end marker. That is enough, since the test compares bytes and the import below
  // states the dimensions itself.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
  WriteBytes(dir.File("cover.png"), OnePixelPng());
  WriteBytes(dir.File("back.jpg"), jpeg);
  int status = -1;
  // The tags that came with the encoded file are removed first, so that TITLE is entry 0 and
  // Artist entry 1 below. The picture specifications give type, MIME type, description, dimensions
  // and file; type 3 is the front cover and 4 the back cover.
  RunCommand("metaflac --remove-all-tags --set-tag=" + Q("TITLE=" + kManyScriptsUtf8) +
                 " --set-tag=Artist=Alice --set-tag=ARTIST=Bob --set-tag=TRACKNUMBER=3 --set-tag=TRACKTOTAL=12" +
                 " --set-tag=CUSTOM_KEY=x --import-picture-from=" + Q("3|image/png|Front|1x1x24|" + dir.File("cover.png")) +
                 " --import-picture-from=" + Q("4|image/jpeg|Back|2x2x24|" + dir.File("back.jpg")) + " " + Q(path),
             &status);
  ASSERT_EQ(status, 0);
  AudioInformation2 o;
  Read(o, path);
  EXPECT_EQ(o.NativeTagKind(), "Vorbis comments");
  const TagList native = o.NativeTags();
  // Vorbis comment names ignore case, so "Artist" and "ARTIST" are one entry with two values, in
  // the order of the file.
  EXPECT_EQ(ValuesOr(native, "Artist"), (std::vector<std::string>{"Alice", "Bob"}));
  // The entry keeps the spelling of its first comment.
  EXPECT_EQ(native[1].key, "Artist");  // as stored
  EXPECT_EQ(ValuesOr(native, "CUSTOM_KEY"), std::vector<std::string>{"x"});
  const TagList unified = o.Tags();
  EXPECT_EQ(ValuesOr(unified, "TITLE"), std::vector<std::string>{kManyScriptsUtf8});
  EXPECT_EQ(ValuesOr(unified, "TRACKTOTAL"), std::vector<std::string>{"12"});
  EXPECT_EQ(*o.infoArtist(), u"Alice");
  const PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].type, PictureFrontCover);
  EXPECT_EQ(pictures[0].mime, "image/png");
  EXPECT_EQ(pictures[0].description, "Front");
  EXPECT_EQ(pictures[0].width, 1u);
  EXPECT_EQ(pictures[0].depth, 24u);
  EXPECT_EQ(pictures[1].type, PictureBackCover);
  EXPECT_EQ(pictures[1].mime, "image/jpeg");
  std::vector<std::uint8_t> data;
  ASSERT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data, OnePixelPng());
  ASSERT_EQ(o.PictureData(1, data), S_OK);
  EXPECT_EQ(data, jpeg);
}

// TRACKNUMBER "2/9" as some taggers write it: the number and the total in
// the unified view, the comment as stored in the native one; a save that
// changes neither keeps the comments, a new number keeps the file's form.
TEST_F(PeerTagged, FlacNumberOfTotalByMetaflac) {
  REQUIRE_TOOLS();
  if (!HaveTool("metaflac")) GTEST_SKIP() << "needs metaflac (flac)";
  const std::string path = dir.File("a.flac");
  ASSERT_TRUE(EncodeSine("flac", path));
  int status = -1;
  RunCommand("metaflac --remove-all-tags --set-tag=TITLE=Song --set-tag=TRACKNUMBER=2/9 --set-tag=DISCNUMBER=1/2 " +
                 Q(path),
             &status);
  ASSERT_EQ(status, 0);
  // Prints the comments in file order to standard output, so a whole-text comparison also shows a
  // comment that was added, dropped or moved.
  auto comments = [&] { return RunCommand("metaflac --export-tags-to=- " + Q(path)); };
  AudioInformation2 o;
  Read(o, path);
  const TagList unified = o.Tags();
  EXPECT_EQ(ValuesOr(unified, "TRACKNUMBER"), std::vector<std::string>{"2"});
  EXPECT_EQ(ValuesOr(unified, "TRACKTOTAL"), std::vector<std::string>{"9"});
  EXPECT_EQ(ValuesOr(unified, "DISCNUMBER"), std::vector<std::string>{"1"});
  EXPECT_EQ(ValuesOr(unified, "DISCTOTAL"), std::vector<std::string>{"2"});
  EXPECT_EQ(ValuesOr(o.NativeTags(), "TRACKNUMBER"), std::vector<std::string>{"2/9"});
  EXPECT_EQ(o.infoTrack(), 2);

  const Bytes bytes = ReadBytes(path);
  // The unified view has four entries where the file has two comments. Setting it back unchanged
  // has to be recognised as no change, or the save would split the values.
  ASSERT_EQ(o.SetTags(unified), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), bytes);

  TagList renumbered = unified;
  for (TagEntry& entry : renumbered) {
    // One edit changes a number and the other a total, so each half of an "n/t" value is replaced
    // once while the other half has to stay: 2/9 becomes 3/9 and 1/2 becomes 1/3.
    if (entry.key == "TRACKNUMBER") entry.values = {"3"};
    if (entry.key == "DISCTOTAL") entry.values = {"3"};
  }
  ASSERT_EQ(o.SetTags(renumbered), S_OK);
  // The property follows SetTags() at once, before the save.
  EXPECT_EQ(o.infoTrack(), 3);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  // No TRACKTOTAL or DISCTOTAL comment may appear: the form already in the file wins over the
  // separate key that a new total would get.
  EXPECT_EQ(comments(), "TITLE=Song\nTRACKNUMBER=3/9\nDISCNUMBER=1/3\n");
  AudioInformation2 again;
  Read(again, path);
  EXPECT_EQ(ValuesOr(again.Tags(), "TRACKTOTAL"), std::vector<std::string>{"9"});
  EXPECT_EQ(again.infoTrack(), 3);

  // The info property keeps the total too.
  again.put_infoTrack(4);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(comments(), "TITLE=Song\nTRACKNUMBER=4/9\nDISCNUMBER=1/3\n");
}

TEST_F(PeerTagged, OggVorbisByVorbiscomment) {
  REQUIRE_TOOLS();
  if (!HaveTool("vorbiscomment")) GTEST_SKIP() << "needs vorbiscomment (vorbis-tools)";
  const std::string path = dir.File("a.ogg");
  ASSERT_TRUE(EncodeSine("libvorbis", path));
  int status = -1;
  // The -w option replaces the existing comments instead of adding to them.
  RunCommand("vorbiscomment -w -t " + Q("TITLE=" + kManyScriptsUtf8) + " -t ARTIST=Alice -t ARTIST=Bob" +
                 " -t GENRE=Jazz -t REPLAYGAIN_TRACK_GAIN=-6.50 " + Q(path),
             &status);
  ASSERT_EQ(status, 0);
  AudioInformation2 o;
  Read(o, path);
  const TagList unified = o.Tags();
  EXPECT_EQ(ValuesOr(unified, "TITLE"), std::vector<std::string>{kManyScriptsUtf8});
  EXPECT_EQ(ValuesOr(unified, "ARTIST"), (std::vector<std::string>{"Alice", "Bob"}));
  // The gain is kept as text: its last zero is still there.
  EXPECT_EQ(ValuesOr(unified, "REPLAYGAIN_TRACK_GAIN"), std::vector<std::string>{"-6.50"});
  EXPECT_EQ(*o.infoGenreS(), u"Jazz");
}

TEST_F(PeerTagged, OggOpusByMutagenWithAPictureComment) {
  REQUIRE_TOOLS();
  const std::string path = dir.File("a.opus");
  ASSERT_TRUE(EncodeSine("libopus", path));
  ASSERT_EQ(RunMutagenScript(R"PY(
import sys, base64, binascii
from mutagen.oggopus import OggOpus
from mutagen.flac import Picture
f = OggOpus(sys.argv[1])
f["TITLE"] = "Song"
f["ARTIST"] = ["Alice", "Bob"]
f["MUSICBRAINZ_ALBUMID"] = "abc"
p = Picture()
p.type = 3
p.mime = "image/png"
p.desc = "Cover"
p.data = binascii.unhexlify(")PY" + [] {
                                   // Turns the image into hex digits, because the script gets its
                                   // data as program text. Each byte gives two digits, the high
                                   // half first: 0x89, the first byte of a PNG, gives "89".
                                   std::string hex;
                                   for (std::uint8_t b : OnePixelPng()) {
                                     static const char* digits = "0123456789abcdef";
                                     hex += digits[b >> 4];
                                     hex += digits[b & 15];
                                   }
                                   return hex;
                                 }() + R"PY(")
f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii")]
f.save()
)PY",
                             path),
            0);
  AudioInformation2 o;
  Read(o, path);
  EXPECT_EQ(ValuesOr(o.Tags(), "ARTIST"), (std::vector<std::string>{"Alice", "Bob"}));
  EXPECT_EQ(ValuesOr(o.Tags(), "MUSICBRAINZ_ALBUMID"), std::vector<std::string>{"abc"});
  EXPECT_EQ(Values(o.NativeTags(), "METADATA_BLOCK_PICTURE"), nullptr);  // a picture, not an entry
  const PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].description, "Cover");
  std::vector<std::uint8_t> data;
  ASSERT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data, OnePixelPng());
}

TEST_F(PeerTagged, Mp4ByMutagen) {
  REQUIRE_TOOLS();
  const std::string path = dir.File("a.m4a");
  ASSERT_TRUE(EncodeSine("aac", path));
  WriteBytes(dir.File("cover.png"), OnePixelPng());
  // The script clears the tags that came with the encoded file and then sets one key of each kind:
  // text, number pairs, an integer, a flag, free-form keys with one and with two values, and two
  // covers.
  ASSERT_EQ(RunMutagenScript(R"PY(
import sys, os
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
f = MP4(sys.argv[1])
f.delete()
f["\xa9nam"] = ["Song"]
f["\xa9ART"] = ["Alice", "Bob"]
f["trkn"] = [(3, 12)]
f["disk"] = [(1, 2)]
f["tmpo"] = [120]
f["cpil"] = True
f["\xa9gen"] = ["Jazz"]
f["----:com.apple.iTunes:MusicBrainz Album Id"] = [MP4FreeForm(b"abc")]
f["----:com.apple.iTunes:CUSTOM"] = [MP4FreeForm(b"one"), MP4FreeForm(b"two")]
png = open(os.path.join(os.path.dirname(sys.argv[1]), "cover.png"), "rb").read()
f["covr"] = [MP4Cover(png, MP4Cover.FORMAT_PNG), MP4Cover(b"\xff\xd8\xff\xe0jpeg", MP4Cover.FORMAT_JPEG)]
f.save()
)PY",
                             path),
            0);
  AudioInformation2 o;
  Read(o, path);
  EXPECT_EQ(o.NativeTagKind(), "MP4");
  const TagList native = o.NativeTags();
  // The pairs, the integer and the flag all come out as text: (3, 12) as "3/12", 120 as "120" and
  // True as "1".
  EXPECT_EQ(ValuesOr(native, "trkn"), std::vector<std::string>{"3/12"});
  EXPECT_EQ(ValuesOr(native, "disk"), std::vector<std::string>{"1/2"});
  EXPECT_EQ(ValuesOr(native, "tmpo"), std::vector<std::string>{"120"});
  EXPECT_EQ(ValuesOr(native, "cpil"), std::vector<std::string>{"1"});
  EXPECT_EQ(ValuesOr(native, "\xC2\xA9gen"), std::vector<std::string>{"Jazz"});
  EXPECT_EQ(ValuesOr(native, "----:com.apple.iTunes:CUSTOM"), (std::vector<std::string>{"one", "two"}));
  const TagList unified = o.Tags();
  EXPECT_EQ(ValuesOr(unified, "ARTIST"), (std::vector<std::string>{"Alice", "Bob"}));
  EXPECT_EQ(ValuesOr(unified, "TRACKNUMBER"), std::vector<std::string>{"3"});
  EXPECT_EQ(ValuesOr(unified, "TRACKTOTAL"), std::vector<std::string>{"12"});
  EXPECT_EQ(ValuesOr(unified, "DISCTOTAL"), std::vector<std::string>{"2"});
  EXPECT_EQ(ValuesOr(unified, "BPM"), std::vector<std::string>{"120"});
  EXPECT_EQ(ValuesOr(unified, "GENRE"), std::vector<std::string>{"Jazz"});
  // The free-form name "MusicBrainz Album Id" is known to the name table and gets its unified
  // name. CUSTOM is not renamed and only loses its prefix.
  EXPECT_EQ(ValuesOr(unified, "MUSICBRAINZ_ALBUMID"), std::vector<std::string>{"abc"});
  EXPECT_EQ(ValuesOr(unified, "CUSTOM"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(o.infoTrack(), 3);
  EXPECT_EQ(*o.infoGenreS(), u"Jazz");
  const PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].mime, "image/png");
  EXPECT_EQ(pictures[1].mime, "image/jpeg");
  std::vector<std::uint8_t> data;
  ASSERT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data, OnePixelPng());
  ASSERT_EQ(o.PictureData(1, data), S_OK);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 'j', 'p', 'e', 'g'}));

  // A changed genre and tempo written back as mutagen reads them.
  ASSERT_EQ(o.SetTags([&] {
              TagList tags = unified;
              for (TagEntry& entry : tags) {
                if (entry.key == "GENRE") entry.values = {"Rock"};
                if (entry.key == "BPM") entry.values = {"90"};
              }
              return tags;
            }()),
            S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const MutagenView peer = MutagenDump(path);
  EXPECT_EQ(peer.tags.at("\xC2\xA9gen"), std::vector<std::string>{"Rock"});
  EXPECT_EQ(peer.tags.at("tmpo"), std::vector<std::string>{"90"});
  // The flag and the covers were not edited, so this and the next check show that the save kept
  // them.
  EXPECT_EQ(peer.tags.at("cpil"), std::vector<std::string>{"1"});
  EXPECT_EQ(peer.pictures.size(), 2u);
}

// The second argument gives every run the name of its Kind instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, TagFiles, ::testing::Values(kFlac, kOpus, kVorbis, kMp4),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo::test
