// The two views of an ID3v2 tag agree: infoComments is COMMENT's first
// value and infoURL WEBSITE's, read from the same frame, and a change made
// through either view goes to that frame, whatever other comments (with a
// description, without text, in other languages) and links (WOAR beside
// WXXX, described WXXX) the tag holds. Frames with a description are
// native keys of their own: both saves keep them byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "model/tag_family.h"
#include "model/tag_names.h"
#include "platform/text.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

struct View {
  const char* name;  // the unified name
  AutomationString (AudioInformation2::*get)() const;
  HRESULT (AudioInformation2::*put)(const AutomationString&);
  const char* newValue;
};
const View kViews[] = {
    {"COMMENT", &AudioInformation2::infoComments, &AudioInformation2::put_infoComments, "New comment"},
    {"WEBSITE", &AudioInformation2::infoURL, &AudioInformation2::put_infoURL, "http://new.example/"},
};

struct Case {
  const char* what;
  int version;
  std::vector<Bytes> frames;  // frames listed in `kept` are among them
  std::vector<Bytes> kept;    // frames no change of either view touches
  std::vector<Bytes> behind = {};  // frames of a second tag behind the first
};

Bytes FrameOf(int version, std::string_view id, const Bytes& body) {
  if (version == 2) return Id3v22Frame(id.substr(0, 3), body);
  return version == 4 ? Id3v24Frame(id, body) : Id3v23Frame(id, body);
}

std::vector<Case> Cases() {
  auto comm = [](int v, std::string_view lang, std::u16string_view desc, std::u16string_view text) {
    return FrameOf(v, "COMM", EncodedComment(v == 4 ? 3 : 1, lang, desc, text));
  };
  auto link = [](int v, std::u16string_view desc, std::string_view url) {
    return FrameOf(v, "WXXX", EncodedUserLink(0, desc, url));
  };
  auto artistPage = [](int v, std::string_view url) { return FrameOf(v, "WOAR", TextBytes(url)); };
  const Bytes described = comm(3, "eng", u"Songs-DB", u"described");
  const Bytes describedEmpty = comm(3, "eng", u"note", u"");
  const Bytes german = comm(4, "deu", u"Notiz", u"Anmerkung");
  const Bytes player = comm(3, "eng", u"iTunNORM", u" 00000A2B");
  const Bytes describedLink = link(3, u"shop", "http://shop.example/");
  Bytes compressedTitle = FrameOf(3, "TIT2", Bytes{0, 0, 0, 9, 0x78, 0x9C, 1, 2, 3});
  compressedTitle[9] = 0x80;
  return {
      {"a comment with a description alone", 3, {described}, {described}},
      {"a comment with a description and no text", 3, {describedEmpty}, {describedEmpty}},
      {"a described comment before the user's", 4, {german, comm(4, "eng", u"", u"A comment")}, {german}},
      {"a player's comment before the user's", 3, {player, comm(3, "eng", u"", u"user")}, {player}},
      {"two comments without a description", 3, {comm(3, "eng", u"", u"first"), comm(3, "deu", u"", u"zweite")}, {}},
      {"an artist's page alone", 3, {artistPage(3, "http://artist.example/")}, {}},
      {"an artist's page before the user's link", 4,
       {artistPage(4, "http://artist.example/"), link(4, u"", "http://user.example/")}, {}},
      {"the user's link before an artist's page", 3,
       {link(3, u"", "http://user.example/"), artistPage(3, "http://artist.example/")}, {}},
      {"a described link alone", 3, {describedLink}, {describedLink}},
      {"a described link before the user's", 3, {describedLink, link(3, u"", "http://user.example/")}, {describedLink}},
      {"an ID3v2.2 artist's page", 2, {artistPage(2, "http://artist.example/")}, {}},
      {"a described comment before a tag with the user's", 3, {described}, {described},
       {comm(3, "eng", u"", u"behind"), link(3, u"", "http://behind.example/")}},
      {"an unreadable title before a tag with one", 3, {compressedTitle}, {}, {FrameOf(3, "TIT2", Bytes{0, 'B'})}},
  };
}

std::string Text(const AutomationString& s) { return s ? Utf16ToUtf8(*s) : std::string(); }

std::string FirstOf(const TagList& tags, std::string_view name) {
  const Values* values = TagValuesOf(tags, name);
  return values && !values->empty() ? values->front() : std::string();
}

// The native entries the unified name is made of.
TagList EntriesOfName(const TagList& native, std::string_view name) {
  TagList out;
  for (const TagEntry& entry : native) {
    if (TagValuesOf(UnifiedTagsOf(TagFamily::Id3v2, {entry}), name)) out.push_back(entry);
  }
  return out;
}

TagList EntriesOfOtherNames(const TagList& native, std::string_view name) {
  TagList out;
  for (const TagEntry& entry : native) {
    if (!TagValuesOf(UnifiedTagsOf(TagFamily::Id3v2, {entry}), name)) out.push_back(entry);
  }
  return out;
}

bool Holds(const Bytes& file, const Bytes& frame) {
  return std::search(file.begin(), file.end(), frame.begin(), frame.end()) != file.end();
}

class Id3v2Views : public ::testing::Test {
 protected:
  void Read(AudioInformation2& o) {
    o.put_mp3TagVersionAuto(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path_)), S_OK);
  }
  void Write(const Case& c) {
    Bytes frames;
    for (const Bytes& f : c.frames) Append(frames, f);
    Bytes file = Id3v2TagBytes(frames, 256, c.version);
    if (!c.behind.empty()) {
      Bytes more;
      for (const Bytes& f : c.behind) Append(more, f);
      Append(file, Id3v2TagBytes(more, 16, 3));
    }
    Append(file, Frames(FrameKind{}, 20));
    WriteBytes(path_, file);
  }

  TempDir dir_;
  std::string path_ = dir_.File("views.mp3");
};

TEST_F(Id3v2Views, AReadShowsOneFrameInBothViews) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Write(c);
    AudioInformation2 o;
    Read(o);
    for (const View& view : kViews) {
      EXPECT_EQ(Text((o.*view.get)()), FirstOf(o.Tags(), view.name)) << view.name;
    }
    EXPECT_EQ(Text(o.infoTitle()), FirstOf(o.Tags(), "TITLE"));
  }
}

// A change through the info property, then one through the tag map: each
// goes to the frame both views showed (the name's first native key), the
// other view shows it after a read, and the other frames stay.
TEST_F(Id3v2Views, AChangeThroughEitherViewGoesToThatFrame) {
  for (const Case& c : Cases()) {
    for (const View& view : kViews) {
      for (bool throughTags : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + ", " + view.name + (throughTags ? " through the tag map" : " through the property"));
        Write(c);
        AudioInformation2 o;
        Read(o);
        const TagList before = o.NativeTags();
        const TagList ofName = EntriesOfName(before, view.name);
        if (throughTags) {
          TagList tags = o.Tags();
          tags.erase(std::remove_if(tags.begin(), tags.end(),
                                    [&](const TagEntry& e) { return SameUnifiedName(e.key, view.name); }),
                     tags.end());
          tags.push_back({view.name, {view.newValue}});
          ASSERT_EQ(o.SetTags(tags), S_OK);
        } else {
          ASSERT_EQ((o.*view.put)(Utf8ToUtf16(view.newValue)), S_OK);
        }
        ASSERT_EQ(o.SaveAudioInformation(HostName(path_)), S_OK);

        AudioInformation2 again;
        Read(again);
        EXPECT_EQ(Text((again.*view.get)()), view.newValue);
        EXPECT_EQ(TagValuesOf(again.Tags(), view.name) ? *TagValuesOf(again.Tags(), view.name) : Values(),
                  Values{view.newValue});
        const TagList after = again.NativeTags();
        const TagList nowOfName = EntriesOfName(after, view.name);
        ASSERT_EQ(nowOfName.size(), 1u);
        if (!ofName.empty()) {
          EXPECT_TRUE(SameNativeKey(TagFamily::Id3v2, nowOfName[0].key, ofName[0].key))
              << nowOfName[0].key << " was " << ofName[0].key;
        }
        EXPECT_EQ(EntriesOfOtherNames(after, view.name), EntriesOfOtherNames(before, view.name));
        const Bytes saved = ReadBytes(path_);
        for (const Bytes& kept : c.kept) EXPECT_TRUE(Holds(saved, kept)) << "a frame of another key was changed";
      }
    }
  }
}

}  // namespace
}  // namespace audioinfo::test
