// An ID3v2 tag whose frame runs past the tag's end, in an MP3 file, a WAV
// "id3 " chunk and an AIFF "ID3 " chunk: the frame is read as far as the
// tag holds it, and a save keeps those bytes as the frame's body (the
// frame's size now says what it holds), so nothing the tag held is lost.
// A save of only the changed frames (the file read) and a save of every
// frame (another file) both give a file whose second save writes nothing.
// A text frame whose text is empty holds no value, whatever follows its
// terminator: a full save drops it, as it would write no frame for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/aiff_builder.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/riff_builder.h"
#include "support/save_checks.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

enum class Container { Mp3, Wave, Aiff };

struct Case {
  const char* name;
  Container container;
  std::string yearText;  // the text of the overrunning TYER
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// TALB, then a TYER whose size bytes read "TIT2": it runs past the tag.
// After its text come bytes no frame list can read (a cut TIT2), then padding.
const Bytes kUnreadable = {0x00, 0x00, 0x00, 0x94, 0x97, 0x97, 0x97, 0x0F, 0x97, 0x02};

Bytes OverrunTag(const std::string& yearText) {
  Bytes frames = Id3v2TextFrame("TALB", "Album");
  const Bytes cut = {'T', 'Y', 'E', 'R', 'T', 'I', 'T', '2', 0, 0, 0};
  Append(frames, cut);
  Append(frames, Bytes(yearText.begin(), yearText.end()));
  Append(frames, kUnreadable);
  return Id3v2TagBytes(frames, 200, 3);
}

Bytes FileWith(Container container, const Bytes& tag) {
  switch (container) {
    case Container::Mp3: {
      Bytes file = tag;
      Append(file, Frames(FrameKind{}, 20));
      return file;
    }
    case Container::Wave:
      return PcmWave(2, 44100, 16, 4410 * 4, {Chunk("id3 ", tag)});
    case Container::Aiff: {
      AiffFileLayout layout;
      layout.after = {{"ID3 ", tag}};
      return AiffFile(layout);
    }
  }
  return {};
}

const char* ExtensionOf(Container container) {
  return container == Container::Mp3 ? ".mp3" : container == Container::Wave ? ".wav" : ".aiff";
}

const Values* ValuesOf(const TagList& tags, const std::string& key) {
  for (const TagEntry& e : tags) {
    if (e.key == key) return &e.values;
  }
  return nullptr;
}

bool Holds(const Bytes& file, const Bytes& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

class Id3v2OverrunSave : public ::testing::TestWithParam<Case> {
 protected:
  std::string Write(const std::string& name) {
    const std::string path = dir_.File(name + ExtensionOf(GetParam().container));
    WriteBytes(path, FileWith(GetParam().container, OverrunTag(GetParam().yearText)));
    return path;
  }
  static void Read(AudioInformation2& o, const std::string& path) {
    o.put_mp3TagVersionAuto(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  }
  // What a new read of the file holds: the frames before the overrun one are kept.
  void ExpectReadsBack(const std::string& path, const std::string& title) {
    AudioInformation2 again;
    Read(again, path);
    const TagList native = again.NativeTags();
    ASSERT_NE(ValuesOf(native, "TALB"), nullptr);
    EXPECT_EQ(*ValuesOf(native, "TALB"), Values{"Album"});
    ASSERT_NE(ValuesOf(native, "TIT2"), nullptr);
    EXPECT_EQ(*ValuesOf(native, "TIT2"), Values{title});
    const Values* year = ValuesOf(native, "TYER");
    if (GetParam().yearText.empty()) {
      EXPECT_EQ(year, nullptr);
    } else {
      ASSERT_NE(year, nullptr);
      EXPECT_EQ(*year, Values{GetParam().yearText});
    }
  }

  TempDir dir_;
};

TEST_P(Id3v2OverrunSave, TheFrameReadsAsFarAsTheTagHoldsIt) {
  AudioInformation2 o;
  Read(o, Write("read"));
  const TagList native = o.NativeTags();
  ASSERT_NE(ValuesOf(native, "TALB"), nullptr);
  EXPECT_EQ(*ValuesOf(native, "TALB"), Values{"Album"});
  const Values* year = ValuesOf(native, "TYER");
  if (GetParam().yearText.empty()) {
    EXPECT_EQ(year, nullptr) << "an empty text is no value";
  } else {
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(*year, Values{GetParam().yearText});
  }
}

TEST_P(Id3v2OverrunSave, ASaveOfTheChangedFramesKeepsTheFrameAsBytes) {
  const std::string path = Write("same");
  AudioInformation2 o;
  Read(o, path);
  ASSERT_EQ(o.put_infoTitle(u"New title"), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  // The frame keeps all it held, unreadable rest included.
  Bytes body(GetParam().yearText.begin(), GetParam().yearText.end());
  Append(body, kUnreadable);
  EXPECT_TRUE(Holds(ReadBytes(path), body));
  ExpectReadsBack(path, "New title");
  AudioInformation2 fresh;
  Read(fresh, path);
  ExpectSavesWriteNothing(path, {&o, &fresh});
}

TEST_P(Id3v2OverrunSave, ASaveOfEveryFrameToAnotherFileIsStable) {
  const std::string path = Write("source");
  AudioInformation2 o;
  Read(o, path);
  ASSERT_EQ(o.put_infoTitle(u"New title"), S_OK);
  const std::string other = Write("other");
  ASSERT_EQ(o.SaveAudioInformation(HostName(other)), S_OK);
  ExpectReadsBack(other, "New title");
  AudioInformation2 fresh;
  Read(fresh, other);
  ExpectSavesWriteNothing(other, {&o, &fresh});
}

INSTANTIATE_TEST_SUITE_P(Containers, Id3v2OverrunSave,
                         ::testing::Values(Case{"Mp3EmptyYear", Container::Mp3, ""},
                                           Case{"Mp3Year", Container::Mp3, "1999"},
                                           Case{"WaveEmptyYear", Container::Wave, ""},
                                           Case{"WaveYear", Container::Wave, "1999"},
                                           Case{"AiffEmptyYear", Container::Aiff, ""},
                                           Case{"AiffYear", Container::Aiff, "1999"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace audioinfo::test
