// The tag model through the object, with a scripted reader and writer: the
// info properties as views on unified names, and what a save is told
// changed in the tags and pictures.
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"
#include "model/read_snapshot.h"
#include "model/tag_names.h"
#include "model/tag_state.h"
#include "support/fake_handlers.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using Seen = test::RecordedSaves;
using test::RecordingWriter;

// An ID3v2-tagged file: title, two artists, a TXXX, a picture 4 bytes in.
void ReadTaggedAudio(AudioState& state, const ByteSource&) {
  state.Frequency = 44100;
  state.infoTitle = std::u16string(u"Song");
  state.infoArtist = std::u16string(u"A");
  state.infoTrack = 3;
  // A reader fills the info fields and the native list separately, and the two must agree: the
  // title with TIT2, the artist with the first TPE1 value, and the track with the number before
  // the slash.
  SetReadTags(state, TagFamily::Id3v2,
              {{"TIT2", {"Song"}}, {"TPE1", {"A", "B"}}, {"TRCK", {"3/12"}}, {"TXXX:MOOD", {"calm"}}});
  Picture cover;
  cover.mime = "image/png";
  // A picture found by a read has a size and a place but no bytes. Three bytes from offset 4 are
  // the 7, 8, 9 that SetUp writes.
  cover.size = 3;
  AddReadPicture(state, cover, 4);
}

// Starts each test with an object that has just read the tagged file, so every change is measured
// against that read.
class TagModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen::writes = 0;
    // The bytes around 7, 8, 9 are zeros, so a wrong offset or length would show in the loaded
    // data.
    test::WriteBytes(file, {0, 0, 0, 0, 7, 8, 9, 0});
    ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
  }
  // The pointer returned points into the list, so the list is kept in a member instead of a
  // temporary. The next call replaces it, and pointers from earlier calls must not be used after
  // that.
  const std::vector<std::string>* Unified(std::string_view name) const { return TagValuesOf(tags = o.Tags(), name); }
  // Gives what the writer was told, or default edits if it was not called. A test that must tell
  // these apart looks at Seen::writes, which is zeroed here first.
  SaveEdits Save() {
    Seen::writes = 0;
    EXPECT_EQ(o.SaveAudioInformation(test::HostName(file)), S_OK);
    return Seen::writes ? Seen::edits : SaveEdits{};
  }

  test::TempDir dir;
  std::string file = dir.File("a.wav");
  // As a member, the scripted pair is in place before SetUp does its read and stays for all of the
  // test's saves.
  test::ScopedHandlers fake{FileTypeWav, {.read = ReadTaggedAudio, .write = RecordingWriter}};
  AudioInformation2 o;
  mutable TagList tags;
};

// Four native entries give five unified names, since "3/12" in TRCK is split into a number and a
// total.
TEST_F(TagModel, AReadGivesBothViews) {
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  EXPECT_EQ(*Unified("ARTIST"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(*Unified("TRACKTOTAL"), std::vector<std::string>{"12"});
  EXPECT_EQ(*Unified("MOOD"), std::vector<std::string>{"calm"});
  EXPECT_EQ(o.NativeTags().size(), 4u);
}

// Setting one property moves the unified and the native view together. The artist had two values,
// and both give way to the one that was set.
TEST_F(TagModel, AnInfoPropertyIsItsUnifiedNamesFirstValue) {
  o.put_infoArtist(std::u16string(u"C"));
  o.put_infoTrack(7);
  // The property's value replaces the name's values.
  EXPECT_EQ(*Unified("ARTIST"), (std::vector<std::string>{"C"}));
  // The property holds the number alone, so the total is taken from the old text: 7 put into
  // "3/12" gives "7/12".
  EXPECT_EQ(*TagValuesOf(o.NativeTags(), "TRCK"), std::vector<std::string>{"7/12"});
  const SaveEdits edits = Save();
  EXPECT_TRUE(edits.Changed(InfoField::Artist));
  EXPECT_TRUE(edits.TagChanged("TPE1"));
  EXPECT_TRUE(edits.TagChanged("TRCK"));
  // Names that were not touched must stay unmarked, so that a writer can leave them as they are.
  EXPECT_FALSE(edits.TagChanged("TIT2"));
  EXPECT_FALSE(edits.pictures);
}

TEST_F(TagModel, SettingTagsMovesTheInfoProperties) {
  // SetTags takes the whole list, so a change starts from a copy of the present one. Names left
  // out would count as removed.
  TagList changed = o.Tags();
  for (TagEntry& entry : changed) {
    if (entry.key == "TITLE") entry.values = {"New", "Second"};
  }
  changed.push_back({"ALBUMARTIST", {"Various"}});
  EXPECT_EQ(o.SetTags(changed), S_OK);
  // The property shows the first of the two values, while the native entry keeps both.
  EXPECT_EQ(o.infoTitle(), AutomationString(u"New"));
  const SaveEdits edits = Save();
  EXPECT_TRUE(edits.TagChanged("TIT2"));
  EXPECT_TRUE(edits.TagChanged("TPE2"));
  EXPECT_FALSE(edits.TagChanged("TPE1"));
  EXPECT_EQ(NativeEntriesOf(o.state(), "TIT2"), (std::vector<std::string>{"New", "Second"}));
}

// Giving the object its own lists back is no change. After a real change, the first save writes
// and the second finds nothing new.
TEST_F(TagModel, NoChangeIsNoSaveAndASecondSaveWritesNothing) {
  EXPECT_EQ(o.SetTags(o.Tags()), S_OK);
  EXPECT_EQ(o.SetPictures(o.Pictures()), S_OK);
  Save();
  EXPECT_EQ(Seen::writes, 0);
  // This list replaces all the tags, so it removes the artist, the track and the mood as well as
  // changing the title.
  o.SetTags({{"TITLE", {"Only"}}});
  Save();
  EXPECT_EQ(Seen::writes, 1);
  Save();
  EXPECT_EQ(Seen::writes, 0);
}

// The list of pictures comes without bytes, and PictureData fetches them from the file on request.
// Setting a list accepts a picture the read found, though its data is empty, but a new one must
// bring its own.
TEST_F(TagModel, PicturesLoadOnlyWhenAskedAndChangesAreSeen) {
  ASSERT_EQ(o.Pictures().size(), 1u);
  EXPECT_TRUE(o.Pictures()[0].data.empty());
  std::vector<std::uint8_t> data;
  ASSERT_EQ(o.PictureData(0, data), S_OK);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{7, 8, 9}));
  Picture added;
  added.type = PictureBackCover;
  added.mime = "image/jpeg";
  PictureList pictures = o.Pictures();
  pictures.push_back(added);
  EXPECT_NE(o.SetPictures(pictures), S_OK);  // no data: refused, nothing changed
  // The refusal applies to the whole list, so the object still has its one picture.
  EXPECT_EQ(o.Pictures().size(), 1u);
  pictures.back().data = {1, 2};
  EXPECT_EQ(o.SetPictures(pictures), S_OK);
  EXPECT_TRUE(Save().pictures);
  // After the save the read's places are gone; the new one's data is in hand.
  EXPECT_NE(o.PictureData(0, data), S_OK);
  // The added picture follows the one from the read, so its index is 1.
  ASSERT_EQ(o.PictureData(1, data), S_OK);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2}));
}

// The file was eight bytes at the read and is nine now. Offset 4 would give 1, 1, 1 in place of
// the picture, so the call must fail.
TEST_F(TagModel, APictureOfAChangedFileIsNotReadFromIt) {
  test::WriteBytes(file, {0, 0, 0, 0, 1, 1, 1, 1, 1});
  std::vector<std::uint8_t> data;
  EXPECT_NE(o.PictureData(0, data), S_OK);
}

// A WAV file read with only its INFO list, which has an ID3v2 fallback.
void ReadInfoAudio(AudioState& state, const ByteSource&) {
  state.Frequency = 44100;
  state.infoAlbum = std::u16string(u"Album");
  // INAM stands for the album in this family, which is why the reader sets infoAlbum from the same
  // text.
  SetReadTags(state, TagFamily::RiffInfo, {{"INAM", {"Album"}}, {"IENG", {"Eng"}}});
  SetTagFallback(state, TagFamily::Id3v2);
}

// Starts with an object whose tag is an INFO list with a fallback. The tests look at the object
// alone and do not save, so the recorder needs no reset.
class FallbackTagModel : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(file, {0, 0, 0, 0});
    ASSERT_EQ(o.GetAudioInformation(test::HostName(file)), S_OK);
  }
  test::TempDir dir;
  std::string file = dir.File("a.wav");
  test::ScopedHandlers fake{FileTypeWav, {.read = ReadInfoAudio, .write = RecordingWriter}};
  AudioInformation2 o;
};

// An INFO entry takes one text, so two artists are more than it can hold. The tag then becomes
// ID3v2 as a whole instead of being split over two tags.
TEST_F(FallbackTagModel, NamesTheTagCantHoldMoveTheWholeTagToTheFallback) {
  TagList tags = o.Tags();
  tags.push_back({"ALBUMARTIST", {"Band"}});
  tags.push_back({"ARTIST", {"A", "B"}});
  std::vector<std::string> notHeld;
  ASSERT_EQ(o.SetTags(tags, &notHeld), S_OK);
  // The list of names not held is checked against the fallback, which takes them all.
  EXPECT_TRUE(notHeld.empty());
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  // The new tag is built from the unified names, so the album moves from INAM to TALB. IENG does
  // not come along.
  const TagList expected = {{"TALB", {"Album"}}, {"TPE2", {"Band"}}, {"TPE1", {"A", "B"}}};
  EXPECT_EQ(o.NativeTags(), expected);
  EXPECT_EQ(o.infoArtist(), std::u16string(u"A"));
  EXPECT_EQ(o.infoAlbum(), std::u16string(u"Album"));
}

// One artist fits in IART, so nothing moves. This also keeps IENG, which a move would have
// dropped.
TEST_F(FallbackTagModel, WhatTheTagHoldsStaysInIt) {
  TagList tags = o.Tags();
  tags.push_back({"ARTIST", {"A"}});
  ASSERT_EQ(o.SetTags(tags), S_OK);
  EXPECT_EQ(o.NativeTagKind(), "RIFF INFO");
  const TagList expected = {{"INAM", {"Album"}}, {"IENG", {"Eng"}}, {"IART", {"A"}}};
  EXPECT_EQ(o.NativeTags(), expected);
}

// Pictures alone are enough to cause the move, with no change to the names.
TEST_F(FallbackTagModel, PicturesMoveTheTagToTheFallback) {
  Picture cover;
  cover.mime = "image/png";
  // The picture is new to the object, so it needs its bytes here or it would be refused.
  cover.data = {1, 2, 3};
  ASSERT_EQ(o.SetPictures({cover}), S_OK);
  EXPECT_EQ(o.NativeTagKind(), "ID3v2");
  EXPECT_EQ(o.NativeTags(), (TagList{{"TALB", {"Album"}}}));
  ASSERT_EQ(o.Pictures().size(), 1u);
}

}  // namespace
}  // namespace audioinfo
