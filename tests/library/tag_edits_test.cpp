// The tag and picture changes of `audioinfo write` on an object with a
// scripted ID3v2 read: --tag/--remove-tag, pictures by type, a dump's tags
// merged with edited info properties, a dump's pictures by sha256, and the
// lines --dry-run prints.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "library/tag_edits.h"
#include "model/tag_names.h"
#include "model/tag_state.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "support/fake_handlers.h"
#include "support/test_files.h"

namespace audioinfo::cli {
namespace {

// A fake handler stands in for a real parser, so the object starts with three ID3v2 names and two
// PNG pictures. Each fixture test fills a TagEdits, passes it to ApplyTagEdits with the tags as
// first read, and checks the object through Tags, NativeTags, Pictures and the properties. Edits
// pile up on the one object, so a test that needs a fresh start calls GetAudioInformation again.
// The two tests without the fixture cover a tag that can't hold all it is given, and telling image
// types by their bytes.
const std::vector<std::uint8_t> kImage = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2};

void ReadTagged(AudioState& state, const ByteSource&) {
  state.Frequency = 44100;
  state.infoTitle = std::u16string(u"Song");
  state.infoArtist = std::u16string(u"A");
  // The values match infoTitle and infoArtist above, so property and tag start out equal. The
  // tests read these frames back under their common names: TIT2 as TITLE, TPE1 as ARTIST,
  // TXXX:MYKEY as MYKEY.
  SetReadTags(state, TagFamily::Id3v2, {{"TIT2", {"Song"}}, {"TPE1", {"A"}}, {"TXXX:MYKEY", {"calm"}}});
  Picture cover;
  cover.mime = "image/png";
  cover.data = kImage;
  // The type is left at its default, which the tests count on being the front cover: removing
  // PictureFrontCover must take out this picture.
  AddReadPicture(state, cover);
  Picture back;
  back.type = PictureBackCover;
  back.mime = "image/png";
  // One byte shorter than kImage, so the two pictures differ in hash and in the size the dry run
  // prints.
  back.data = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 9};
  AddReadPicture(state, back);
}

void ReadRiff(AudioState& state, const ByteSource&) {
  state.Frequency = 44100;
  SetReadTags(state, TagFamily::RiffInfo, {});
}

class TagEditsTest : public ::testing::Test {
 protected:
  // Four zero bytes are enough for a file, because ReadTagged never looks at its source.
  void SetUp() override {
    test::WriteBytes(file, {0, 0, 0, 0});
    ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
    // Taken before an edit is made: this is the state ApplyTagEdits compares a dump with.
    read = o.Tags();
  }
  // An absent name and a name without values both give an empty vector here.
  std::vector<std::string> Values(std::string_view name) {
    const TagList tags = o.Tags();
    const auto* values = TagValuesOf(tags, name);
    return values ? *values : std::vector<std::string>();
  }

  test::TempDir dir;
  std::string file = dir.File("a.wav");
  // Members are built in this order and destroyed in reverse, so the folder exists before the file
  // name is made, and the handlers are in place for as long as the object lives.
  test::ScopedHandlers fake{FileTypeWav, {.read = ReadTagged}};
  AudioInformation2 o;
  TagList read;
};

TEST_F(TagEditsTest, SetsAndRemovesNames) {
  TagEdits edits;
  // The name is given in lower case and read back as BPM below.
  edits.setTags = {{"ARTIST", {"A", "B"}}, {"bpm", {"120"}}};
  edits.removeTags = {"MYKEY"};
  const TagEditOutcome outcome = ApplyTagEdits(o, read, edits);
  EXPECT_TRUE(outcome.notHeld.empty());
  EXPECT_EQ(Values("ARTIST"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Values("BPM"), std::vector<std::string>{"120"});
  EXPECT_TRUE(Values("MYKEY").empty());
  EXPECT_EQ(Values("TITLE"), std::vector<std::string>{"Song"});
}

TEST_F(TagEditsTest, ADumpMergesWithEditedInfoPropertiesAndItsTagWinsWhenBothChanged) {
  struct Case {
    const char* name;
    const char16_t* infoTitle;  // set before the dump's tags; null: not edited
    std::vector<std::string> dumpTitle;
    const char* title;
  };
  // The dump's title counts as edited only if it differs from the "Song" in `read`. In the second
  // case it is equal, so the property's "Info" stays; in the last it is "Tag", which differs and
  // wins over "Info".
  const Case cases[] = {
      {"nothing edited", nullptr, {"Song"}, "Song"},
      {"the property edited", u"Info", {"Song"}, "Info"},
      {"the tag edited", nullptr, {"Tag"}, "Tag"},
      {"both edited", u"Info", {"Tag"}, "Tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the edits of the case before. `read` stays valid, because the fake handler gives the
    // same tags at each read.
    ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
    if (c.infoTitle) o.put_infoTitle(std::u16string(c.infoTitle));
    TagEdits edits;
    // A dump is the whole list of tags: ARTIST is repeated with its old value because a name left
    // out is removed, as MYKEY is.
    edits.dumpTags = TagList{{"TITLE", c.dumpTitle}, {"ARTIST", {"A"}}};  // MYKEY left out
    ApplyTagEdits(o, read, edits);
    EXPECT_EQ(Values("TITLE"), std::vector<std::string>{c.title});
    // Whichever side won, the property and the tag must agree afterwards.
    EXPECT_EQ(*o.infoTitle(), Utf8ToUtf16(c.title));
    EXPECT_TRUE(Values("MYKEY").empty());
  }
}

TEST_F(TagEditsTest, AnUneditedDumpChangesNothing) {
  TagEdits edits;
  edits.dumpTags = read;
  std::vector<DumpPicture> pictures(2);
  pictures[0].sha256 = Sha256Hex(kImage);
  pictures[0].mime = "image/png";
  // This entry has no hash, only a type, and must still end up as the file's second picture.
  pictures[1].type = PictureBackCover;
  edits.dumpPictures = pictures;
  // The native list is compared, so a frame that came back under another native name would show,
  // even if its common name were the same.
  const TagList nativeBefore = o.NativeTags();
  ASSERT_TRUE(ApplyTagEdits(o, read, edits).error.empty());
  EXPECT_EQ(o.NativeTags(), nativeBefore);
  const PictureList now = o.Pictures();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].fileIndex, 0);
  EXPECT_EQ(now[1].fileIndex, 1);
  EXPECT_EQ(now[1].type, PictureBackCover);
}

TEST_F(TagEditsTest, PicturesByTypeByHashAndNew) {
  {
    TagEdits edits;
    edits.removePictureTypes = {PictureFrontCover};
    Picture added;
    added.type = PictureArtist;
    added.mime = "image/png";
    added.data = kImage;
    edits.addPictures = {added};
    ASSERT_TRUE(ApplyTagEdits(o, read, edits).error.empty());
    const PictureList now = o.Pictures();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].type, PictureBackCover);
    EXPECT_EQ(now[1].type, PictureArtist);
  }
  // The first block removed the front cover, and the next one needs it back to find it by its
  // hash.
  ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
  {
    // The dump lists the front cover by its hash, second, as an artist picture.
    TagEdits edits;
    std::vector<DumpPicture> pictures(1);
    pictures[0].sha256 = Sha256Hex(kImage);
    pictures[0].type = PictureArtist;
    pictures[0].description = "moved";
    edits.dumpPictures = pictures;
    ASSERT_TRUE(ApplyTagEdits(o, read, edits).error.empty());
    const PictureList now = o.Pictures();
    // The back cover isn't in the dump, so it is dropped. The picture that stays still points to
    // the file's first picture, while its type and description come from the dump.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].fileIndex, 0);
    EXPECT_EQ(now[0].type, PictureArtist);
    EXPECT_EQ(now[0].description, "moved");
  }
  {
    TagEdits edits;
    std::vector<DumpPicture> pictures(1);
    pictures[0].sha256 = std::string(64, '0');
    edits.dumpPictures = pictures;
    // A hash that matches no picture is an error, not an entry passed over in silence.
    EXPECT_NE(ApplyTagEdits(o, read, edits).error.find("none of the file's"), std::string::npos);
  }
}

TEST_F(TagEditsTest, DryRunLinesNameEachChange) {
  FileRecord before, after;
  // Must come before put_infoAlbum and ApplyTagEdits, or their changes would be in both records
  // and give no line.
  CaptureRecord(before, file, S_OK, "", o, {});
  TagEdits edits;
  edits.setTags = {{"ARTIST", {"A", "B"}}, {"BPM", {"120"}}};
  edits.removeTags = {"MYKEY"};
  edits.removeAllPictures = true;
  o.put_infoAlbum(std::u16string(u"Album"));
  ApplyTagEdits(o, read, edits);
  CaptureRecord(after, file, S_OK, "", o, {});
  const std::vector<std::string> lines = RecordChanges(before, after);
  // Compares whole lines, with their two leading spaces, but not their order.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("  infoAlbum: \"\" -> \"Album\"")) << testing::PrintToString(lines);
  EXPECT_TRUE(has("  tag ARTIST: [\"A\"] -> [\"A\", \"B\"]")) << testing::PrintToString(lines);
  EXPECT_TRUE(has("  tag BPM: added [\"120\"]")) << testing::PrintToString(lines);
  EXPECT_TRUE(has("  tag MYKEY: removed [\"calm\"]")) << testing::PrintToString(lines);
  // ALBUM was never in the tag edits: setting the property alone gives both an infoAlbum line and
  // this one.
  EXPECT_TRUE(has("  tag ALBUM: added [\"Album\"]")) << testing::PrintToString(lines);
  EXPECT_TRUE(has("  pictures: front cover image/png 10 bytes, back cover image/png 9 bytes -> none"))
      << testing::PrintToString(lines);
  CaptureRecord(after, file, S_OK, "", o, {});
  EXPECT_TRUE(RecordChanges(after, after).empty());
}

TEST(TagEdits, ATagWithoutPicturesRefusesThem) {
  test::TempDir dir;
  const std::string file = dir.File("a.avi");
  test::WriteBytes(file, {0, 0, 0, 0});
  test::ScopedHandlers fake{FileTypeAvi, {.read = ReadRiff}};
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
  TagEdits edits;
  Picture added;
  added.mime = "image/png";
  added.data = kImage;
  edits.addPictures = {added};
  edits.setTags = {{"TITLE", {"T"}}, {"BPM", {"120"}}};
  const TagEditOutcome outcome = ApplyTagEdits(o, o.Tags(), edits);
  EXPECT_TRUE(outcome.picturesNotHeld);
  // What the tag can't hold doesn't stop the rest: BPM is told by name, the picture by a flag, and
  // TITLE isn't listed.
  EXPECT_EQ(outcome.notHeld, std::vector<std::string>{"BPM"});
  EXPECT_TRUE(o.Pictures().empty());
}

TEST(TagEdits, ImagesAreToldByTheirFirstBytes) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* mime;
  };
  // RIFF also begins other kinds of file, so the WebP row has its mark at byte 8 as well. Unknown
  // and empty bytes both give an empty string.
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF, 0xE0}, "image/jpeg"},
      {kImage, "image/png"},
      {{'G', 'I', 'F', '8', '9', 'a'}, "image/gif"},
      {{'B', 'M', 0, 0}, "image/bmp"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, "image/webp"},
      {{'I', 'I', '*', 0}, "image/tiff"},
      {{'<', 'h', 't', 'm', 'l'}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageMimeOf(c.bytes), c.mime);
}

}  // namespace
}  // namespace audioinfo::cli
