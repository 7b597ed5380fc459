// IAudioInformation3's tag and picture members over the object's tag model,
// and mp3TagInfoVersion's automation "auto" value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "audioinfo/error_info.h"
#include "model/tag_state.h"
#include "server/dispatcher.h"
#include "server/tag_members.h"

namespace audioinfo::server {
namespace {

using Texts = std::vector<std::u16string>;

// An object as a read of a file with Vorbis comments leaves it: every name is held.
struct VorbisTagged {
  AudioInformation2 object;
  // The cast gets past the const view that state() gives, so a test can set up the state after a
  // read without needing a file on disk.
  VorbisTagged() { SetReadTags(const_cast<AudioState&>(object.state()), TagFamily::Vorbis, {}); }
};

// Compares exactly, case included, unlike the lookup by name in TagValues. It thus also shows the
// spelling a name is listed under.
bool Has(const Texts& names, const std::u16string& name) {
  for (const std::u16string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// A second set replaces the values rather than adding to them, even when the name is spelled in
// another case.
TEST(TagMembers, SetGetAndRemoveANameWhateverItsCase) {
  VorbisTagged tagged;
  AudioInformation2& o = tagged.object;
  ASSERT_EQ(SetTagValues(o, u"ALBUMARTIST", {u"First", u"Second"}), S_OK);
  EXPECT_TRUE(Has(TagNames(o), u"ALBUMARTIST"));
  EXPECT_EQ(TagValues(o, u"albumartist"), (Texts{u"First", u"Second"}));
  ASSERT_EQ(SetTagValues(o, u"AlbumArtist", {u"Only"}), S_OK);
  EXPECT_EQ(TagValues(o, u"ALBUMARTIST"), (Texts{u"Only"}));
  bool removed = false;
  ASSERT_EQ(RemoveTagValues(o, u"albumARTIST", removed), S_OK);
  EXPECT_TRUE(removed);
  EXPECT_TRUE(TagValues(o, u"ALBUMARTIST").empty());
  // Removing a name that isn't there still succeeds; only the flag tells. It is true from the call
  // before, so this also shows that the call writes false to it.
  ASSERT_EQ(RemoveTagValues(o, u"ALBUMARTIST", removed), S_OK);
  EXPECT_FALSE(removed);
}

TEST(TagMembers, TheInfoPropertiesAreViewsOnTheirNames) {
  VorbisTagged tagged;
  AudioInformation2& o = tagged.object;
  ASSERT_EQ(SetTagValues(o, u"TITLE", {u"Through the tag"}), S_OK);
  EXPECT_EQ(o.infoTitle(), AutomationString(u"Through the tag"));
  o.put_infoArtist(AutomationString(u"Through the property"));
  EXPECT_EQ(TagValues(o, u"ARTIST"), (Texts{u"Through the property"}));
  // No values removes the name.
  ASSERT_EQ(SetTagValues(o, u"TITLE", {}), S_OK);
  // A removed title reads as an empty string, not as an absent one.
  EXPECT_EQ(o.infoTitle(), AutomationString(u""));
  EXPECT_FALSE(Has(TagNames(o), u"TITLE"));
}

TEST(TagMembers, NamesAreListedOnce) {
  VorbisTagged tagged;
  AudioInformation2& o = tagged.object;
  SetTagValues(o, u"ARTISTS", {u"A", u"B", u"C"});
  SetTagValues(o, u"MOOD", {u"calm"});
  const Texts names = TagNames(o);
  int artists = 0;
  // The comparison adds 1 for a match and 0 otherwise, so three values listed as three names would
  // give 3.
  for (const std::u16string& n : names) artists += n == u"ARTISTS";
  EXPECT_EQ(artists, 1);
  EXPECT_TRUE(Has(names, u"MOOD"));
}

TEST(TagMembers, AnEmptyNameIsRefused) {
  VorbisTagged tagged;
  AudioInformation2& o = tagged.object;
  EXPECT_EQ(SetTagValues(o, u"", {u"x"}), ComponentErrorHResult(ErrInvalidParameter));
  EXPECT_NE(GetErrorInfo(), nullptr);
}

TEST(TagMembers, ANameTheFileCantHoldIsRefused) {
  AudioInformation2 o;  // nothing read: no tag to hold it
  EXPECT_EQ(SetTagValues(o, u"MOOD", {u"calm"}), ComponentErrorHResult(ErrInvalidOperation));
  std::shared_ptr<const ErrorInfo> info = GetErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description, u"the file's tag can't hold MOOD");
  // The refused call left nothing behind in the object.
  EXPECT_TRUE(TagValues(o, u"MOOD").empty());
}

// Unlike names, pictures are accepted by an object that has read no file.
TEST(TagMembers, PicturesAreAddedReadAndRemovedByIndex) {
  AudioInformation2 o;
  EXPECT_EQ(PictureCount(o), 0);
  ASSERT_EQ(AddPicture(o, {3, u"image/png", u"Front", {0x89, 'P', 'N', 'G'}}), S_OK);
  ASSERT_EQ(AddPicture(o, {4, u"image/jpeg", u"", {0xFF, 0xD8, 0xFF}}), S_OK);
  ASSERT_EQ(PictureCount(o), 2);
  AutomationPicture p;
  ASSERT_EQ(PictureAt(o, 1, p), S_OK);
  EXPECT_EQ(p.type, 4);
  EXPECT_EQ(p.mime, u"image/jpeg");
  EXPECT_EQ(p.data, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}));
  // Removing index 0 moves the later picture down: the JPEG of type 4 goes from index 1 to 0,
  // which the reads below confirm.
  ASSERT_EQ(RemovePictureAt(o, 0), S_OK);
  ASSERT_EQ(PictureCount(o), 1);
  ASSERT_EQ(PictureAt(o, 0, p), S_OK);
  EXPECT_EQ(p.description, u"");
  EXPECT_EQ(p.type, 4);
}

struct RefusedPicture {
  const char* what;
  std::int32_t type;
  std::vector<std::uint8_t> data;
};

TEST(TagMembers, PicturesWithoutDataOrOfAnUnknownTypeAreRefused) {
  // Picture types run from 0 to 20, so -1 and 21 lie just outside on either side. The first case
  // has a valid type, which leaves the missing data as the only reason to refuse it.
  const RefusedPicture cases[] = {{"no data", 3, {}}, {"type -1", -1, {1}}, {"type 21", 21, {1}}};
  for (const RefusedPicture& c : cases) {
    // A new object for each case, so that a count of 0 speaks for that case alone.
    AudioInformation2 o;
    EXPECT_EQ(AddPicture(o, {c.type, u"image/png", u"", c.data}), ComponentErrorHResult(ErrInvalidParameter)) << c.what;
    EXPECT_EQ(PictureCount(o), 0) << c.what;
  }
}

TEST(TagMembers, IndexesOutsideThePicturesAreRefused) {
  AudioInformation2 o;
  AddPicture(o, {3, u"image/png", u"", {1, 2}});
  AutomationPicture p;
  // With one picture held, 0 is the only valid index and 1 is the first past the end.
  for (std::int32_t index : {-1, 1, 1000}) {
    EXPECT_EQ(PictureAt(o, index, p), ComponentErrorHResult(ErrIndexOutOfRange)) << index;
    EXPECT_EQ(RemovePictureAt(o, index), ComponentErrorHResult(ErrIndexOutOfRange)) << index;
  }
  // None of the refused removals took the picture away.
  EXPECT_EQ(PictureCount(o), 1);
}

TEST(TagMembers, TagVersionAutoIsMinusOneAndTheDefaultStaysOne) {
  AudioInformation2 o;
  EXPECT_EQ(AutomationTagVersion(o), 1);
  ASSERT_EQ(PutAutomationTagVersion(o, kTagVersionAuto), S_OK);
  EXPECT_TRUE(o.mp3TagVersionAuto());
  EXPECT_EQ(AutomationTagVersion(o), kTagVersionAuto);
  // Through dispatch as every automation host sets it.
  Variant two = Variant::I2(2);
  // Automation passes a property's new value as a named argument with this id, so the call carries
  // one value and one name for it.
  const std::int32_t put = kDispidPropertyPut;
  ASSERT_EQ(Invoke(o, 30, kDispatchPropertyPut, {std::span(&two, 1), std::span(&put, 1)}, nullptr, nullptr, nullptr),
            S_OK);
  // Setting a plain version also switches auto off.
  EXPECT_FALSE(o.mp3TagVersionAuto());
  EXPECT_EQ(AutomationTagVersion(o), 2);
  Variant automatic = Variant::I2(kTagVersionAuto);
  Invoke(o, 30, kDispatchPropertyPut, {std::span(&automatic, 1), std::span(&put, 1)}, nullptr, nullptr, nullptr);
  // Read back through dispatch too: auto has to arrive as a 16-bit -1, since the comparison covers
  // the variant's type as well as its value.
  Variant got;
  ASSERT_EQ(Invoke(o, 30, kDispatchPropertyGet, {}, &got, nullptr, nullptr), S_OK);
  EXPECT_EQ(got, Variant::I2(kTagVersionAuto));
  // The old clamping of every other value stays.
  for (std::int16_t value : {0, 3, -2}) {
    PutAutomationTagVersion(o, value);
    EXPECT_EQ(AutomationTagVersion(o), value <= 1 ? 1 : 2) << value;
  }
}

}  // namespace
}  // namespace audioinfo::server
